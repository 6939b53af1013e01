/*
 * Checks how logical palettes are selected and realized into the 256 slots of
 * display::HardwarePalette. At 8 bits an entry goes to a slot that already holds its exact colour,
 * else to a free slot from 10 to 245, else to the nearest colour. RealizePalette returns how many
 * slots it set, and the palette's mapping then leads drawing calls to those slots. A palette must
 * be selected into a DC before it can be realized there. The hardware palette is shared by all
 * DCs, so the expected counts rely on a test starting with its free slots unused. At 16 and 24
 * bits realizing changes nothing.
 */
#include "gdi_test.h"

#include <set>
#include <vector>

namespace {

// Has the layout of LOGPALETTE, whose entry array is declared with a single element, but with room
// for 300, so that a pointer to it can be cast for CreatePalette.
struct LogPalette {
  WORD palVersion = 0x300;
  WORD palNumEntries = 0;
  PALETTEENTRY palPalEntry[300];
};

HPALETTE MakePalette(const std::vector<PALETTEENTRY> &entries) {
  // One record serves every call and is overwritten by the next. Tests that build two palettes
  // therefore depend on the first keeping its own entries. The longest list passed in this file
  // has 256 entries, within the 300 available.
  static LogPalette record;
  record.palNumEntries = (WORD)entries.size();
  for (size_t i = 0; i < entries.size(); ++i)
    record.palPalEntry[i] = entries[i];
  return CreatePalette(reinterpret_cast<const LOGPALETTE *>(&record));
}

PALETTEENTRY Entry(uint8_t r, uint8_t g, uint8_t b) {
  return {r, g, b, 0};
}

bool Holds(int slot, const PALETTEENTRY &e) {
  const display::Rgb &c = display::HardwarePalette[slot];
  return c.r == e.peRed && c.g == e.peGreen && c.b == e.peBlue;
}

// The 236 slots between the static colours, ten of which lie at each end of the hardware palette.
bool IsFreeSlot(int slot) {
  return slot >= 10 && slot <= 245;
}

void ExpectStaticsInPlace() {
  for (int i = 0; i < gdi::StaticColorCount; ++i)
    ASSERT_TRUE(Holds(gdi::StaticSlot(i), gdi::StaticColors[i])) << "static " << i;
}

// Entries that are certainly no static colour.
std::vector<PALETTEENTRY> Ramp(int count, uint8_t blue) {
  // Red runs from 1 to 200, then green goes up by one: entry 199 is (200, 3, blue) and entry 200
  // is (1, 4, blue). The colours are all different, so each needs a slot of its own, and two ramps
  // with different blues share none.
  std::vector<PALETTEENTRY> entries;
  for (int i = 0; i < count; ++i)
    entries.push_back(Entry((uint8_t)(i % 200 + 1), (uint8_t)(i / 200 + 3), blue));
  return entries;
}

class Palette8 : public PlatformTest {
protected:
  int Depth() const override { return 8; }
};

TEST_F(Palette8, RealizingKeepsStaticsReusesExactMatchesAndTakesFreeSlots) {
  PALETTEENTRY red = Entry(255, 0, 0), white = Entry(255, 255, 255);
  PALETTEENTRY a = Entry(10, 20, 30), b = Entry(40, 50, 60);
  // Of five entries only a and b need new slots: red and white match statics, and the second a
  // matches the slot the first one got.
  HPALETTE palette = MakePalette({red, a, b, a, white});
  ASSERT_NE(palette, 0);
  MemoryDC m = MakeMemoryDC(2, 2);
  ASSERT_EQ(SelectPalette(m.dc, palette, FALSE), GetStockObject(DEFAULT_PALETTE));
  EXPECT_EQ(RealizePalette(m.dc), 2u) << "two colours needed slots of their own";
  gdi::Palette *p = gdi::GetPalette(palette);
  ASSERT_TRUE(p->realized);
  EXPECT_EQ(p->mapping[0], 249) << "red is the static at 249";
  EXPECT_EQ(p->mapping[4], 255) << "white is the static at 255";
  EXPECT_TRUE(IsFreeSlot(p->mapping[1]));
  EXPECT_TRUE(IsFreeSlot(p->mapping[2]));
  EXPECT_NE(p->mapping[1], p->mapping[2]);
  EXPECT_EQ(p->mapping[3], p->mapping[1]) << "a repeated colour shares its slot";
  EXPECT_TRUE(Holds(p->mapping[1], a));
  EXPECT_TRUE(Holds(p->mapping[2], b));
  ExpectStaticsInPlace();
  EXPECT_EQ(RealizePalette(m.dc), 0u) << "realizing again changes nothing";
}

TEST_F(Palette8, BackgroundPaletteSharesExactColoursAndUsesOnlyFreeSlots) {
  PALETTEENTRY a = Entry(10, 20, 30), b = Entry(40, 50, 60), c = Entry(70, 80, 90);
  // The colour b is in both palettes, as entry 1 of the first and entry 0 of the second, so that
  // the second can share a slot already set.
  HPALETTE first = MakePalette({a, b}), second = MakePalette({b, c});
  MemoryDC one = MakeMemoryDC(1, 1), two = MakeMemoryDC(1, 1);
  SelectPalette(one.dc, first, FALSE);
  ASSERT_EQ(RealizePalette(one.dc), 2u);
  // TRUE selects the palette as a background one, which may share exact colours and fill unused
  // slots but not take slots from the first. Only c needs a new one, hence the count of 1.
  SelectPalette(two.dc, second, TRUE);
  EXPECT_EQ(RealizePalette(two.dc), 1u);
  gdi::Palette *p1 = gdi::GetPalette(first), *p2 = gdi::GetPalette(second);
  EXPECT_TRUE(p1->realized) << "a background palette takes nothing away";
  EXPECT_EQ(p2->mapping[0], p1->mapping[1]);
  EXPECT_TRUE(IsFreeSlot(p2->mapping[1]));
  EXPECT_NE(p2->mapping[1], p1->mapping[0]);
  EXPECT_NE(p2->mapping[1], p1->mapping[1]);
  EXPECT_TRUE(Holds(p1->mapping[0], a));
  EXPECT_TRUE(Holds(p2->mapping[1], c));
}

TEST_F(Palette8, AFullHardwarePaletteFallsBackToTheNearestSlot) {
  std::vector<PALETTEENTRY> entries = Ramp(256, 7);
  HPALETTE palette = MakePalette(entries);
  MemoryDC m = MakeMemoryDC(1, 1);
  SelectPalette(m.dc, palette, FALSE);
  EXPECT_EQ(RealizePalette(m.dc), 236u) << "every free slot, and no more";
  ExpectStaticsInPlace();
  gdi::Palette *p = gdi::GetPalette(palette);
  // Collects the slots of the first 236 entries; the size check below fails if two of them were
  // given the same slot.
  std::set<int> slots;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i < 236) {
      EXPECT_TRUE(Holds(p->mapping[i], entries[i])) << i;
      slots.insert(p->mapping[i]);
    }
  }
  EXPECT_EQ(slots.size(), 236u);
  // The rest go to the nearest slot: each of them, (r, 4, 7), has the entry
  // (r, 3, 7) one step away.
  for (size_t i = 236; i < entries.size(); ++i) {
    // The distance is checked rather than the slot number because there can be a tie. Entry 236 is
    // (37, 4, 7), and both (37, 3, 7) and (36, 4, 7) are in the hardware palette one step away.
    const display::Rgb &c = display::HardwarePalette[p->mapping[i]];
    int dr = c.r - entries[i].peRed, dg = c.g - entries[i].peGreen, db = c.b - entries[i].peBlue;
    EXPECT_EQ(dr * dr + dg * dg + db * db, 1) << i;
  }
}

