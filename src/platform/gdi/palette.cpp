// Logical palettes and the hardware palette of an 8-bit display. Realizing a
// palette gives each of its entries a hardware slot: a static colour or a slot
// that already holds the exact colour, else a free slot between the statics.
// A foreground realization may take back every non-static slot, as the
// active window's palette did; a background one only uses free slots. At 16
// and 24 bits colours are exact and realizing does nothing.
#include "gdi/internal.h"
#include "kernel/handles.h"

#include <array>

namespace gdi {

// The static colours of the period's VGA displays, in hardware slot order:
// slots 0-9, then 246-255.
const PALETTEENTRY StaticColors[StaticColorCount] = {
    {0x00, 0x00, 0x00, 0}, {0x80, 0x00, 0x00, 0}, {0x00, 0x80, 0x00, 0}, {0x80, 0x80, 0x00, 0},
    {0x00, 0x00, 0x80, 0}, {0x80, 0x00, 0x80, 0}, {0x00, 0x80, 0x80, 0}, {0xC0, 0xC0, 0xC0, 0},
    {0xC0, 0xDC, 0xC0, 0}, {0xA6, 0xCA, 0xF0, 0}, {0xFF, 0xFB, 0xF0, 0}, {0xA0, 0xA0, 0xA4, 0},
    {0x80, 0x80, 0x80, 0}, {0xFF, 0x00, 0x00, 0}, {0x00, 0xFF, 0x00, 0}, {0xFF, 0xFF, 0x00, 0},
    {0x00, 0x00, 0xFF, 0}, {0xFF, 0x00, 0xFF, 0}, {0x00, 0xFF, 0xFF, 0}, {0xFF, 0xFF, 0xFF, 0},
};

namespace {

constexpr int FirstFreeSlot = 10, LastFreeSlot = 245;
constexpr int MaxPaletteEntries = 1024;

using SlotSet = std::array<bool, 256>;

Palette Default;
SlotSet SlotUsed;               // which hardware slots some palette relies on
HPALETTE ForegroundPalette = 0; // the palette that owns the non-static slots

bool Same(const display::Rgb &c, const PALETTEENTRY &e) {
  return c.r == e.peRed && c.g == e.peGreen && c.b == e.peBlue;
}

// Entries that must have a slot of their own, not one shared by colour.
bool KeepsOwnSlot(const PALETTEENTRY &e) {
  return e.peFlags & (PC_NOCOLLAPSE | PC_RESERVED);
}

int FindExact(const PALETTEENTRY &e, const SlotSet &among) {
  for (int slot = 0; slot < 256; ++slot)
    if (among[slot] && Same(display::HardwarePalette[slot], e))
      return slot;
  return -1;
}

int NearestAmong(const PALETTEENTRY &e, const SlotSet &among) {
  int best = 0, bestDistance = 1 << 30;
  for (int slot = 0; slot < 256; ++slot) {
    if (!among[slot])
      continue;
    const display::Rgb &c = display::HardwarePalette[slot];
    int dr = c.r - e.peRed, dg = c.g - e.peGreen, db = c.b - e.peBlue;
    int d = dr * dr + dg * dg + db * db;
    if (d < bestDistance)
      best = slot, bestDistance = d;
  }
  return best;
}

SlotSet StaticSlots() {
  SlotSet s{};
  for (int i = 0; i < StaticColorCount; ++i)
    s[StaticSlot(i)] = true;
  return s;
}

// A slot for an entry that matched nothing: never-used slots first, then (in
// the foreground) the slots other palettes held.
int TakeSlot(const SlotSet &claimed, bool foreground) {
  for (int slot = FirstFreeSlot; slot <= LastFreeSlot; ++slot)
    if (!claimed[slot] && !SlotUsed[slot])
      return slot;
  if (foreground)
    for (int slot = FirstFreeSlot; slot <= LastFreeSlot; ++slot)
      if (!claimed[slot])
        return slot;
  return -1;
}

// Maps every entry and returns how many hardware slots it had to set.
UINT MapEntries(Palette &p, bool foreground) {
  SlotSet claimed = StaticSlots(); // the slots this palette may share by colour
  // Any slot's present colour may be kept, even one no palette relies on now:
  // it is on the screen already, so sharing it changes nothing there.
  SlotSet reusable;
  reusable.fill(true);
  std::vector<bool> pending(p.entries.size(), false);
  p.mapping.assign(p.entries.size(), 0);
  // First the exact matches, so that no slot an entry can keep is given away.
  for (size_t i = 0; i < p.entries.size(); ++i) {
    const PALETTEENTRY &e = p.entries[i];
    if (e.peFlags & PC_EXPLICIT) {
      p.mapping[i] = e.peRed; // the low byte of the hardware index
      continue;
    }
    int slot = KeepsOwnSlot(e) ? -1 : FindExact(e, claimed);
    if (slot < 0 && !KeepsOwnSlot(e))
      slot = FindExact(e, reusable);
    if (slot < 0) {
      pending[i] = true;
      continue;
    }
    p.mapping[i] = (uint8_t)slot;
    claimed[slot] = true;
  }
  UINT set = 0;
  for (size_t i = 0; i < p.entries.size(); ++i) {
    if (!pending[i])
      continue;
    const PALETTEENTRY &e = p.entries[i];
    int slot = KeepsOwnSlot(e) ? -1 : FindExact(e, claimed);
    if (slot < 0 && (slot = TakeSlot(claimed, foreground)) >= 0) {
      display::HardwarePalette[slot] = {e.peRed, e.peGreen, e.peBlue};
      ++set;
    }
    if (slot < 0)
      slot = NearestAmong(e, claimed); // the hardware palette is full
    p.mapping[i] = (uint8_t)slot;
    claimed[slot] = true;
  }
  if (foreground)
    SlotUsed = claimed;
  else
    for (int slot = 0; slot < 256; ++slot)
      SlotUsed[slot] = SlotUsed[slot] || claimed[slot];
  p.realized = true;
  p.nearest.Clear();
  return set;
}

// Back to the nearest static colours: the hardware palette no longer holds
// the palette's own slots.
void UnrealizePalette(Palette &palette) {
  palette.realized = false;
  palette.nearest.Clear();
  palette.mapping.resize(palette.entries.size());
  for (size_t i = 0; i < palette.entries.size(); ++i) {
    const PALETTEENTRY &e = palette.entries[i];
    palette.mapping[i] = NearestStaticSlot(e.peRed, e.peGreen, e.peBlue);
  }
}

void UnrealizeOthers(Palette &keep) {
  for (uint16_t h : kernel::HandlesOf(kernel::HandleKind::Palette)) {
    Palette *p = GetPalette(h);
    if (p != &keep && p->realized)
      UnrealizePalette(*p);
  }
}

} // namespace

Palette &DefaultPalette() {
  return Default;
}

void ForgetPalette(HPALETTE palette) {
  if (ForegroundPalette == palette)
    ForegroundPalette = 0;
}

void ResetSystemPalette() {
  for (display::Rgb &c : display::HardwarePalette)
    c = {0, 0, 0};
  Default = Palette{};
  for (int i = 0; i < StaticColorCount; ++i) {
    const PALETTEENTRY &e = StaticColors[i];
    display::HardwarePalette[StaticSlot(i)] = {e.peRed, e.peGreen, e.peBlue};
    Default.entries.push_back(e);
    Default.mapping.push_back(StaticSlot(i));
  }
  Default.realized = true;
  SlotUsed = StaticSlots();
  ForegroundPalette = 0;
  kernel::ForEachHandle(kernel::HandleKind::Palette, [](uint16_t, void *object) {
    UnrealizePalette(*static_cast<Palette *>(object));
  });
}

} // namespace gdi

