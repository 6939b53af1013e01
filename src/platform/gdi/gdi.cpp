// GDI's life: the display depth it was started with, and a reset that frees
// every object so the next run starts from the stock objects alone.
#include "gdi/internal.h"

namespace gdi {

namespace {

int Depth = 24;

bool IsSupportedDepth(int depth) {
  return depth == 8 || depth == 16 || depth == 24;
}

} // namespace

void StartGdi(int depth) {
  Depth = IsSupportedDepth(depth) ? depth : 24;
  ResetGdi();
}

void ResetGdi() {
  // DCs first: while they live they keep their objects from being deleted.
  FreeAllDCs();
  FreeAllObjects();
  ResetFonts();
  ResetSystemPalette();
  ResetDibCache();
  ForgetFontChoices();
  StartStockObjects(Depth);
}

int ScreenDepth() {
  return Depth;
}

} // namespace gdi
