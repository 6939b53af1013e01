// The ImageBuffer, the palette, the view pane (repaint and drag-scrolling),
// the dispatch of a selected file, and the icon sheet.
#include "image_test.h"

#include "gdi/gdi.h"
#include "user/user.h"

namespace {

using namespace imagetest;

// A 24-bit BMP whose pixel (x, y) is RGB(x % 256, y % 256, 7).
std::vector<uint8_t> PatternBmp(int width, int height) {
  uint32_t rowBytes = (width * 3 + 3) & ~3u;
  std::vector<uint8_t> out;
  Put16(out, 0x4D42);
  Put32(out, 54 + rowBytes * height);
  Put32(out, 0);
  Put32(out, 54);
  for (uint32_t v : {40u, (uint32_t)width, (uint32_t)height})
    Put32(out, v);
  Put16(out, 1);
  Put16(out, 24);
  out.resize(54, 0);
  for (int y = height - 1; y >= 0; --y) {
    std::vector<uint8_t> row(rowBytes, 0);
    for (int x = 0; x < width; ++x)
      row[3 * x] = 7, row[3 * x + 1] = (uint8_t)y, row[3 * x + 2] = (uint8_t)x;
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

COLORREF PatternAt(int x, int y) {
  return RGB(x % 256, y % 256, 7);
}

class ImageViewTest : public ImageTest {
protected:
  void Drag(int fromX, int fromY, int toX, int toY, WPARAM keys = MK_LBUTTON) {
    SendMessage(ViewWindow, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(fromX, fromY));
    SendMessage(ViewWindow, WM_MOUSEMOVE, keys, MAKELPARAM(toX, toY));
  }
};

TEST_F(ImageViewTest, PaneIsTheMainWindowsChild) {
  EXPECT_NE(ViewDC, 0);
  EXPECT_EQ(ViewClient.right, 640 - 304 - 2) << "the pane's border is outside its client area";
  EXPECT_EQ(ViewClient.bottom, 480 - 24 - 2);
}

TEST_F(ImageViewTest, NothingIsDrawnBeforeTheFirstPicture) {
  RgbPicture before = PaneRgb(40, 40);
  SendMessage(ViewWindow, WM_SIZE, 0, 0);
  Drag(10, 10, 30, 25);
  EXPECT_TRUE(PaneRgb(40, 40) == before);
  EXPECT_EQ(ScrollX, 0);
  EXPECT_EQ(ScrollY, 0);
}

// The picture follows the pointer within its bounds: 500 x 600 in a pane of
// 334 x 454 moves at most 166 left and 146 up.
// At 1:1, as the pictures are shown with the fit of large pictures off.
TEST_F(ImageViewTest, DraggingMovesThePictureWithinItsBounds) {
  FitFlag = 0;
  Write("big.bmp", PatternBmp(500, 600));
  Write("small.bmp", PatternBmp(100, 80));
  struct Case {
    const char *name;
    const char *file;
    std::vector<POINT> path; // button down at the first point, moves to the others
    WPARAM keys;
    int16_t scrollX, scrollY;
  };
  const Case cases[] = {
      {"left and up", "big.bmp", {{200, 200}, {150, 180}}, MK_LBUTTON, -50, -20},
      {"measured from the last point seen",
       "big.bmp",
       {{200, 200}, {150, 180}, {140, 170}},
       MK_LBUTTON,
       -60,
       -30},
      {"right and down stop at the pane's edge",
       "big.bmp",
       {{100, 100}, {130, 160}},
       MK_LBUTTON,
       0,
       0},
      {"far left and up stop at the picture's edge",
       "big.bmp",
       {{300, 400}, {0, 0}, {-700, -900}},
       MK_LBUTTON,
       -166,
       -146},
      {"and back",
       "big.bmp",
       {{300, 400}, {0, 0}, {-700, -900}, {-600, -880}},
       MK_LBUTTON,
       -66,
       -126},
      {"a picture smaller than the pane", "small.bmp", {{200, 200}, {10, 10}}, MK_LBUTTON, 0, 0},
      {"with Shift", "big.bmp", {{200, 200}, {150, 180}}, MK_LBUTTON | MK_SHIFT, 0, 0},
      {"with Control", "big.bmp", {{200, 200}, {150, 180}}, MK_LBUTTON | MK_CONTROL, 0, 0},
      {"with the right button too",
       "big.bmp",
       {{200, 200}, {150, 180}},
       MK_LBUTTON | MK_RBUTTON,
       0,
       0},
      {"without the left button", "big.bmp", {{200, 200}, {150, 180}}, 0, 0, 0},
  };
  for (const Case &row : cases) {
    SCOPED_TRACE(row.name);
    Show(row.file);
    SendMessage(ViewWindow, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(row.path[0].x, row.path[0].y));
    for (size_t i = 1; i < row.path.size(); ++i)
      SendMessage(ViewWindow, WM_MOUSEMOVE, row.keys, MAKELPARAM(row.path[i].x, row.path[i].y));
    EXPECT_EQ(ScrollX, row.scrollX);
    EXPECT_EQ(ScrollY, row.scrollY);
    EXPECT_EQ(Pane(0, 0), PatternAt(-row.scrollX, -row.scrollY)) << "the pane shows the offsets";
    if (std::string(row.file) == "big.bmp") {
      EXPECT_EQ(Pane(333, 453), PatternAt(333 - row.scrollX, 453 - row.scrollY));
    }
  }
}

TEST_F(ImageViewTest, NewSelectionShowsThePictureFromItsCorner) {
  FitFlag = 0;
  Write("big.bmp", PatternBmp(500, 600));
  Show("big.bmp");
  Drag(200, 200, 100, 100);
  ASSERT_EQ(ScrollX, -100);
  Show("big.bmp");
  EXPECT_EQ(ScrollX, 0);
  EXPECT_EQ(ScrollY, 0);
  EXPECT_EQ(Pane(0, 0), PatternAt(0, 0));
}

// A file that no reader takes clears the pane, and a repaint keeps it
// clear: the buffer's last picture, or the zeroed rows of one passed over
// before its first band, is no longer what the pane shows.
TEST_F(ImageViewTest, NonPictureClearsThePaneAndRepaintsKeepItClear) {
  Write("p.bmp", PatternBmp(50, 40));
  Write("notes.txt", "not a picture");
  Write("skipped.gif", imagetest::MakeGif({.width = 60, .height = 50}));
  Show("p.bmp");
  Show("notes.txt");
  EXPECT_EQ(ShownType, Other);
  EXPECT_EQ(Pane(10, 10), PaneGrey);
  SendMessage(ViewWindow, WM_SIZE, 0, 0);
  EXPECT_EQ(Pane(10, 10), PaneGrey);
  Show("skipped.gif");
  ASSERT_TRUE(GifActive);
  Show("notes.txt");
  SendMessage(MainWindow, WM_PAINT, 0, 0);
  EXPECT_EQ(Pane(10, 10), PaneGrey);
  EXPECT_EQ(Pane(55, 45), PaneGrey);
  // A picture shown again is repainted as before.
  Show("p.bmp");
  SendMessage(MainWindow, WM_PAINT, 0, 0);
  EXPECT_EQ(Pane(49, 39), PatternAt(49, 39));
  EXPECT_EQ(Pane(50, 39), PaneGrey);
}

// Uncovering the pane alone gives only the pane a paint message: it draws
// the picture again, on its grey.
TEST_F(ImageViewTest, PaneRedrawsItselfWhenUncovered) {
  Write("p.bmp", PatternBmp(50, 40));
  Show("p.bmp");
  RgbPicture shown = PaneRgb(80, 60);
  InvalidateRect(ViewWindow, nullptr, TRUE);
  UpdateWindow(ViewWindow);
  EXPECT_TRUE(PaneRgb(80, 60) == shown);
  EXPECT_EQ(Pane(20, 20), PatternAt(20, 20));
  EXPECT_EQ(Pane(70, 50), PaneGrey);
}

TEST_F(ImageViewTest, ResizeGivesAZeroedPixelAreaBehindHeaderAndTable) {
  ColorTableSize = 1024;
  auto *table = ImageBufferPtr + 40;
  for (int i = 0; i < 1024; ++i)
    table[i] = (uint8_t)(i * 13);
  ImageHeader()->biWidth = 7;
  ASSERT_TRUE(ResizeImageBuffer(100));
  EXPECT_EQ(ImageBufferSize(), 1164u);
  EXPECT_EQ(ImageHeader()->biWidth, 7) << "the reader's header fields stay";
  for (int i = 0; i < 1024; ++i)
    ASSERT_EQ(ImageBufferPtr[40 + i], (uint8_t)(i * 13)) << "table byte " << i;
  memset(ImageBufferPtr + 1064, 0xFF, 100);
  ASSERT_TRUE(ResizeImageBuffer(300));
  EXPECT_EQ(ImageBufferSize(), 1364u);
  for (int i = 1064; i < 1364; ++i)
    ASSERT_EQ(ImageBufferPtr[i], 0) << "pixel byte " << i - 1064;
}

TEST_F(ImageViewTest, FailedResizeKeepsThePicture) {
  Write("p.bmp", PatternBmp(50, 40));
  Show("p.bmp");
  std::vector<uint8_t> kept = BufferBytes();
  ColorTableSize = 1024;
  EXPECT_FALSE(ResizeImageBuffer(0xFFFFFFF0u));
  EXPECT_FALSE(ResizeImageBuffer(1u << 30));
  EXPECT_EQ(ColorTableSize, 0u) << "back to the picture's own";
  EXPECT_EQ(BufferBytes(), kept);
  PaintView();
  EXPECT_EQ(Pane(49, 39), PatternAt(49, 39));
}

// A 35-byte GIF and a 136-byte PCX whose headers claim 32767 x 32767: the
// gigabyte of pixels takes memory only for the rows decoded and drawn, here
// the first, whatever was shown before. (Drawn rows not yet decoded read
// the host's shared zero page, which counts as resident here: in 2 MB
// pieces where the block has huge pages, some 16 MB for the pane's rows.)
TEST_F(ImageViewTest, MemoryFollowsTheFileNotTheHeadersClaim) {
  std::vector<uint8_t> gif = {'G',  'I', 'F',  '8',  '9', 'a',  0xFF, 0x7F, 0xFF, 0x7F, // screen
                              0x80, 0,   0,                                             // 2 colours
                              0,    0,   0,    255,  255, 255,                          // map
                              0x2C, 0,   0,    0,    0,   0xFF, 0x7F, 0xFF, 0x7F, 0, // descriptor
                              2,    2,   0x4C, 0x01, 0,                              // LZW data
                              0x3B};
  ASSERT_EQ(gif.size(), 35u);
  std::vector<uint8_t> pcx(128, 0);
  pcx[0] = 0x0A, pcx[1] = 5, pcx[2] = 1, pcx[3] = 8; // maker, version, RLE, 8 bits
  pcx[8] = pcx[10] = 0xFE, pcx[9] = pcx[11] = 0x7F;  // Xmax = Ymax = 32766
  pcx[65] = 1;                                       // planes
  pcx[66] = 0xFF, pcx[67] = 0x7F;                    // 32767 bytes per line
  for (int i = 0; i < 4; ++i)
    pcx.insert(pcx.end(), {0xC1, 0x05}); // a run of one pixel of index 5
  ASSERT_EQ(pcx.size(), 136u);
  Write("claim.gif", gif);
  Write("claim.pcx", pcx);
  Write("p.bmp", PatternBmp(500, 600));
  for (const char *name : {"claim.gif", "p.bmp", "claim.pcx", "p.bmp", "claim.gif"}) {
    SCOPED_TRACE(name);
    ShowAndDecode(name);
    if (name[0] != 'c')
      continue;
    ASSERT_EQ(PictureWidth(), 32767);
    ASSERT_EQ(PictureHeight(), 32767);
    EXPECT_LT(testsupport::ResidentBytes(ImageBufferPtr, ImageBufferSize()), 32u << 20);
    EXPECT_EQ(Pane(100, 100), RGB(0, 0, 0)) << "rows not in the file are index 0";
  }
}

// A BMP's own header (compression, colour count, 124 bytes) must not stay
// behind for the next picture.
TEST_F(ImageViewTest, PicturesAfterABmpGetAPlainHeader) {
  ASSERT_TRUE(Make("convert rose: -type palette BMP:rle.bmp"));
  Show("rle.bmp");
  ASSERT_EQ(ImageHeader()->biSize, 124u);
  ASSERT_EQ(ImageHeader()->biCompression, (DWORD)BI_RLE8);
  Write("g.gif", MakeGif({.width = 6, .height = 2}));
  ShowAndDecode("g.gif");
  const BITMAPINFOHEADER &header = *ImageHeader();
  EXPECT_EQ(header.biSize, 40u);
  EXPECT_EQ(header.biCompression, (DWORD)BI_RGB);
  EXPECT_EQ(header.biClrUsed, 0u);
  EXPECT_EQ(header.biPlanes, 1);
  EXPECT_EQ(Pane(5, 1), Colour(GlobalColour(1)));
}

// After a 1 x 1 BMP (a block of 44 bytes) a 256-colour GIF still gets its
// whole colour table.
TEST_F(ImageViewTest, FullColourTableAfterATinyPicture) {
  ASSERT_TRUE(Make("convert -size 1x1 xc:red BMP3:tiny.bmp"));
  Show("tiny.bmp");
  ASSERT_EQ(ImageBufferSize(), 44u);
  Write("g.gif", MakeGif({.width = 3, .height = 1, .pixels = {255, 0, 128}}));
  ShowAndDecode("g.gif");
  EXPECT_EQ(ColorTableSize, 1024u);
  EXPECT_EQ(ImageBufferSize(), 40 + 1024 + 4u);
  const auto *table = reinterpret_cast<const RGBQUAD *>(ImageBufferPtr + 40);
  for (int i = 0; i < 256; ++i) {
    ASSERT_EQ(table[i].rgbRed, GlobalColour(i).peRed) << i;
    ASSERT_EQ(table[i].rgbBlue, GlobalColour(i).peBlue) << i;
    ASSERT_EQ(table[i].rgbReserved, 0) << i;
  }
  EXPECT_EQ(Pane(0, 0), Colour(GlobalColour(255)));
}

TEST_F(ImageViewTest, InstallPaletteReplacesThePictureSPalette) {
  HPALETTE original = gdi::GetDC(ViewDC)->palette;
  PaletteRecord.palVersion = 0x300;
  PaletteRecord.palNumEntries = 2;
  PaletteRecord.palPalEntry[0] = {10, 20, 30, 0};
  PaletteRecord.palPalEntry[1] = {40, 50, 60, 0};
  ASSERT_TRUE(InstallPalette());
  HPALETTE first = ImagePalette;
  EXPECT_EQ(SavedPalette, original);
  EXPECT_EQ(gdi::GetDC(ViewDC)->palette, first);
  ASSERT_NE(gdi::GetPalette(first), nullptr);
  EXPECT_EQ(gdi::GetPalette(first)->entries.size(), 2u);
  EXPECT_EQ(gdi::GetPalette(first)->entries[1].peGreen, 50);
  PaletteRecord.palNumEntries = 1;
  ASSERT_TRUE(InstallPalette());
  EXPECT_NE(ImagePalette, first);
  EXPECT_EQ(gdi::GetPalette(first), nullptr) << "the old palette is deleted";
  EXPECT_EQ(SavedPalette, original);
  EXPECT_EQ(gdi::GetDC(ViewDC)->palette, ImagePalette);
}

TEST_F(ImageViewTest, IconSheetIsNotDragged) {
  Write("big.bmp", PatternBmp(500, 600));
  Show("big.bmp");
  ASSERT_TRUE(Make("convert -size 32x32 xc:'#00FF00' PNG32:i.png && icotool -c -o i.ico i.png"));
  Show("i.ico");
  ASSERT_EQ(ShownType, Icons);
  Drag(200, 200, 100, 100);
  EXPECT_EQ(ScrollX, 0);
  EXPECT_EQ(ScrollY, 0);
  EXPECT_EQ(Pane(16, 16), RGB(0, 255, 0));
}

// A band goes to the pane once it is whole, and the picture's last rows
// once they are in: a tick never draws rows the decode has not stored.
TEST_F(ImageViewTest, AFinishedBandIsDrawnWholeAndOnlyThen) {
  PaletteRecord.palPalEntry[1] = {255, 0, 0, 0};
  ASSERT_TRUE(PrepareIndexedPicture(8, 40, 2));
  for (int y = 0; y < 40; ++y)
    memset(ImageRow(y), 1, 8);
  struct Case {
    const char *name;
    int16_t rows;   // CurrentRow: the rows stored so far
    int first, end; // the rows drawn
  } cases[] = {
      {"the first band", 16, 0, 16},
      {"in the middle of a band", 20, 0, 0},
      {"the second band", 32, 16, 32},
      {"the last rows, less than a band", 40, 32, 40},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ClearView();
    CurrentRow = c.rows;
    DrawFinishedBand();
    for (int y = 0; y < 44; ++y)
      ASSERT_EQ(Pane(3, y), y >= c.first && y < c.end ? RGB(255, 0, 0) : imagetest::PaneGrey)
          << "row " << y;
  }
}

// Adding a format is a row of the table: each kind has one row, files of
// two kinds never begin alike, and a reader the timer advances has every
// function the timer and StopImage call.
// The decode timer runs only while a decode does: a GIF or JPEG starts it,
// the end of the decode or Escape stops it, and a picture that is whole at
// once starts none. An idle program has no timer to wake it.
TEST_F(ImageViewTest, TheDecodeTimerRunsOnlyWhileADecodeRuns) {
  auto timerRuns = [] {
    bool any = false;
    user::NextTimerDue(&any);
    return any;
  };
  Write("a.gif", MakeGif({}));
  Write("p.bmp", PatternBmp(5, 5));
  ASSERT_TRUE(Make("convert -size 20x20 xc:red a.jpg"));
  EXPECT_FALSE(timerRuns()) << "after start-up";
  for (const char *name : {"a.gif", "a.jpg"}) {
    SCOPED_TRACE(name);
    Show(name);
    EXPECT_TRUE(timerRuns());
    RunDecode();
    EXPECT_FALSE(timerRuns()) << "after the end of the decode";
    Show(name);
    SendMessage(MainWindow, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_FALSE(timerRuns()) << "after Escape";
    Show("p.bmp");
    EXPECT_FALSE(timerRuns()) << "for a BMP";
  }
}

TEST_F(ImageViewTest, TheReadersTableIsWhole) {
  for (size_t i = 0; i < ReaderCount; ++i) {
    const Reader &r = Readers[i];
    SCOPED_TRACE(r.kind);
    EXPECT_EQ(ReaderOf(r.kind), &r);
    EXPECT_NE(r.start, nullptr);
    EXPECT_NE(r.signatures[0].length, 0);
    if (r.active) {
      EXPECT_TRUE(r.step && r.finished && r.finish && r.abort);
    } else {
      EXPECT_TRUE(!r.step && !r.finished && !r.finish);
    }
    for (size_t j = 0; j < ReaderCount; ++j)
      for (const FileSignature &a : r.signatures)
        for (const FileSignature &b : Readers[j].signatures) {
          size_t common = std::min(a.length, b.length);
          if (&a == &b || common == 0)
            continue;
          EXPECT_NE(memcmp(a.bytes, b.bytes, common), 0) << "against kind " << Readers[j].kind;
        }
  }
  for (int16_t kind : {Other, Directory, Parent})
    EXPECT_EQ(ReaderOf(kind), nullptr);
}

} // namespace
