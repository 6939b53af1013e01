#include "inputs.h"

#include "harness.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bench {

const Size BigPicture = {4000, 3000, "4000x3000"};
const Size HdPicture = {1920, 1080, "1920x1080"};
const Size HugePicture = {8000, 6000, "8000x6000"};

namespace {

const Size TinyPicture = {16, 16, "16x16"};

// A fixed-seed generator: the pictures are the same at every run.
struct Noise {
  uint32_t state = 2463534242u;
  uint32_t Next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }
  // Roughly bell-shaped, within +-amplitude.
  int Around(int amplitude) {
    uint32_t r = Next();
    int a = (int)(r & 0xFFFF) % (amplitude + 1), b = (int)(r >> 16) % (amplitude + 1);
    return a + b - amplitude;
  }
};

uint8_t Clamp(int v) {
  return (uint8_t)std::clamp(v, 0, 255);
}

// Gradients and slow waves, as light falls across a scene, with grain on
// top: an encoder finds detail everywhere, as in a photograph, and no flat
// runs that would flatter a decoder.
std::vector<uint8_t> Photo(const Size &size, Noise &noise) {
  const int w = size.width, h = size.height;
  std::vector<double> waveX(w), waveY(h), waveXY(w + h);
  for (int x = 0; x < w; ++x)
    waveX[x] = 30 * std::cos(2 * M_PI * x / (0.23 * w));
  for (int y = 0; y < h; ++y)
    waveY[y] = 30 * std::sin(2 * M_PI * y / (0.67 * h));
  for (int s = 0; s < w + h; ++s)
    waveXY[s] = 25 * std::sin(2 * M_PI * s / (0.37 * w));
  std::vector<uint8_t> rgb((size_t)w * h * 3);
  uint8_t *out = rgb.data();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double fx = (double)x / w, fy = (double)y / h;
      *out++ = Clamp((int)(40 + 170 * fx + waveY[y]) + noise.Around(8));
      *out++ = Clamp((int)(30 + 180 * fy + waveXY[x + y]) + noise.Around(8));
      *out++ = Clamp((int)(200 - 150 * fx * fy + waveX[x]) + noise.Around(8));
    }
  return rgb;
}

// The photo cut to 256 colours (3 bits red and green, 2 bits blue) after
// more grain, which dithers it as a palette picture of a photograph is.
std::vector<uint8_t> Indexed(const std::vector<uint8_t> &photo, Noise &noise) {
  std::vector<uint8_t> rgb(photo.size());
  for (size_t i = 0; i < photo.size(); i += 3) {
    int r = Clamp(photo[i] + noise.Around(16)) >> 5;
    int g = Clamp(photo[i + 1] + noise.Around(16)) >> 5;
    int b = Clamp(photo[i + 2] + noise.Around(32)) >> 6;
    rgb[i] = (uint8_t)(r * 255 / 7);
    rgb[i + 1] = (uint8_t)(g * 255 / 7);
    rgb[i + 2] = (uint8_t)(b * 255 / 3);
  }
  return rgb;
}

bool WritePpm(const std::string &path, const Size &size, const std::vector<uint8_t> &rgb) {
  FILE *file = fopen(path.c_str(), "wb");
  if (!file)
    return false;
  fprintf(file, "P6\n%d %d\n255\n", size.width, size.height);
  bool ok = fwrite(rgb.data(), 1, rgb.size(), file) == rgb.size();
  return fclose(file) == 0 && ok;
}

std::string Quote(const std::string &text) {
  return "'" + text + "'";
}

bool Encode(const std::string &command) {
  if (Shell(command + " 2>/dev/null"))
    return true;
  fprintf(stderr, "bench: could not make an input: %s\n", command.c_str());
  return false;
}

