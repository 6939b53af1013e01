// The EDIT class by its messages and by keys as the host hands them over:
// the selection (EM_SETSEL, Shift with the arrows, Home and End), editing by
// whole UTF-8 characters, the limit and the width, the notifications the
// parent gets, sideways scrolling, the mouse, and what the box shows.
#include "test_support.h"

#include "platform.h"
#include "user/user.h"
#include "win16.h"

#include <set>
#include <string>
#include <vector>

namespace {

std::vector<WORD> Notices; // the notification codes the parent got, in order

LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND)
    Notices.push_back(HIWORD(lParam));
  return DefWindowProc(window, message, wParam, lParam);
}

void Drain() {
  MSG msg;
  while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
}

// "héllo wörld": é and ö are two bytes each.
const char Hello[] = "h\xC3\xA9llo w\xC3\xB6rld";

class EditTest : public PlatformTest {
protected:
  void SetUp() override {
    PlatformTest::SetUp();
    Notices.clear();
    WNDCLASS wc{};
    wc.lpfnWndProc = ParentProc;
    wc.hbrBackground = COLOR_WINDOW + 1;
    wc.lpszClassName = "EditTestParent";
    RegisterClass(&wc);
    parent = CreateWindow("EditTestParent", "", WS_OVERLAPPEDWINDOW, 0, 0, 400, 120, 0, 0, 0, 0);
    ShowWindow(parent, SW_SHOW);
  }

  void Make(const std::string &text, DWORD style = ES_AUTOHSCROLL, int width = 200) {
    if (edit)
      DestroyWindow(edit);
    edit = CreateWindow("EDIT", text.c_str(), WS_CHILD | WS_VISIBLE | WS_BORDER | style, 10, 10,
                        width, 22, parent, (HMENU)7, 0, nullptr);
    ASSERT_NE(edit, 0);
    SetFocus(edit);
    Drain();
    Notices.clear();
  }

  void Press(int vk, int modifiers = 0, int times = 1) {
    for (int i = 0; i < times; ++i)
      testsupport::PressHostKey(vk, modifiers, Drain);
  }
  void Type(const std::string &text) { testsupport::TypeHostText(text, Drain); }

  std::string BoxText() {
    char buffer[512] = "";
    GetWindowText(edit, buffer, sizeof buffer);
    return buffer;
  }
  std::pair<int, int> Selection() {
    DWORD sel = (DWORD)SendMessage(edit, EM_GETSEL, 0, 0);
    return {LOWORD(sel), HIWORD(sel)};
  }
  void Select(int start, int end) {
    SendMessage(edit, EM_SETSEL, 0, MAKELPARAM((WORD)start, (WORD)end));
  }

  HWND parent = 0, edit = 0;
};

TEST_F(EditTest, AsksTheDialogManagerToSelectItsText) {
  const struct {
    const char *name;
    DWORD style;
    LRESULT code;
  } cases[] = {
      {"one line", 0, DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL},
      {"scrolling", ES_AUTOHSCROLL, DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL},
      {"multi-line", ES_MULTILINE,
       DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL | DLGC_WANTALLKEYS},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Make("x", c.style);
    EXPECT_EQ(SendMessage(edit, WM_GETDLGCODE, 0, 0), c.code);
  }
  EXPECT_EQ(DLGC_HASSETSEL, 0x0008);
}