TEST_F(Palette8, ForegroundPaletteTakesTheSlotsBackFromAnother) {
  // The first ramp fills all 236 free slots. The second has another blue and so finds no exact
  // match, which forces it to take ten slots from the first.
  HPALETTE first = MakePalette(Ramp(236, 7)), second = MakePalette(Ramp(10, 99));
  MemoryDC one = MakeMemoryDC(1, 1), two = MakeMemoryDC(1, 1);
  SelectPalette(one.dc, first, FALSE);
  ASSERT_EQ(RealizePalette(one.dc), 236u);
  SelectPalette(two.dc, second, FALSE);
  EXPECT_EQ(RealizePalette(two.dc), 10u);
  gdi::Palette *p1 = gdi::GetPalette(first), *p2 = gdi::GetPalette(second);
  EXPECT_TRUE(p2->realized);
  // Losing some of its slots makes the whole palette unrealized, and its entries then map to
  // static colours until it is realized again.
  EXPECT_FALSE(p1->realized) << "its slots were given to the foreground palette";
  for (size_t i = 0; i < p2->entries.size(); ++i)
    EXPECT_TRUE(Holds(p2->mapping[i], p2->entries[i])) << i;
  for (size_t i = 0; i < p1->entries.size(); ++i)
    EXPECT_FALSE(IsFreeSlot(p1->mapping[i])) << "an unrealized palette uses statics only";
  // Back in the foreground, the first palette keeps the 226 slots that still
  // hold its colours and sets 10.
  EXPECT_EQ(RealizePalette(one.dc), 10u);
  // Slots changed hands twice by now, and the static colours must not have been touched either
  // time.
  ExpectStaticsInPlace();
}

