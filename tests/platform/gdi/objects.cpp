/*
 * Checks the lifetime of GDI handles: which ones a call accepts, what SelectObject hands back, and
 * when DeleteObject may free an object. A DC keeps hold of whatever is selected into it, so such
 * an object can be deleted only after another has taken its place or the DC is gone. Stock objects
 * stand outside that rule and outlast both DeleteObject and ResetGdi. Handles are plain numbers,
 * so a test can keep one after its object is freed and see it refused.
 */
#include "gdi_test.h"
#include "kernel/handles.h"

#include <set>

namespace {

// These are the indices 0 to 16 without 9, which Win32 leaves unassigned.
const int StockIndices[] = {WHITE_BRUSH, LTGRAY_BRUSH,        GRAY_BRUSH,      DKGRAY_BRUSH,
                            BLACK_BRUSH, NULL_BRUSH,          WHITE_PEN,       BLACK_PEN,
                            NULL_PEN,    OEM_FIXED_FONT,      ANSI_FIXED_FONT, ANSI_VAR_FONT,
                            SYSTEM_FONT, DEVICE_DEFAULT_FONT, DEFAULT_PALETTE, SYSTEM_FIXED_FONT};

TEST_F(PlatformTest, StockHandlesAreFixedDistinctAndClearOfSystemColourBrushes) {
  std::set<HGDIOBJ> seen;
  for (int index : StockIndices) {
    SCOPED_TRACE(index);
    HGDIOBJ h = GetStockObject(index);
    // Values up to COLOR_BTNHIGHLIGHT + 1 can already mean system colour brushes, and handles made
    // at run time start at FirstDynamicHandle. A stock handle in either range could be taken for
    // something else.
    EXPECT_GT(h, COLOR_BTNHIGHLIGHT + 1);
    EXPECT_LT(h, kernel::FirstDynamicHandle);
    EXPECT_EQ(GetStockObject(index), h);
    // The second member is false when the set already has the handle, so two indices sharing one
    // would fail here.
    EXPECT_TRUE(seen.insert(h).second);
  }
  // Below the range, the gap inside it, just past its end, and far beyond.
  for (int index : {-1, 9, 17, 100})
    EXPECT_EQ(GetStockObject(index), 0) << index;
}

TEST_F(PlatformTest, StockObjectsSurviveDeleteObject) {
  MemoryDC m = MakeMemoryDC(2, 2);
  // Deleting a stock object reports success but frees nothing; the fill further down shows that
  // the white brush still paints.
  for (int index : StockIndices)
    EXPECT_TRUE(DeleteObject(GetStockObject(index))) << index;
  EXPECT_TRUE(DeleteObject((HBRUSH)(COLOR_WINDOW + 1)));
  RECT r{0, 0, 2, 2};
  EXPECT_NE(FillRect(m.dc, &r, (HBRUSH)GetStockObject(WHITE_BRUSH)), 0);
  EXPECT_EQ(GetPixel(m.dc, 1, 1), RGB(255, 255, 255));
}

TEST_F(PlatformTest, SelectObjectReturnsWhatTheDCHeldBefore) {
  MemoryDC m = MakeMemoryDC(2, 2);
  EXPECT_EQ(m.original, gdi::DefaultBitmap) << "a fresh memory DC holds the 1x1 bitmap";
  HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
  HPEN pen = CreatePen(0, 1, RGB(4, 5, 6));
  // From here each expected value is what the previous selection of that kind put in the DC, so
  // the order of these lines matters. Brush, pen and bitmap are held separately, and selecting one
  // kind leaves the others alone.
  EXPECT_EQ(SelectObject(m.dc, brush), GetStockObject(WHITE_BRUSH));
  EXPECT_EQ(SelectObject(m.dc, pen), GetStockObject(BLACK_PEN));
  EXPECT_EQ(SelectObject(m.dc, GetStockObject(BLACK_BRUSH)), brush);
  EXPECT_EQ(SelectObject(m.dc, GetStockObject(NULL_PEN)), pen);
  EXPECT_EQ(SelectObject(m.dc, m.original), m.bitmap);
  EXPECT_EQ(gdi::GetBitmap(m.original)->surface.width, 1);
}

TEST_F(PlatformTest, StaleAndWrongKindHandlesAreRefused) {
  MemoryDC m = MakeMemoryDC(2, 2);
  HBRUSH brush = CreateSolidBrush(RGB(255, 0, 0));
  HPEN pen = CreatePen(0, 1, RGB(0, 0, 0));
  ASSERT_TRUE(DeleteObject(brush));
  EXPECT_FALSE(DeleteObject(brush)) << "deleted twice";
  RECT r{0, 0, 2, 2};
  // The calls run while this table is initialized, in the order of its rows, and the loop below
  // only reads their results. The 6 in the bitmap row is COLOR_WINDOW + 1, a valid brush, so that
  // refusal can come only from the handle given as the DC.
  struct Case {
    const char *name;
    bool refused;
  } cases[] = {
      {"selecting a deleted brush", SelectObject(m.dc, brush) == 0},
      {"filling with a deleted brush", FillRect(m.dc, &r, brush) == 0},
      {"filling with a pen", FillRect(m.dc, &r, pen) == 0},
      {"filling through a bitmap handle", FillRect(m.bitmap, &r, 6) == 0},
      {"selecting a DC into a DC", SelectObject(m.dc, m.dc) == 0},
      {"selecting into a brush", SelectObject(pen, GetStockObject(WHITE_BRUSH)) == 0},
      {"selecting a system-colour value", SelectObject(m.dc, (HBRUSH)(COLOR_WINDOW + 1)) == 0},
      {"selecting the stock palette", SelectObject(m.dc, GetStockObject(DEFAULT_PALETTE)) == 0},
      {"deleting a DC as an object", !DeleteObject(m.dc)},
      {"a memory DC from a brush", CreateCompatibleDC(pen) == 0},
      {"a bitmap for a stale DC", CreateCompatibleBitmap(brush, 2, 2) == 0},
      {"zero handle", SelectObject(m.dc, 0) == 0 && !DeleteObject(0)},
  };
  for (const Case &row : cases)
    EXPECT_TRUE(row.refused) << row.name;
  // Nothing of that changed the DC.
  EXPECT_EQ(SelectObject(m.dc, GetStockObject(WHITE_BRUSH)), GetStockObject(WHITE_BRUSH));
  // DeleteObject was given this DC in the table; the DC must still exist.
  EXPECT_NE(gdi::GetDC(m.dc), nullptr);
  // A new bitmap is all zero, so black here means that none of the refused fills reached it.
  EXPECT_EQ(GetPixel(m.dc, 0, 0), RGB(0, 0, 0));
}

TEST_F(PlatformTest, ObjectsHeldByADCAreNotDeleted) {
  MemoryDC m = MakeMemoryDC(2, 2);
  HBRUSH brush = CreateSolidBrush(RGB(255, 0, 0));
  HPEN pen = CreatePen(0, 1, RGB(0, 0, 0));
  SelectObject(m.dc, brush);
  SelectObject(m.dc, pen);
  EXPECT_FALSE(DeleteObject(brush));
  EXPECT_FALSE(DeleteObject(pen));
  EXPECT_FALSE(DeleteObject(m.bitmap));
  // Putting another object in its place is what releases each held one; the same three deletions
  // then succeed.
  SelectObject(m.dc, GetStockObject(WHITE_BRUSH));
  SelectObject(m.dc, GetStockObject(BLACK_PEN));
  SelectObject(m.dc, m.original);
  EXPECT_TRUE(DeleteObject(brush));
  EXPECT_TRUE(DeleteObject(pen));
  EXPECT_TRUE(DeleteObject(m.bitmap));
}

TEST_F(PlatformTest, ABitmapIsSelectedIntoOneDCAtATime) {
  MemoryDC first = MakeMemoryDC(3, 3);
  HDC second = CreateCompatibleDC(0);
  EXPECT_EQ(SelectObject(second, first.bitmap), 0);
  ASSERT_TRUE(DeleteDC(first.dc));
  // Getting the default bitmap back also shows that the refused selection above left the second DC
  // as it was.
  EXPECT_EQ(SelectObject(second, first.bitmap), gdi::DefaultBitmap)
      << "free again once its DC is gone";
  EXPECT_FALSE(DeleteDC(first.dc));
}

TEST_F(PlatformTest, ResetGdiFreesEveryObjectAndKeepsTheStock) {
  MemoryDC m = MakeMemoryDC(2, 2);
  // The brush and pen are never selected and their handles are not kept, so only the counts below
  // can tell whether the reset freed them.
  CreateSolidBrush(RGB(1, 1, 1));
  CreatePen(0, 2, RGB(1, 1, 1));
  // A LOGPALETTE declares room for one entry, so a one-colour palette needs no larger record.
  LOGPALETTE record{0x300, 1, {{1, 2, 3, 0}}};
  CreatePalette(&record);
  gdi::ResetGdi();
  for (kernel::HandleKind kind :
       {kernel::HandleKind::DC, kernel::HandleKind::Brush, kernel::HandleKind::Pen,
        kernel::HandleKind::Bitmap, kernel::HandleKind::Palette})
    EXPECT_EQ(kernel::CountHandles(kind), 0) << (int)kind;
  EXPECT_EQ(gdi::GetDC(m.dc), nullptr);
  // Drawing must work straight after a reset, with a new DC and a stock brush and no other setup.
  MemoryDC again = MakeMemoryDC(2, 2);
  RECT r{0, 0, 2, 2};
  EXPECT_NE(FillRect(again.dc, &r, (HBRUSH)GetStockObject(LTGRAY_BRUSH)), 0);
  EXPECT_EQ(GetPixel(again.dc, 0, 0), RGB(192, 192, 192));
}

} // namespace

