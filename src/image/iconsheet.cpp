// The icons of a program or icon file, drawn into the view pane in a grid of
// 40-pixel cells, left to right and then downwards. Nothing is kept: every
// repaint extracts the icons anew and releases each right after drawing it.
#include "browser/browser.h"
#include "image/image.h"
#include "shell/shell.h"

namespace {

constexpr int32_t CellSize = 40;
// Icon numbers are 16-bit; a cell row below this no longer fits the
// platform's 16-bit coordinates, and would lie far below any pane anyway.
constexpr UINT LastIconIndex = 0xFFFE;
constexpr int32_t LowestCellTop = 32767 - CellSize;

} // namespace

// The file is the one shown, not the one SelectedPath names since.
void DrawIconSheet() {
  char path[_MAX_PATH];
  if (!ShownFilePath(path))
    return;
  int32_t x = 0, y = 0;
  for (UINT index = 0; index <= LastIconIndex && y <= LowestCellTop; ++index) {
    // 0: no icon with that number; 1: not a file that holds icons.
    HICON icon = ExtractIcon(AppInstance, path, index);
    if (icon == 0 || icon == 1)
      return;
    DrawIcon(ViewDC, x, y, icon);
    DestroyIcon(icon);
    x += CellSize;
    if (x + CellSize > ViewClient.right) {
      x = 0;
      y += CellSize;
    }
  }
}