TEST_F(Palette8, ColoursDrawThroughTheRealizedPalette) {
  PALETTEENTRY a = Entry(10, 20, 30);
  HPALETTE palette = MakePalette({Entry(255, 0, 0), a});
  MemoryDC m = MakeMemoryDC(2, 1);
  SelectPalette(m.dc, palette, FALSE);
  // Before realization only the static colours are there.
  SetPixel(m.dc, 0, 0, PALETTEINDEX(1));
  SetPixel(m.dc, 1, 0, RGB(10, 20, 30));
  // The squared distance from (10, 20, 30) to black is 100 + 400 + 900 = 1400; dark blue (0, 0,
  // 128), for comparison, is 10104 away.
  EXPECT_EQ(RawPixel(m.bitmap, 0, 0), 0u) << "nearest static to (10, 20, 30) is black";
  EXPECT_EQ(RawPixel(m.bitmap, 1, 0), 0u);
  RealizePalette(m.dc);
  // Read after RealizePalette, which is what replaces the static slot in the mapping. The index
  // and the matching RGB value must both lead to this slot.
  uint8_t slot = gdi::GetPalette(palette)->mapping[1];
  SetPixel(m.dc, 0, 0, PALETTEINDEX(1));
  SetPixel(m.dc, 1, 0, RGB(10, 20, 30));
  EXPECT_EQ(RawPixel(m.bitmap, 0, 0), slot);
  EXPECT_EQ(RawPixel(m.bitmap, 1, 0), slot);
  SetPixel(m.dc, 0, 0, PALETTEINDEX(0));
  EXPECT_EQ(RawPixel(m.bitmap, 0, 0), 249u);
  SetPixel(m.dc, 0, 0, PALETTEINDEX(77)); // beyond the palette: its first entry
  EXPECT_EQ(RawPixel(m.bitmap, 0, 0), 249u);
}

TEST_F(Palette8, ResetSystemPaletteFreesEverySlot) {
  HPALETTE palette = MakePalette(Ramp(20, 7));
  MemoryDC m = MakeMemoryDC(1, 1);
  SelectPalette(m.dc, palette, FALSE);
  RealizePalette(m.dc);
  gdi::ResetSystemPalette();
  // The palette object outlives the reset and stays selected in the DC; only its hold on the slots
  // is lost, so it can be realized again without another SelectPalette.
  EXPECT_FALSE(gdi::GetPalette(palette)->realized);
  ExpectStaticsInPlace();
  EXPECT_EQ(RealizePalette(m.dc), 20u) << "the slots were free again";
}

class PaletteTrueColour : public GdiDepthTest {};

TEST_P(PaletteTrueColour, RealizingDoesNothingAndIndicesDrawTheEntryColour) {
  HPALETTE palette = MakePalette({Entry(255, 0, 0), Entry(10, 200, 30)});
  MemoryDC m = MakeMemoryDC(1, 1);
  SelectPalette(m.dc, palette, FALSE);
  display::Rgb before[256];
  // A copy taken before realizing, to compare with afterwards.
  std::copy(std::begin(display::HardwarePalette), std::end(display::HardwarePalette), before);
  EXPECT_EQ(RealizePalette(m.dc), 0u);
  for (int i = 0; i < 256; ++i)
    ASSERT_EQ(display::HardwarePalette[i].r, before[i].r);
  SetPixel(m.dc, 0, 0, PALETTEINDEX(1));
  // With no slots in use, PALETTEINDEX(1) stands for the colour of entry 1 itself, packed for the
  // depth.
  EXPECT_EQ(RawPixel(m.bitmap, 0, 0), gdi::PixelOfRgb(GetParam(), 10, 200, 30));
}

INSTANTIATE_TEST_SUITE_P(TrueColour, PaletteTrueColour, ::testing::Values(16, 24), DepthName);

TEST_F(PlatformTest, SelectPaletteSwapsAndRefusesWhatIsNoPalette) {
  HPALETTE palette = MakePalette({Entry(1, 2, 3)});
  MemoryDC m = MakeMemoryDC(1, 1);
  HPALETTE stock = (HPALETTE)GetStockObject(DEFAULT_PALETTE);
  EXPECT_EQ(SelectPalette(m.dc, palette, FALSE), stock);
  // Neither this refusal nor the next two may change the DC's palette, which the failed deletion
  // and the later swap confirm.
  EXPECT_EQ(SelectPalette(m.dc, (HPALETTE)GetStockObject(WHITE_BRUSH), FALSE), 0);
  EXPECT_EQ(SelectPalette(m.dc, m.bitmap, FALSE), 0);
  EXPECT_EQ(SelectObject(m.dc, palette), 0) << "palettes are selected by SelectPalette only";
  EXPECT_FALSE(DeleteObject(palette)) << "the DC still holds it";
  EXPECT_EQ(SelectPalette(m.dc, stock, FALSE), palette);
  EXPECT_TRUE(DeleteObject(palette));
  EXPECT_EQ(SelectPalette(m.dc, palette, FALSE), 0) << "a deleted palette";
  // Getting the stock palette back shows that the refused selection of the deleted one left it in
  // place.
  EXPECT_EQ(SelectPalette(m.dc, stock, FALSE), stock);
}

TEST_F(PlatformTest, CreatePaletteRefusesNoEntries) {
  // A null record and a record with a count of zero both give the null handle.
  EXPECT_EQ(CreatePalette(nullptr), 0);
  EXPECT_EQ(MakePalette({}), 0);
}

} // namespace
