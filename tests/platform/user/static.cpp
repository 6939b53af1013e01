// The STATIC class: text broken between words to fit its rectangle, each
// line aligned as the style says and nothing drawn outside; icons from the
// module that made the control, at 32 x 32.
#include "recorder.h"

#include <algorithm>

namespace {

using namespace recorder;

class Statics : public PlatformTest {
protected:
  void SetUp() override {
    PlatformTest::SetUp();
    RegisterRecorder("Parent");
    parent = CreateWindow("Parent", "", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, 0, 0, 0, 0);
    ShowWindow(parent, SW_SHOW);
    Drain();
  }
  // The ink (pixels of the text colour) of each row of the parent's
  // surface: first and last column, or -1 when the row has none.
  struct RowInk {
    int first = -1, last = -1;
  };
  std::vector<RowInk> Ink() {
    user::Window *top = user::GetWindow(parent);
    std::vector<RowInk> rows(top->surface.height);
    for (int y = 0; y < top->surface.height; ++y)
      for (int x = 0; x < top->surface.width; ++x) {
        display::Rgb p = top->surface.PixelRgb(x, y);
        if (RGB(p.r, p.g, p.b) == GetSysColor(COLOR_WINDOWTEXT)) {
          if (rows[y].first < 0)
            rows[y].first = x;
          rows[y].last = x;
        }
      }
    return rows;
  }
  HWND parent = 0;
};

TEST_F(Statics, TextWrapsBetweenWordsAlignedAndClippedToItsRectangle) {
  HFONT font = gdi::SystemFont();
  int widest = gdi::TextWidth(font, "gamma", 5);
  int lineHeight = gdi::FontHeight(font);
  struct Case {
    const char *name;
    DWORD style;
    int height;
    int lines; // lines that show ink
  } cases[] = {
      {"left", SS_LEFT, 3 * lineHeight, 3},
      {"centred", SS_CENTER, 3 * lineHeight, 3},
      {"right", SS_RIGHT, 3 * lineHeight, 3},
      {"a rectangle of two lines shows two", SS_LEFT, 2 * lineHeight, 2},
  };
  const int left = 40, top = 30, width = widest + 6;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    HWND label = CreateWindow("STATIC", "alpha beta gamma", WS_CHILD | WS_VISIBLE | c.style, left,
                              top, width, c.height, parent, 0, 0, nullptr);
    Drain();
    std::vector<RowInk> rows = Ink();
    user::Window *w = user::GetWindow(label);
    display::Rect box = user::ClientRectOnSurface(w);
    int lines = 0;
    for (int line = 0; line < 3; ++line) {
      RowInk span;
      for (int y = box.top + line * lineHeight; y < box.top + (line + 1) * lineHeight; ++y) {
        if (y >= (int)rows.size() || rows[y].first < 0)
          continue;
        span.first = span.first < 0 ? rows[y].first : std::min(span.first, rows[y].first);
        span.last = std::max(span.last, rows[y].last);
      }
      if (span.first < 0)
        continue;
      ++lines;
      int before = span.first - box.left, after = box.right - 1 - span.last;
      EXPECT_GE(before, 0);
      EXPECT_GE(after, 0);
      if (c.style == SS_CENTER) {
        EXPECT_LE(std::abs(before - after), 3) << "line " << line;
      } else if (c.style == SS_RIGHT) {
        EXPECT_LE(after, 2) << "line " << line;
      } else {
        EXPECT_LE(before, 2) << "line " << line;
      }
    }
    EXPECT_EQ(lines, c.lines);
    for (int y = 0; y < (int)rows.size(); ++y)
      if (rows[y].first >= 0) {
        EXPECT_GE(y, box.top);
        EXPECT_LT(y, box.bottom);
      }
    DestroyWindow(label);
    InvalidateRect(parent, nullptr, TRUE);
    UpdateWindow(parent);
  }
}

TEST_F(Statics, AnIconControlShowsTheIconOfItsModuleAtTheSystemSize) {
  // A template's ICON line names the icon by number and gives no size.
  HINSTANCE module = 1;
  HWND icon = CreateWindow("STATIC", "105", WS_CHILD | WS_VISIBLE | SS_ICON, 10, 10, 0, 0, parent,
                           0, module, nullptr);
  Drain();
  RECT r;
  GetClientRect(icon, &r);
  EXPECT_EQ(r.right, 32);
  EXPECT_EQ(r.bottom, 32);
  user::Window *top = user::GetWindow(parent);
  display::Rect box = user::ClientRectOnSurface(user::GetWindow(icon));
  int coloured = 0;
  for (int y = box.top; y < box.bottom; ++y)
    for (int x = box.left; x < box.right; ++x) {
      display::Rgb p = top->surface.PixelRgb(x, y);
      coloured += RGB(p.r, p.g, p.b) != GetSysColor(COLOR_BTNFACE);
    }
  EXPECT_GT(coloured, 32 * 32 / 4) << "the icon was not drawn";
  // Without a module there is no icon to draw, and the control stays blank.
  HWND none = CreateWindow("STATIC", "105", WS_CHILD | WS_VISIBLE | SS_ICON, 60, 10, 0, 0, parent,
                           0, 0, nullptr);
  Drain();
  box = user::ClientRectOnSurface(user::GetWindow(none));
  for (int y = box.top; y < box.bottom; ++y)
    for (int x = box.left; x < box.right; ++x) {
      display::Rgb p = top->surface.PixelRgb(x, y);
      ASSERT_EQ(RGB(p.r, p.g, p.b), GetSysColor(COLOR_BTNFACE));
    }
}

} // namespace