namespace {

TEST_F(PlatformTest, FontsAreSelectedAndDeletedLikeTheOtherObjects) {
  HDC dc = CreateCompatibleDC(0);
  HFONT made = CreateFont(14, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                          CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS, "");
  ASSERT_NE(made, 0);
  EXPECT_EQ(SelectObject(dc, GetStockObject(ANSI_VAR_FONT)), GetStockObject(SYSTEM_FONT))
      << "a fresh DC has the system font";
  // This returns the ANSI_VAR_FONT selected just above, which serves as the stock font from here
  // on.
  HFONT stockObject = SelectObject(dc, made);
  ASSERT_NE(stockObject, 0);
  EXPECT_NE(gdi::GetFont(stockObject), nullptr);
  EXPECT_FALSE(DeleteObject(made)) << "the DC still holds it";
  EXPECT_EQ(SelectObject(dc, stockObject), made);
  // The stock font is selected into the DC at this moment, yet the call succeeds, unlike the one
  // for the font made here.
  EXPECT_TRUE(DeleteObject(stockObject));
  EXPECT_NE(gdi::GetFont(stockObject), nullptr) << "a stock font outlives DeleteObject";
  EXPECT_TRUE(DeleteObject(made));
  EXPECT_EQ(gdi::GetFont(made), nullptr);
  EXPECT_EQ(SelectObject(dc, made), 0);
  DeleteDC(dc);
}

} // namespace