TEST_F(EditTest, SetSelTakesStartAndEndOnCharacterBoundaries) {
  const struct {
    const char *name;
    int start, end;
    std::pair<int, int> selection;
  } cases[] = {
      {"all: 0 to -1", 0, -1, {0, 13}},
      {"a part", 3, 8, {3, 8}},
      {"inside a character: back to its start", 2, 9, {1, 8}},
      {"end before start", 8, 3, {3, 8}},
      {"past the end", 100, 200, {13, 13}},
      {"a caret only", 4, 4, {4, 4}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Make(Hello);
    Select(c.start, c.end);
    EXPECT_EQ(Selection(), c.selection);
  }
  // A start of -1 takes the selection away and keeps the caret.
  Make(Hello);
  Select(3, 8);
  Select(-1, 0);
  EXPECT_EQ(Selection(), std::make_pair(8, 8));
}

using testsupport::HostStep;
using testsupport::Key;
using testsupport::ShiftKey;
using testsupport::Text;

struct EditCase {
  const char *name;
  const char *start;
  std::pair<int, int> selected; // before the steps
  std::vector<HostStep> steps;
  const char *expected;
  std::pair<int, int> selection; // after them
  DWORD style = ES_AUTOHSCROLL;
};

TEST_F(EditTest, KeysEditTheSelectionAndWholeCharacters) {
  const EditCase cases[] = {
      {"typing replaces a selected whole",
       "*.JPG",
       {0, -1},
       {Text("c:\\pics")},
       "c:\\pics",
       {7, 7}},
      {"Shift+Home selects to the start, Backspace removes it",
       "abc def",
       {7, 7},
       {ShiftKey(VK_HOME), Key(VK_BACK)},
       "",
       {0, 0}},
      {"Shift+Left twice, Delete",
       "abcdef",
       {6, 6},
       {ShiftKey(VK_LEFT, 2), Key(VK_DELETE)},
       "abcd",
       {4, 4}},
      {"Shift+End from the middle",
       "hello world",
       {0, 0},
       {Key(VK_RIGHT, 5), ShiftKey(VK_END), Text("!")},
       "hello!",
       {6, 6}},
      {"Shift+Right takes an accented letter whole",
       "caf\xC3\xA9s",
       {3, 3},
       {ShiftKey(VK_RIGHT), Text("e")},
       "cafes",
       {4, 4}},
      {"the anchor stays while the caret swings",
       "abc",
       {1, 1},
       {ShiftKey(VK_HOME), ShiftKey(VK_END), Text("X")},
       "aX",
       {2, 2}},
      {"Left ends a selection at its start",
       "abcdef",
       {1, 4},
       {Key(VK_LEFT), Text("X")},
       "aXbcdef",
       {2, 2}},
      {"Right ends a selection at its end",
       "abcdef",
       {1, 4},
       {Key(VK_RIGHT), Text("X")},
       "abcdXef",
       {5, 5}},
      {"Backspace removes a whole character",
       "na\xC3\xAFve",
       {6, 6},
       {Key(VK_LEFT, 2), Key(VK_BACK)},
       "nave",
       {2, 2}},
      {"Delete removes a whole character",
       "\xCE\x95\xCE\xBB",
       {0, 0},
       {Key(VK_DELETE)},
       "\xCE\xBB",
       {0, 0}},
      {"Left and Right step over whole characters",
       Hello,
       {0, 0},
       {Key(VK_RIGHT, 2), Text("_")},
       "h\xC3\xA9_llo w\xC3\xB6rld",
       {4, 4}},
      {"nothing to remove at either end",
       "x",
       {0, 0},
       {Key(VK_BACK), Key(VK_END), Key(VK_DELETE)},
       "x",
       {1, 1}},
      {"typing \xC3\xA9, two bytes from the host",
       "caf",
       {3, 3},
       {Text("\xC3\xA9")},
       "caf\xC3\xA9",
       {5, 5}},
      {"CJK and Greek typed",
       "",
       {0, 0},
       {Text("\xE5\xAE\xB6\xCE\xB1")},
       "\xE5\xAE\xB6\xCE\xB1",
       {5, 5}},
      {"ES_LOWERCASE changes ASCII letters only",
       "",
       {0, 0},
       {Text("Ab\xC3\x89")},
       "ab\xC3\x89",
       {4, 4},
       ES_AUTOHSCROLL | ES_LOWERCASE},
      {"ES_UPPERCASE likewise",
       "",
       {0, 0},
       {Text("aB\xC3\xA9")},
       "AB\xC3\xA9",
       {4, 4},
       ES_AUTOHSCROLL | ES_UPPERCASE},
  };
  for (const EditCase &c : cases) {
    SCOPED_TRACE(c.name);
    Make(c.start, c.style);
    Select(c.selected.first, c.selected.second);
    testsupport::RunHostSteps(c.steps, Drain);
    EXPECT_EQ(BoxText(), c.expected);
    EXPECT_EQ(Selection(), c.selection);
  }
}

// Characters come from the host as one WM_CHAR a byte; one that breaks off
// is dropped rather than leaving half a character in the text.
TEST_F(EditTest, ACharacterCutShortIsNotTaken) {
  const struct {
    const char *name;
    std::vector<WPARAM> bytes;
    const char *expected;
  } cases[] = {
      {"whole", {0xC3, 0xA9}, "\xC3\xA9"},
      {"a lead byte, then a letter", {0xC3, 'a'}, "a"},
      {"a lone continuation byte", {0xA9, 'b'}, "b"},
      {"three bytes", {0xE2, 0x82, 0xAC}, "\xE2\x82\xAC"},
      {"three bytes cut after two", {0xE2, 0x82, 'c'}, "c"},
      {"a byte that starts nothing", {0xFF, 'd'}, "d"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Make("");
    for (WPARAM b : c.bytes)
      SendMessage(edit, WM_CHAR, b, 1);
    EXPECT_EQ(BoxText(), c.expected);
  }
}

TEST_F(EditTest, TheParentHearsWhatHappens) {
  const struct {
    const char *name;
    DWORD style;
    std::vector<HostStep> steps;
    std::vector<WORD> notices;
  } cases[] = {
      {"a letter typed", ES_AUTOHSCROLL, {Text("a")}, {EN_CHANGE}},
      {"a caret move", ES_AUTOHSCROLL, {Key(VK_HOME), ShiftKey(VK_END)}, {}},
      {"Return in one line", ES_AUTOHSCROLL, {Key(VK_RETURN)}, {}},
      {"Return in a multi-line box: a second line does not fit",
       ES_MULTILINE,
       {Key(VK_RETURN)},
       {EN_MAXTEXT}},
      {"Backspace", ES_AUTOHSCROLL, {Key(VK_BACK)}, {EN_CHANGE}},
      {"Backspace at the start", ES_AUTOHSCROLL, {Key(VK_HOME), Key(VK_BACK)}, {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Make("text", c.style);
    Select(4, 4);
    testsupport::RunHostSteps(c.steps, Drain);
    EXPECT_EQ(Notices, c.notices);
  }
  Make("text");
  SetFocus(parent);
  SetFocus(edit);
  EXPECT_EQ(Notices, (std::vector<WORD>{EN_KILLFOCUS, EN_SETFOCUS}));
}

// The limit counts bytes: a character that would pass it is refused whole,
// with EN_MAXTEXT, and the text stays as it was.
TEST_F(EditTest, TheLimitRefusesWholeCharacters) {
  Make("abcd");
  SendMessage(edit, EM_LIMITTEXT, 5, 0);
  Select(4, 4);
  Type("\xC3\xA9");
  EXPECT_EQ(BoxText(), "abcd");
  EXPECT_EQ(Notices, (std::vector<WORD>{EN_MAXTEXT}));
  Type("e");
  EXPECT_EQ(BoxText(), "abcde");
  Type("f");
  EXPECT_EQ(BoxText(), "abcde");
  // What replaces a selection only needs room in place of it.
  Select(0, -1);
  Type("\xC3\xA9");
  EXPECT_EQ(BoxText(), "\xC3\xA9");
  EXPECT_EQ(Notices, (std::vector<WORD>{EN_MAXTEXT, EN_CHANGE, EN_MAXTEXT, EN_CHANGE}));
}

// Without ES_AUTOHSCROLL the text may not outgrow the box; with it, it may.
TEST_F(EditTest, WithoutScrollingTheTextStaysInsideTheBox) {
  Make("", 0, 60);
  Type(std::string(40, 'w'));
  std::string fixed = BoxText();
  EXPECT_LT(fixed.size(), 40u);
  EXPECT_FALSE(fixed.empty());
  EXPECT_LE(gdi::TextWidth(gdi::SystemFont(), fixed.c_str(), (int)fixed.size()), 60 - 2 - 2);
  EXPECT_EQ(Notices.back(), EN_MAXTEXT);
  Make("", ES_AUTOHSCROLL, 60);
  Type(std::string(40, 'w'));
  EXPECT_EQ(BoxText(), std::string(40, 'w'));
}

class EditPixelTest : public EditTest {
protected:
  using Ink = std::set<std::pair<int, int>>;

  // The pixels of one colour in the box's client area.
  Ink InkOf(COLORREF color, int *width = nullptr) {
    UpdateWindow(edit);
    RECT client;
    GetClientRect(edit, &client);
    if (width)
      *width = client.right;
    HDC dc = GetDC(edit);
    Ink ink;
    for (int y = 0; y < client.bottom; ++y)
      for (int x = 0; x < client.right; ++x)
        if (GetPixel(dc, x, y) == color)
          ink.insert({x, y});
    ReleaseDC(edit, dc);
    return ink;
  }

  // A text as the box draws it, at x in its client area, clipped to it.
  Ink InkOfText(const std::string &text, int x, int width) {
    HDC screen = GetDC(parent);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, 40);
    HGDIOBJ kept = SelectObject(dc, bitmap);
    RECT all{0, 0, (int16_t)width, 40};
    FillRect(dc, &all, GetStockObject(WHITE_BRUSH));
    SetBkMode(dc, TRANSPARENT);
    TextOut(dc, x, 0, text.c_str(), (int)text.size());
    Ink ink;
    for (int yy = 0; yy < 20; ++yy)
      for (int xx = 0; xx < width; ++xx)
        if (GetPixel(dc, xx, yy) == RGB(0, 0, 0))
          ink.insert({xx, yy});
    SelectObject(dc, kept);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(parent, screen);
    return ink;
  }

  Ink WithCaret(Ink ink, int x) {
    for (int y = 0; y < gdi::FontHeight(gdi::SystemFont()); ++y)
      ink.insert({x, y});
    return ink;
  }

  // The columns of the caret: black from the top through the font's height.
  std::vector<int> CaretColumns(const Ink &ink, int width) {
    std::vector<int> columns;
    for (int x = 0; x < width; ++x) {
      bool full = true;
      for (int y = 0; y < gdi::FontHeight(gdi::SystemFont()) && full; ++y)
        full = ink.count({x, y}) > 0;
      if (full)
        columns.push_back(x);
    }
    return columns;
  }
};

// The caret stays in view: at the end of a long text the box shows its
// last letters and the caret at its right edge; Home brings the start back.
TEST_F(EditPixelTest, ALongTextScrollsToKeepTheCaretInView) {
  std::string text = "IMG_20240612_181502_holiday-at-the-lake.jpg";
  Make("", ES_AUTOHSCROLL, 80);
  Type(text);
  int width = 0;
  Ink end = InkOf(RGB(0, 0, 0), &width);
  std::vector<int> caret = CaretColumns(end, width);
  ASSERT_EQ(caret.size(), 1u);
  EXPECT_GE(caret[0], width - 3);
  EXPECT_LT(caret[0], width);
  int textWidth = gdi::TextWidth(gdi::SystemFont(), text.c_str(), (int)text.size());
  EXPECT_EQ(end, WithCaret(InkOfText(text, caret[0] - textWidth, width), caret[0]));
  Press(VK_HOME);
  EXPECT_EQ(InkOf(RGB(0, 0, 0)), WithCaret(InkOfText(text, 1, width), 1));
  // Deleting slides a shorter text back into the box.
  Press(VK_END);
  Press(VK_BACK, 0, (int)text.size() - 3);
  EXPECT_EQ(BoxText(), "IMG");
  int shortWidth = gdi::TextWidth(gdi::SystemFont(), "IMG", 3);
  EXPECT_EQ(InkOf(RGB(0, 0, 0)), WithCaret(InkOfText("IMG", 1, width), 1 + shortWidth));
}

// A selection shows in the highlight colours while the box has the focus.
TEST_F(EditPixelTest, TheSelectionShowsWhileFocused) {
  Make("selected");
  Select(0, -1);
  EXPECT_FALSE(InkOf(GetSysColor(COLOR_HIGHLIGHT)).empty());
  SetFocus(parent);
  EXPECT_TRUE(InkOf(GetSysColor(COLOR_HIGHLIGHT)).empty());
  SetFocus(edit);
  Select(2, 2);
  EXPECT_TRUE(InkOf(GetSysColor(COLOR_HIGHLIGHT)).empty());
}

// A click places the caret at the nearest boundary; Shift+click and a drag
// select.
TEST_F(EditTest, TheMouseMovesTheCaretAndSelects) {
  Make(Hello);
  HFONT font = gdi::SystemFont();
  auto xAfter = [&](int bytes) { return 1 + gdi::TextWidth(font, Hello, bytes); };
  SendMessage(edit, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(xAfter(3) + 1, 5));
  SendMessage(edit, WM_LBUTTONUP, 0, MAKELPARAM(xAfter(3) + 1, 5));
  EXPECT_EQ(Selection(), std::make_pair(3, 3));
  SendMessage(edit, WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, MAKELPARAM(xAfter(8), 5));
  SendMessage(edit, WM_LBUTTONUP, 0, MAKELPARAM(xAfter(8), 5));
  EXPECT_EQ(Selection(), std::make_pair(3, 8));
  SendMessage(edit, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(xAfter(1), 5));
  SendMessage(edit, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(xAfter(6), 5));
  SendMessage(edit, WM_LBUTTONUP, 0, MAKELPARAM(xAfter(6), 5));
  EXPECT_EQ(Selection(), std::make_pair(1, 6));
  // Moving without the button changes nothing.
  SendMessage(edit, WM_MOUSEMOVE, 0, MAKELPARAM(xAfter(13), 5));
  EXPECT_EQ(Selection(), std::make_pair(1, 6));
  // A click far right of the text goes to its end.
  SendMessage(edit, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(190, 5));
  SendMessage(edit, WM_LBUTTONUP, 0, MAKELPARAM(190, 5));
  EXPECT_EQ(Selection(), std::make_pair(13, 13));
}

TEST_F(EditTest, SetTextStartsAfreshAtTheEnd) {
  Make("old");
  Type("er");
  EXPECT_TRUE(SendMessage(edit, EM_GETMODIFY, 0, 0));
  SetWindowText(edit, "new text");
  EXPECT_FALSE(SendMessage(edit, EM_GETMODIFY, 0, 0));
  EXPECT_EQ(Selection(), std::make_pair(8, 8));
  EXPECT_EQ(BoxText(), "new text");
}

} // namespace