using namespace gdi;

HPALETTE CreatePalette(const LOGPALETTE *logical) {
  if (!logical || logical->palNumEntries == 0 || logical->palNumEntries > MaxPaletteEntries)
    return 0;
  Palette *p = new Palette;
  p->entries.assign(logical->palPalEntry, logical->palPalEntry + logical->palNumEntries);
  UnrealizePalette(*p);
  HPALETTE handle = kernel::AllocHandle(kernel::HandleKind::Palette, p);
  if (!handle)
    delete p;
  return handle;
}

HPALETTE CreateHalftonePalette(HDC dc) {
  if (dc && !gdi::GetDC(dc))
    return 0;
  struct {
    WORD version = 0x300, count = HalftoneLevels * HalftoneLevels * HalftoneLevels;
    PALETTEENTRY entries[HalftoneLevels * HalftoneLevels * HalftoneLevels];
  } cube;
  for (int i = 0; i < cube.count; ++i)
    cube.entries[i] = {(BYTE)(i / 36 * 51), (BYTE)(i / 6 % 6 * 51), (BYTE)(i % 6 * 51), 0};
  HPALETTE palette = CreatePalette(reinterpret_cast<const LOGPALETTE *>(&cube));
  if (Palette *p = GetPalette(palette))
    p->halftone = true;
  return palette;
}

HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL forceBackground) {
  DC *d = gdi::GetDC(dc);
  if (!d || !GetPalette(palette))
    return 0;
  HPALETTE previous = d->palette;
  d->palette = palette;
  d->paletteBackground = forceBackground;
  return previous;
}

UINT RealizePalette(HDC dc) {
  DC *d = gdi::GetDC(dc);
  if (!d || ScreenDepth() != 8)
    return 0;
  HPALETTE handle = d->palette;
  Palette *p = GetPalette(handle);
  if (!p || p == &DefaultPalette())
    return 0; // the static colours are always in place
  bool foreground = !d->paletteBackground;
  if (p->realized && (!foreground || ForegroundPalette == handle))
    return 0;
  UINT set = MapEntries(*p, foreground);
  if (foreground) {
    ForegroundPalette = handle;
    UnrealizeOthers(*p);
  }
  return set;
}