void NamePictures(const Size &size, PictureFiles *files) {
  files->size = size;
  files->jpeg = size.tag + ".jpg";
  files->progressiveJpeg = size.tag + "-progressive.jpg";
  files->pcx = size.tag + ".pcx";
  files->gif = size.tag + ".gif";
  files->interlacedGif = size.tag + "-interlaced.gif";
  files->bmp8 = size.tag + "-8.bmp";
  files->bmp24 = size.tag + "-24.bmp";
  files->photoGif = size.tag == BigPicture.tag ? size.tag + "-photo.gif" : "";
  files->png = size.tag + ".png";
  files->webp = size.tag + ".webp";
  files->rleBmp = size.tag == BigPicture.tag ? size.tag + "-rle8.bmp" : "";
}

std::string SmallGifName(int i) {
  char name[32];
  snprintf(name, sizeof name, "small%04d.gif", i);
  return name;
}

// Pieces of 64 x 64 of the 8-bit picture, 50 of them, each in 20 files.
bool MakeSmallGifs(const std::string &indexedPpm, const std::string &folder) {
  if (mkdir(folder.c_str(), 0755) != 0)
    return false;
  for (int i = 0; i < 50; ++i) {
    std::string piece = folder + "/" + SmallGifName(i);
    if (!Encode("pamcut -left " + std::to_string(i * 64) + " -top " + std::to_string(i * 41) +
                " -width 64 -height 64 " + Quote(indexedPpm) + " | pamtogif > " + Quote(piece)))
      return false;
  }
  for (int i = 50; i < SmallGifs; ++i)
    if (!Shell("cp " + Quote(folder + "/" + SmallGifName(i % 50)) + " " +
               Quote(folder + "/" + SmallGifName(i))))
      return false;
  return true;
}

// Every file of one size, from the same two source pictures.
bool MakePictures(const std::string &pics, const Size &size, Noise &noise, PictureFiles *files) {
  NamePictures(size, files);
  std::string stem = pics + "/" + size.tag;
  std::vector<uint8_t> photo = Photo(size, noise);
  std::string photoPpm = stem + "-photo.ppm", indexedPpm = stem + "-indexed.ppm";
  if (!WritePpm(photoPpm, size, photo) || !WritePpm(indexedPpm, size, Indexed(photo, noise)))
    return false;
  auto in = [&](const std::string &name) { return Quote(pics + "/" + name); };
  bool ok = Encode("cjpeg -quality 85 -outfile " + in(files->jpeg) + " " + Quote(photoPpm)) &&
            Encode("cjpeg -quality 85 -progressive -outfile " + in(files->progressiveJpeg) + " " +
                   Quote(photoPpm)) &&
            Encode("ppmtobmp -bpp=24 " + Quote(photoPpm) + " > " + in(files->bmp24)) &&
            Encode("ppmtobmp -bpp=8 " + Quote(indexedPpm) + " > " + in(files->bmp8)) &&
            Encode("ppmtopcx -8bit " + Quote(indexedPpm) + " > " + in(files->pcx)) &&
            Encode("pamtogif " + Quote(indexedPpm) + " > " + in(files->gif)) &&
            Encode("pamtogif -interlace " + Quote(indexedPpm) + " > " + in(files->interlacedGif)) &&
            Encode("pnmtopng " + Quote(photoPpm) + " > " + in(files->png)) &&
            Encode("cwebp -quiet -q 80 " + Quote(photoPpm) + " -o " + in(files->webp));
  // ImageMagick's plasma fractal (a fixed seed: the same picture every
  // time), cut to its own 256 colours and dithered by ImageMagick: the
  // grain of a photograph, whose short strings cost a GIF decoder most.
  if (ok && !files->rleBmp.empty())
    ok = Encode(ImageMagick() + " " + Quote(indexedPpm) +
                " -type Palette -compress RLE BMP3:" + in(files->rleBmp)) &&
         MakeSmallGifs(indexedPpm, pics.substr(0, pics.rfind('/')) + "/small");
  if (ok && !files->photoGif.empty())
    ok = Encode(ImageMagick() + " -seed 42 -size " + std::to_string(size.width) + "x" +
                std::to_string(size.height) + " plasma:fractal -colors 256 " + in(files->photoGif));
  unlink(photoPpm.c_str());
  unlink(indexedPpm.c_str());
  return ok;
}

