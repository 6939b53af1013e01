// The benchmark's inputs, made afresh at every run and the same every time:
// photographic-like pictures (gradients, soft waves and noise) encoded by
// independent encoders (cjpeg, netpbm), a plasma fractal of ImageMagick's
// as a 256-colour GIF, and a folder of 1251 entries.
#pragma once

#include <string>
#include <vector>

namespace bench {

struct Size {
  int width, height;
  std::string tag; // "4000x3000"
};
extern const Size BigPicture;
extern const Size HdPicture;
extern const Size HugePicture;

// The files of one picture size, in the pictures folder.
struct PictureFiles {
  Size size;
  std::string jpeg, progressiveJpeg, pcx, gif, interlacedGif, bmp8, bmp24;
  // The photograph as pnmtopng and cwebp (lossy, quality 80) write it.
  std::string png, webp;
  // The 8-bit picture run-length coded (RLE8), by ImageMagick: the large
  // size only.
  std::string rleBmp;
  // A photograph-like picture of 256 colours, made and encoded by
  // ImageMagick: the large size only.
  std::string photoGif;
};

// The work tree: windows/ (the Windows directory), and drive c: holding
// pics/ (the pictures and 16 x 16 ones for measuring tool start-up) and
// list/ (1250 names, which with ".." make 1251 entries); list10k/ and
// list100k/, camera folders of 10,000 and 100,000 entries.
struct Inputs {
  std::string root;       // host path of the work tree
  std::string windowsDir; // host path
  std::string driveC;     // host path of drive c:
  std::string pics;       // host path of c:\pics
  PictureFiles big, hd, tiny;
  // A 48-megapixel (8000 x 6000) baseline JPEG of the same kind, for the
  // memory of a fitted view.
  std::string hugeJpeg;
  // Small files in c:\pics whose headers claim 32767 x 32767 pixels; a
  // 1.5 KB baseline JPEG claiming 18000 x 18000, and a 5.9 KB progressive
  // one of 490 empty scans claiming 23000 x 23000 (cjpeg's files, edited).
  std::string claimGif, claimPcx, claimJpeg, emptyScansJpeg;
  // c:\small: SmallGifs GIFs of 64 x 64 (pieces of the 8-bit picture, by
  // netpbm), shown in turn.
  std::string small;
  std::vector<std::string> smallGifs;
};

constexpr int SmallGifs = 1000;
constexpr int JpegClaimedSide = 18000, EmptyScansClaimedSide = 23000, EmptyScans = 490;

constexpr int ClaimedSide = 32767;

constexpr int ListNames = 1250;

// False, with the reason on standard error, when an encoder is missing or fails.
bool MakeInputs(Inputs *inputs);
// The names of a work tree that MakeInputs made before (and was kept).
void NameInputs(const std::string &root, Inputs *inputs);
void RemoveInputs(const Inputs &inputs);

} // namespace bench
