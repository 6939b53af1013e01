// COMMDLG's interface for the other sub-layers and the tests: the ids of the
// Open dialog's controls, those of the period's own template.
#pragma once

namespace commdlg {

enum OpenControl : int {
  FileNameBox = 1152,
  FileList = 1120,
  PathLabel = 1088,
  DirectoryList = 1121,
  TypeBox = 1136,
  DriveBox = 1137,
};

} // namespace commdlg