// The first bytes of each kind the browser tells apart, so that
// identification by content finds every kind.
const char *const Extensions[] = {".gif", ".jpg", ".pcx", ".bmp", ".exe", ".ico",
                                  ".txt", ".doc", ".GIF", ".JPG", ".c",   ""};
const char *const Starts[] = {
    "GIF89a", "\xFF\xD8\xFF\xE0", "\x0A\x05\x01\x08", "BM",      "MZ",  "\x00\x00\x01\x00", "text",
    "doc",    "GIF87a",           "\xFF\xD8\xFF\xE1", "/* c */", "data"};
const size_t StartLengths[] = {6, 4, 4, 2, 2, 4, 4, 3, 6, 4, 7, 4};
const char *const Words[] = {"holiday",
                             "img",
                             "Scan",
                             "report",
                             "beach",
                             "DSC",
                             "family",
                             "notes",
                             "x",
                             "Garden",
                             "cat",
                             "invoice_2021",
                             "a-very-long-name-of-a-file-kept-for-years"};

// Entry number i of a listed folder: a folder, or a file of the kind's
// first bytes and size bytes; its date one of ten years' and its time one
// of the day's, many of them shared.
bool MakeListedEntry(const std::string &path, int i, bool folder, size_t kind, size_t size) {
  if (folder) {
    if (mkdir(path.c_str(), 0755) != 0)
      return false;
  } else {
    std::vector<char> bytes(size, 'q');
    std::copy(Starts[kind], Starts[kind] + std::min(StartLengths[kind], size), bytes.begin());
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0)
      return false;
    bool ok = write(fd, bytes.data(), size) == (ssize_t)size;
    close(fd);
    if (!ok)
      return false;
  }
  timespec times[2];
  times[0].tv_sec = times[1].tv_sec = 1262304000 + (time_t)(i * 2654435761u % 315360000u);
  times[0].tv_nsec = times[1].tv_nsec = 0;
  return utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

bool MakeListFolder(const std::string &list) {
  if (mkdir(list.c_str(), 0755) != 0)
    return false;
  for (int i = 0; i < ListNames; ++i) {
    char name[128];
    const char *word = Words[(i * 7) % (sizeof Words / sizeof *Words)];
    size_t kind = (size_t)(i * 5 + i / 12) % (sizeof Extensions / sizeof *Extensions);
    bool folder = i % 31 == 0;
    if (folder)
      snprintf(name, sizeof name, "%s-folder%03d", word, i / 31);
    else
      snprintf(name, sizeof name, "%s%04d%s", word, (i * 389) % 10000, Extensions[kind]);
    if (!MakeListedEntry(list + "/" + name, i, folder, kind, 8 + (size_t)(i * 977) % 4000))
      return false;
  }
  return true;
}

// A phone's camera folder of entries entries (".." included): one name
// pattern with a running number, the kinds of the list folder's files in
// turn, a folder now and then.
bool MakeLargeFolder(const std::string &folder, int entries) {
  if (mkdir(folder.c_str(), 0755) != 0)
    return false;
  for (int i = 0; i + 1 < entries; ++i) {
    char name[128];
    size_t kind = (size_t)i % (sizeof Extensions / sizeof *Extensions);
    bool album = i % 97 == 0;
    if (album)
      snprintf(name, sizeof name, "Album %06d", i);
    else
      snprintf(name, sizeof name, "IMG_20240612_%06d%s", i, Extensions[kind]);
    if (!MakeListedEntry(folder + "/" + name, i, album, kind, 8 + (size_t)(i * 977) % 500))
      return false;
  }
  return true;
}

bool WriteBytes(const std::string &path, const std::vector<uint8_t> &bytes) {
  FILE *out = fopen(path.c_str(), "wb");
  if (!out)
    return false;
  bool ok = fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  return fclose(out) == 0 && ok;
}

// The photograph at 48 megapixels, as a baseline JPEG.
bool MakeHugeJpeg(const Inputs &inputs, Noise &noise) {
  std::string ppm = inputs.pics + "/huge.ppm";
  bool ok = WritePpm(ppm, HugePicture, Photo(HugePicture, noise)) &&
            Encode("cjpeg -quality 85 -outfile " + Quote(inputs.pics + "/" + inputs.hugeJpeg) +
                   " " + Quote(ppm));
  unlink(ppm.c_str());
  return ok;
}

// No encoder writes a header that lies, so these are built byte by byte:
// a GIF of 35 bytes and a PCX of 136, each claiming 32767 x 32767 pixels
// and holding a few.
// The header's height and width of cjpeg's file of a 16 x 16 picture.
bool ClaimJpegSize(std::string &jpeg, int side) {
  for (size_t at = 2; at + 9 <= jpeg.size() && uint8_t(jpeg[at]) == 0xFF;) {
    uint8_t marker = uint8_t(jpeg[at + 1]);
    if (marker == 0xC0 || marker == 0xC2) {
      jpeg[at + 5] = jpeg[at + 7] = char(side >> 8);
      jpeg[at + 6] = jpeg[at + 8] = char(side & 0xFF);
      return true;
    }
    at += 2 + (size_t(uint8_t(jpeg[at + 2])) << 8 | uint8_t(jpeg[at + 3]));
  }
  return false;
}

bool ReadText(const std::string &path, std::string *text) {
  FILE *in = fopen(path.c_str(), "rb");
  if (!in)
    return false;
  char buffer[65536];
  size_t got = fread(buffer, 1, sizeof buffer, in);
  fclose(in);
  text->assign(buffer, got);
  return got > 0;
}

// cjpeg's baseline and progressive files of a small grey picture, their
// headers made to claim huge pictures; the progressive one gets hundreds
// of copies of its first scan's header, with no data after them.
bool MakeJpegClaims(const Inputs &inputs) {
  std::string grey = inputs.pics + "/claim.pgm", baseline, progressive;
  bool ok = Encode(ImageMagick() + " -size 16x16 gradient:red-blue " +
                   Quote(inputs.pics + "/claim.ppm")) &&
            Encode(ImageMagick() + " -size 16x16 gradient: " + Quote(grey)) &&
            Encode("cjpeg " + Quote(inputs.pics + "/claim.ppm") + " > " +
                   Quote(inputs.pics + "/claim-base.jpg")) &&
            Encode("cjpeg -grayscale -progressive " + Quote(grey) + " > " +
                   Quote(inputs.pics + "/claim-progressive.jpg")) &&
            ReadText(inputs.pics + "/claim-base.jpg", &baseline) &&
            ReadText(inputs.pics + "/claim-progressive.jpg", &progressive) &&
            ClaimJpegSize(baseline, JpegClaimedSide) &&
            ClaimJpegSize(progressive, EmptyScansClaimedSide);
  for (const char *name : {"claim.ppm", "claim.pgm", "claim-base.jpg", "claim-progressive.jpg"})
    unlink((inputs.pics + "/" + name).c_str());
  size_t scan = progressive.find("\xFF\xDA");
  if (!ok || scan == std::string::npos || progressive.size() < scan + 4)
    return false;
  size_t length =
      2 + (size_t(uint8_t(progressive[scan + 2])) << 8 | uint8_t(progressive[scan + 3]));
  std::string header = progressive.substr(scan, length);
  progressive.resize(progressive.size() - 2);
  for (int i = 0; i < EmptyScans; ++i)
    progressive += header;
  progressive += "\xFF\xD9";
  return WriteBytes(inputs.pics + "/" + inputs.claimJpeg,
                    std::vector<uint8_t>(baseline.begin(), baseline.end())) &&
         WriteBytes(inputs.pics + "/" + inputs.emptyScansJpeg,
                    std::vector<uint8_t>(progressive.begin(), progressive.end()));
}

bool MakeClaims(const Inputs &inputs) {
  const uint8_t lo = ClaimedSide & 0xFF, hi = ClaimedSide >> 8;
  const std::vector<uint8_t> gif = {
      'G',  'I', 'F',  '8',  '9', 'a', lo, hi, lo, hi, 0x80, 0, 0, // screen, 2 colours
      0,    0,   0,    255,  255, 255,                             // colour map
      0x2C, 0,   0,    0,    0,   lo,  hi, lo, hi, 0,              // image descriptor
      2,    2,   0x4C, 0x01, 0,                                    // LZW data
      0x3B};                                                       // trailer
  std::vector<uint8_t> pcx(128, 0);
  pcx[0] = 0x0A, pcx[1] = 5, pcx[2] = 1, pcx[3] = 8; // maker, version, RLE, 8 bits
  pcx[8] = pcx[10] = lo - 1, pcx[9] = pcx[11] = hi;  // Xmax, Ymax
  pcx[65] = 1, pcx[66] = lo, pcx[67] = hi;           // one plane of 32767 bytes a line
  for (int i = 0; i < 4; ++i)
    pcx.insert(pcx.end(), {0xC1, 0x05}); // runs of one pixel
  return gif.size() == 35 && pcx.size() == 136 &&
         WriteBytes(inputs.pics + "/" + inputs.claimGif, gif) &&
         WriteBytes(inputs.pics + "/" + inputs.claimPcx, pcx);
}

} // namespace

void NameInputs(const std::string &root, Inputs *inputs) {
  inputs->root = root;
  inputs->windowsDir = root + "/windows";
  inputs->driveC = root + "/c";
  inputs->pics = inputs->driveC + "/pics";
  NamePictures(BigPicture, &inputs->big);
  NamePictures(HdPicture, &inputs->hd);
  NamePictures(TinyPicture, &inputs->tiny);
  inputs->hugeJpeg = HugePicture.tag + ".jpg";
  inputs->claimGif = "claim.gif";
  inputs->claimPcx = "claim.pcx";
  inputs->claimJpeg = "claim.jpg";
  inputs->emptyScansJpeg = "empty-scans.jpg";
  inputs->small = inputs->driveC + "/small";
  inputs->smallGifs.clear();
  for (int i = 0; i < SmallGifs; ++i)
    inputs->smallGifs.push_back(SmallGifName(i));
}

bool MakeInputs(Inputs *inputs) {
  char pattern[] = "/tmp/quilvo-bench-XXXXXX";
  if (!mkdtemp(pattern))
    return false;
  NameInputs(pattern, inputs);
  for (const std::string &dir : {inputs->windowsDir, inputs->driveC, inputs->pics})
    if (mkdir(dir.c_str(), 0755) != 0)
      return false;
  FILE *ini = fopen((inputs->windowsDir + "/system.ini").c_str(), "w");
  if (!ini)
    return false;
  fprintf(ini, "[display]\ndepth=24\nbackend=headless\n[drives]\nc=%s\n", inputs->driveC.c_str());
  fclose(ini);
  for (const char *tool :
       {"cjpeg", "ppmtobmp", "ppmtopcx", "pamtogif", "convert", "pnmtopng", "cwebp"})
    if (!HaveProgram(tool)) {
      fprintf(stderr, "bench: %s is needed to make the inputs (scripts/setup installs it)\n", tool);
      return false;
    }
  Noise noise;
  return MakePictures(inputs->pics, BigPicture, noise, &inputs->big) &&
         MakePictures(inputs->pics, HdPicture, noise, &inputs->hd) &&
         MakePictures(inputs->pics, TinyPicture, noise, &inputs->tiny) && MakeClaims(*inputs) &&
         MakeHugeJpeg(*inputs, noise) && MakeJpegClaims(*inputs) &&
         MakeListFolder(inputs->driveC + "/list") &&
         MakeLargeFolder(inputs->driveC + "/list10k", 10000) &&
         MakeLargeFolder(inputs->driveC + "/list100k", 100000);
}

void RemoveInputs(const Inputs &inputs) {
  if (inputs.root.rfind("/tmp/quilvo-bench-", 0) == 0)
    Shell("rm -rf " + Quote(inputs.root));
}

} // namespace bench
