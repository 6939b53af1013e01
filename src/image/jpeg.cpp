// JPEG pictures through libjpeg, decoded into the ImageBuffer in the
// display's own format: colour-map indices on 8-bit displays, 5-5-5 words on
// 16-bit ones, blue-green-red bytes on 24-bit ones. JpegStart prepares the
// decode and each step stores and draws one band of 16 rows; the scans of a
// multi-scan file are read by steps of their own before the first band.
//
// The library reports a fatal error by calling JpegErrorExit, which
// longjmps back to the setjmp at the top of the operation that called the
// library (JpegStart, JpegStep or JpegFinish). Those operations are thin
// frames that hold nothing but the setjmp; the work below them is done in
// C-style functions with plain locals only, so the longjmp skips no
// destructor. After it the decode is released as JpegAbort releases one and
// the shell recovers (rescan, sort, select, lay out, title, redraw) without
// showing the failing file again; the operation then returns normally, so
// whatever message loop was running goes on.
#include "image/jpeg.h"

#include "browser/browser.h"
#include "image/image.h"
#include "settings/settings.h"
#include "shell/shell.h"

#include <algorithm>
#include <cstring>

#include <jerror.h>

jpeg_decompress_struct JpegDecoder;
JpegErrorManagerType JpegErrorManager;
FILE *JpegFile;
JSAMPARRAY JpegRowBuffer;
int16_t JpegActive;

JpegSourceType JpegSource;
int16_t JpegLoading;

namespace {

[[noreturn]] void JpegErrorExit(j_common_ptr decoder);
void BuildColormapPalette();
void BuildGreyPalette();

// Our own message, numbered after the library's last one.
constexpr int TooManyScansMessage = 1000;
const char *const JpegAddonMessages[] = {"Too many scans in JPEG file (more than %d)"};

// The work of reading scans, in the pixels of the tick's budget: a block
// of a scan counts 8 pixels (a scan decodes its share of the block's
// coefficients, and an ordinary file has some ten scans), and a byte read
// from the file 16, so a tick reads at most 64 KB. Reading the scans of a
// 4000 x 3000 picture then takes some 25 ticks of about the length of a
// tick of rows.
constexpr uint32_t PixelsPerScanBlock = 8;
constexpr uint32_t PixelsPerByteRead = 16;

// A fitted view decodes at the largest of these reductions that still
// covers the pane.
constexpr unsigned JpegScales[] = {8, 4, 2};
constexpr unsigned App1Marker = JPEG_APP0 + 1;
// One row of a picture that is turned or mirrored, in the display's form,
// before it is stored where the upright picture has it.
uint8_t OrientedRow[MaxPictureSide * 3];

// Ends a decode whose file holds more scans than any real picture needs.
void LimitScans() {
  if (JpegDecoder.input_scan_number > JpegMaxScans)
    ERREXIT1(&JpegDecoder, TooManyScansMessage, JpegMaxScans);
}

void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

// The end of the file: an end-of-image marker, as the stdio source gives
// one, so a truncated file decodes to its end.
boolean GiveEndOfImage(j_decompress_ptr decoder) {
  static const JOCTET EndOfImage[2] = {0xFF, JPEG_EOI};
  WARNMS(decoder, JWRN_JPEG_EOF);
  JpegSource.pub.next_input_byte = EndOfImage;
  JpegSource.pub.bytes_in_buffer = sizeof EndOfImage;
  return TRUE;
}

// The next chunk of the file in place of the last, as a source that never
// suspends reads it; while scans are read, a suspension instead: the bytes
// from where the library will take up again must stay (TopUpSource).
boolean FillInputBuffer(j_decompress_ptr decoder) {
  if (JpegSource.paced && !JpegSource.ended)
    return FALSE;
  if (!JpegSource.ended) {
    size_t got = fread(JpegSource.buffer, 1, JpegSourceChunk, JpegFile);
    if (got > 0) {
      JpegSource.pub.next_input_byte = JpegSource.buffer;
      JpegSource.pub.bytes_in_buffer = got;
      return TRUE;
    }
    JpegSource.ended = true;
  }
  return GiveEndOfImage(decoder);
}

// Markers the library passes over (comments, application data) are passed
// over in the file itself.
void SkipInputData(j_decompress_ptr, long count) {
  if (count <= 0)
    return;
  jpeg_source_mgr &pub = JpegSource.pub;
  if ((size_t)count <= pub.bytes_in_buffer) {
    pub.next_input_byte += count;
    pub.bytes_in_buffer -= (size_t)count;
    return;
  }
  long beyond = count - (long)pub.bytes_in_buffer;
  pub.next_input_byte += pub.bytes_in_buffer;
  pub.bytes_in_buffer = 0;
  if (fseek(JpegFile, beyond, SEEK_CUR) != 0)
    JpegSource.ended = true;
}

// After a suspension: what the library has not taken yet moves to the
// buffer's start and the next chunk of the file follows it. The bytes
// read, or 0 at the end of the file (the library then gets its
// end-of-image marker). A buffer that is full without the library taking
// anything can hold no valid marker or block: it is taken as the end.
size_t TopUpSource() {
  jpeg_source_mgr &pub = JpegSource.pub;
  size_t kept = pub.bytes_in_buffer;
  memmove(JpegSource.buffer, pub.next_input_byte, kept);
  pub.next_input_byte = JpegSource.buffer;
  size_t room = std::min(JpegSourceBuffer - kept, JpegSourceChunk);
  size_t got =
      room > 0 && !JpegSource.ended ? fread(JpegSource.buffer + kept, 1, room, JpegFile) : 0;
  if (got == 0)
    JpegSource.ended = true;
  pub.bytes_in_buffer = kept + got;
  return got;
}

void UseSource() {
  JpegSource.pub.init_source = InitSource;
  JpegSource.pub.fill_input_buffer = FillInputBuffer;
  JpegSource.pub.skip_input_data = SkipInputData;
  JpegSource.pub.resync_to_restart = jpeg_resync_to_restart;
  JpegSource.pub.term_source = TermSource;
  JpegSource.pub.next_input_byte = nullptr;
  JpegSource.pub.bytes_in_buffer = 0;
  JpegSource.paced = false;
  JpegSource.ended = false;
  JpegDecoder.src = &JpegSource.pub;
}

long FileBytes(FILE *file) {
  if (fseek(file, 0, SEEK_END) != 0)
    return -1;
  long bytes = ftell(file);
  rewind(file);
  return bytes;
}

// What the library may take for this file (see JpegMemoryPerFileByte).
long MemoryLimitFor(long fileBytes) {
  if (JpegDecoder.arith_code || fileBytes < 0)
    return JpegMemoryLimit;
  long filled = fileBytes > (JpegMemoryLimit - JpegMemoryBase) / JpegMemoryPerFileByte
                    ? JpegMemoryLimit
                    : JpegMemoryBase + fileBytes * JpegMemoryPerFileByte;
  return std::min(filled, JpegMemoryLimit);
}

// The depth the picture is stored in: the display's, or the nearest one the
// storing rules know. The platform offers 8, 16 and 24 bits; a palette
// display of fewer bits takes the 8-bit form, a 15-bit one the 5-5-5 form,
// and anything deeper (or a failed query) the 24-bit form.
int16_t StoredDepth() {
  int bits = GetDeviceCaps(ViewDC, BITSPIXEL);
  if (bits >= 1 && bits <= 8)
    return 8;
  if (bits > 8 && bits <= 16)
    return 16;
  return 24;
}

void CloseJpegFile() {
  if (JpegFile == nullptr)
    return;
  // A stream opened for reading loses nothing when its close fails.
  (void)fclose(JpegFile);
  JpegFile = nullptr;
}

// Releases the decode whatever state it is in: abort and destroy do nothing
// to a record that was never created or is already destroyed (the library
// clears its memory manager pointer first thing in jpeg_create_decompress
// and on destruction), so this is safe after an error anywhere, even inside
// jpeg_create_decompress. Neither call can raise an error: they only free
// memory.
void ReleaseDecode() {
  ClearUndecodedRows();
  JpegActive = 0;
  JpegLoading = 0;
  jpeg_abort_decompress(&JpegDecoder);
  jpeg_destroy_decompress(&JpegDecoder);
  JpegRowBuffer = nullptr;
  CloseJpegFile();
}

// What follows the longjmp of JpegErrorExit.
void RecoverFromLibraryError() {
  ReleaseDecode();
  RecoverFromJpegError();
}

// Adobe's applications write CMYK inverted (0 means full ink) and mark the
// file with their APP14 marker; other writers store the ink amounts.
bool CmykIsInverted() {
  return JpegDecoder.saw_Adobe_marker != 0;
}

inline uint8_t Scale255(unsigned a, unsigned b) {
  return static_cast<uint8_t>((a * b + 127) / 255);
}

inline void CmykToRgb(const JSAMPLE *cmyk, bool inverted, uint8_t *rgb) {
  unsigned k = cmyk[3];
  for (int i = 0; i < 3; ++i)
    rgb[i] = inverted ? Scale255(cmyk[i], k) : Scale255(255u - cmyk[i], 255u - k);
}

// Rows and columns are 16-bit signed numbers in the rest of the program, so
// a picture beyond that is not shown; the limit also keeps the size of the
// ImageBuffer within 32 bits.
bool PictureFitsProgram(JDIMENSION width, JDIMENSION height) {
  return width >= 1 && height >= 1 && width <= JDIMENSION(MaxPictureSide) &&
         height <= JDIMENSION(MaxPictureSide);
}

// The orientation of the first EXIF segment (APP1) that says one.
int16_t MarkedOrientation() {
  for (jpeg_saved_marker_ptr m = JpegDecoder.marker_list; m != nullptr; m = m->next)
    if (m->marker == App1Marker) {
      int16_t orientation = App1Orientation(m->data, m->data_length);
      if (orientation != UprightOrientation)
        return orientation;
    }
  return UprightOrientation;
}

// A picture larger than the pane and shown fitted is decoded at the
// largest DCT scale (1/8, 1/4, 1/2) whose picture still covers the pane's
// fitted size: memory and time fall with it, and the pane's average is
// taken from the reduced picture.
void ChooseScale(int16_t orientation) {
  bool turns = OrientationTurns(orientation);
  uint32_t width = turns ? JpegDecoder.image_height : JpegDecoder.image_width;
  uint32_t height = turns ? JpegDecoder.image_width : JpegDecoder.image_height;
  int32_t fittedWidth, fittedHeight;
  if (!ViewFitted || !FitIntoPane((int32_t)width, (int32_t)height, &fittedWidth, &fittedHeight))
    return;
  for (unsigned denominator : JpegScales)
    if ((width + denominator - 1) / denominator >= (uint32_t)fittedWidth &&
        (height + denominator - 1) / denominator >= (uint32_t)fittedHeight) {
      JpegDecoder.scale_num = 1;
      JpegDecoder.scale_denom = denominator;
      PictureReduced = true;
      return;
    }
}

void SetDecompressionParameters(int16_t depth) {
  if (depth == 8) {
    JpegDecoder.quantize_colors = TRUE;
    // Only three-component output has a two-pass quantiser; the library
    // falls back to one pass for grey and CMYK by itself.
    JpegDecoder.two_pass_quantize = TwoPassFlag != 0;
    switch (DitherMode) {
    case 0:
      JpegDecoder.dither_mode = JDITHER_FS;
      break;
    case 1:
      JpegDecoder.dither_mode = JDITHER_ORDERED;
      break;
    case 2:
      JpegDecoder.dither_mode = JDITHER_NONE;
      break;
    default: // the library's own default, Floyd-Steinberg
      break;
    }
  }
  JpegDecoder.dct_method = SlowDctFlag != 0 ? JDCT_ISLOW : JDCT_IFAST;
  JpegDecoder.do_fancy_upsampling = FancyUpFlag != 0;
}

// The form in which the library hands over the rows of the header's RGB or
// grey output. A second pass over every pixel costs a third of the decode
// of a large picture, so the library writes 24-bit rows straight into the
// bitmap as blue-green-red triples (grey as three equal bytes), and 16-bit
// rows as red-green-blue-pad quadruples that pack into 5-5-5 words in one
// quick pass. 8-bit rows are colour-map indices, written straight into the
// bitmap too. The library cannot turn CMYK into RGB: CMYK rows (YCCK
// arrives as CMYK) are converted as they are stored.
void ChooseOutputFormat(int16_t depth) {
  J_COLOR_SPACE output = JpegDecoder.out_color_space;
  if (depth == 8)
    return;
  if (output == JCS_RGB || output == JCS_GRAYSCALE)
    JpegDecoder.out_color_space = depth == 16 ? JCS_EXT_RGBX : JCS_EXT_BGR;
  else if (JpegDecoder.jpeg_color_space == JCS_CMYK || JpegDecoder.jpeg_color_space == JCS_YCCK)
    JpegDecoder.out_color_space = JCS_CMYK;
}

// On failure the resize puts ColorTableSize back to the value that
// describes the picture still in the block. The pixel area is zeroed
// only when a row not decoded yet is drawn, or when the decode ends early
// (ReleaseDecode).
// The picture is stored upright: rows of a turned one become columns, and
// the rows of all but the upright and the mirrored one come out of order,
// so those are zeroed first.
bool SizeImageBuffer(int16_t depth) {
  uint32_t width = UprightWidth(), height = UprightHeight();
  uint32_t pixelBytes = RowStride(width) * height * static_cast<uint32_t>(depth / 8);
  uint32_t rowBytes = RowStride(width * static_cast<uint32_t>(depth / 8)) * height;
  ColorTableSize = depth == 8 ? 1024 : 0;
  if (PictureOrientation != UprightOrientation && PictureOrientation != 2)
    return ResizeImageBuffer(pixelBytes);
  return ResizeImageBufferForDecode(pixelBytes, rowBytes);
}

// ResizeImageBuffer has made the rest of the header a plain one.
void WriteImageHeader(int16_t depth) {
  BITMAPINFOHEADER *header = ImageHeader();
  header->biWidth = static_cast<LONG>(UprightWidth());
  header->biHeight = static_cast<LONG>(UprightHeight());
  header->biBitCount = static_cast<WORD>(depth);
}

void SetPaletteEntry(int index, uint8_t red, uint8_t green, uint8_t blue) {
  RGBQUAD *table = reinterpret_cast<RGBQUAD *>(ImageBufferPtr + InfoHeaderSize);
  table[index] = RGBQUAD{blue, green, red, 0};
  PaletteRecord.palPalEntry[index] = PALETTEENTRY{red, green, blue, 0};
}

void BuildPalette() {
  if (JpegDecoder.out_color_space == JCS_RGB || JpegDecoder.out_color_space == JCS_CMYK)
    BuildColormapPalette();
  else
    BuildGreyPalette();
  // Without a new palette the old one stays selected and the picture is
  // drawn through it: wrong colours, but nothing worse.
  (void)InstallPalette();
}

void StartDecode() {
  // A live decode here would leak its file; it cannot happen, since
  // StopImage runs before every new picture.
  if (JpegActive != 0 || JpegFile != nullptr)
    ReleaseDecode();
  CurrentRow = 0;
  PictureReduced = false;
  int16_t depth = StoredDepth();

  // The file was opened a moment ago to identify it; if it cannot be opened
  // now, nothing is shown and no decode starts.
  JpegFile = _dos_fopen(SelectedPath, "rb");
  if (JpegFile == nullptr)
    return;
  // The source reads 64 KB at a time: with a stream buffer of that size
  // each read is one system call. Without it the stream keeps its own.
  (void)setvbuf(JpegFile, nullptr, _IOFBF, JpegSourceChunk);
  JpegSource.fileBytes = FileBytes(JpegFile);
  JpegActive = 1;

  // Step 1: create the decompressor; its error manager, set at start-up,
  // survives the creation.
  jpeg_create_decompress(&JpegDecoder);
  JpegDecoder.mem->max_memory_to_use = JpegMemoryLimit;

  // Step 2: the data source, which does not suspend while the header is
  // read, keeping the EXIF segments, which say how the camera was held.
  UseSource();
  jpeg_save_markers(&JpegDecoder, App1Marker, 0xFFFF);

  // Step 3: the header. The result can be ignored: the source does not
  // suspend here, and TRUE makes a file without an image an error.
  (void)jpeg_read_header(&JpegDecoder, TRUE);
  if (!PictureFitsProgram(JpegDecoder.image_width, JpegDecoder.image_height)) {
    ReleaseDecode();
    return;
  }
  JpegDecoder.mem->max_memory_to_use = MemoryLimitFor(JpegSource.fileBytes);

  // Step 4: the parameters the preferences and the display choose, and the
  // scale of a fitted view. The scans of a multi-scan file are read on the
  // timer (buffered-image mode), not inside jpeg_start_decompress: the
  // selection returns at once.
  int16_t orientation = MarkedOrientation();
  SetDecompressionParameters(depth);
  ChooseOutputFormat(depth);
  ChooseScale(orientation);
  bool scansFirst = jpeg_has_multiple_scans(&JpegDecoder);
  JpegDecoder.buffered_image = scansFirst;

  // Step 5: start the decompressor: it takes its whole-picture buffers, and
  // the two-pass quantiser of a single-scan file reads the whole file here.
  // The result can be ignored: the source does not suspend here.
  (void)jpeg_start_decompress(&JpegDecoder);

  // Step 6: a one-row buffer from the image pool, freed with the decoder.
  JpegRowBuffer = (*JpegDecoder.mem->alloc_sarray)(
      reinterpret_cast<j_common_ptr>(&JpegDecoder), JPOOL_IMAGE,
      JpegDecoder.output_width * static_cast<JDIMENSION>(JpegDecoder.output_components), 1);

  // Step 7: the ImageBuffer, upright; rows not stored yet read as zero.
  OrientPicture(orientation, JpegDecoder.output_width, JpegDecoder.output_height);
  if (!PictureFitsProgram(JpegDecoder.output_width, JpegDecoder.output_height) ||
      !SizeImageBuffer(depth)) {
    ReleaseDecode();
    return;
  }

  // Step 8: the header.
  WriteImageHeader(depth);

  // Step 9: the palette of an 8-bit picture; that of a multi-scan file is
  // made once its scans are read.
  if (scansFirst) {
    JpegLoading = 1;
    JpegSource.paced = true;
  } else if (depth == 8) {
    BuildPalette();
  }
}

// The scans are all read: the rows can come, from the last scan's
// coefficients (with the two-pass quantiser, after its pass over them).
void StartOutput() {
  JpegLoading = 0;
  JpegSource.paced = false;
  // The result can be ignored: the whole file is in, nothing is left to read.
  (void)jpeg_start_output(&JpegDecoder, JpegDecoder.input_scan_number);
  if (StoredDepth() == 8)
    BuildPalette();
}

// The blocks of a row of the scan just read: each component of the scan
// brings its rows of blocks of one row of MCUs.
uint32_t ScanRowBlocks() {
  uint32_t blocks = 0;
  for (int i = 0; i < JpegDecoder.comps_in_scan; ++i) {
    const jpeg_component_info *component = JpegDecoder.cur_comp_info[i];
    blocks += component->width_in_blocks * static_cast<uint32_t>(component->v_samp_factor);
  }
  return blocks;
}

// One step of reading the scans: the library's next row of a scan, marker
// or end of the file, or, when it has run through the bytes in the buffer,
// the next chunk of the file. Its work in pixels, at least 1.
uint32_t ReadScans() {
  int result = jpeg_consume_input(&JpegDecoder);
  LimitScans();
  switch (result) {
  case JPEG_SUSPENDED:
    return std::max<uint32_t>(1, static_cast<uint32_t>(TopUpSource()) * PixelsPerByteRead);
  case JPEG_ROW_COMPLETED:
    return std::max<uint32_t>(1, ScanRowBlocks() * PixelsPerScanBlock);
  case JPEG_REACHED_EOI:
    StartOutput();
    return 1;
  default: // the start of the next scan
    return 1;
  }
}

inline void StoreWord(uint8_t *out, unsigned red, unsigned green, unsigned blue) {
  unsigned word = ((red >> 3) << 10) | ((green >> 3) << 5) | (blue >> 3);
  out[0] = static_cast<uint8_t>(word);
  out[1] = static_cast<uint8_t>(word >> 8);
}

inline void StoreBgr(uint8_t *out, uint8_t red, uint8_t green, uint8_t blue) {
  out[0] = blue;
  out[1] = green;
  out[2] = red;
}

void StoreWords(const JSAMPLE *samples, JDIMENSION width, uint8_t *out) {
  int components = JpegDecoder.output_components;
  if (JpegDecoder.out_color_space == JCS_EXT_RGBX) {
    // Fixed strides and byte stores: the compiler turns this into vector code.
    for (JDIMENSION x = 0; x < width; ++x)
      StoreWord(out + 2 * x, samples[4 * x], samples[4 * x + 1], samples[4 * x + 2]);
  } else if (JpegDecoder.out_color_space == JCS_CMYK) {
    bool inverted = CmykIsInverted();
    uint8_t rgb[3];
    for (JDIMENSION x = 0; x < width; ++x, samples += 4, out += 2) {
      CmykToRgb(samples, inverted, rgb);
      StoreWord(out, rgb[0], rgb[1], rgb[2]);
    }
  } else { // a colour space the library does not know: its first component as grey
    for (JDIMENSION x = 0; x < width; ++x, samples += components, out += 2)
      StoreWord(out, samples[0], samples[0], samples[0]);
  }
}

void StoreTriples(const JSAMPLE *samples, JDIMENSION width, uint8_t *out) {
  int components = JpegDecoder.output_components;
  if (JpegDecoder.out_color_space == JCS_CMYK) {
    bool inverted = CmykIsInverted();
    uint8_t rgb[3];
    for (JDIMENSION x = 0; x < width; ++x, samples += 4, out += 3) {
      CmykToRgb(samples, inverted, rgb);
      StoreBgr(out, rgb[0], rgb[1], rgb[2]);
    }
  } else {
    for (JDIMENSION x = 0; x < width; ++x, samples += components, out += 3)
      StoreBgr(out, samples[0], samples[0], samples[0]);
  }
}

// Where picture row `row` lies in the bitmap (the picture's first row is
// the bitmap's last); null should the block not hold it.
uint8_t *StoredRow(int32_t row, uint32_t rowBytes) {
  const BITMAPINFOHEADER *header = ImageHeader();
  uint32_t stride = RowStride(rowBytes);
  uint32_t bitmapRow = static_cast<uint32_t>(header->biHeight - 1 - row);
  uint32_t position = InfoHeaderSize + ColorTableSize + bitmapRow * stride;
  // Only a header changed behind the decode's back could point elsewhere.
  DWORD blockSize = ImageBufferSize();
  if (static_cast<uint32_t>(header->biWidth) != JpegDecoder.output_width || position > blockSize ||
      blockSize - position < rowBytes)
    return nullptr;
  return ImageBufferPtr + position;
}

// The bytes that round a stored row up to a multiple of four are never
// drawn; they are zeroed all the same, so that nothing of an earlier
// picture stays in the block.
void ClearRowPadding(uint8_t *row, uint32_t rowBytes) {
  memset(row + rowBytes, 0, RowStride(rowBytes) - rowBytes);
}

// The most rows one call hands over: the library's merged upsampler makes
// as many rows as the picture's vertical sampling factor (at most 4) at once.
constexpr int MaxRowsPerRead = 4;

// Rows the library writes into the bitmap itself are asked for in the
// groups its upsampler makes them: one row at a time, the merged upsampler
// would make each pair into a spare row of its own and copy the second out.
// Converted rows go through the one-row buffer, one at a time.
int16_t RowsToRead(bool straight, int16_t rowsLeft) {
  if (!straight)
    return 1;
  int group = std::clamp(JpegDecoder.rec_outbuf_height, 1, MaxRowsPerRead);
  return static_cast<int16_t>(std::min<int>(group, rowsLeft));
}

// Step 6 of the decode: reads picture rows from CurrentRow on, at most
// rowsLeft, stores them and returns how many it read.
// A turned or mirrored picture: one row, converted to the display's form,
// stored where the upright picture has it.
int16_t ReadOrientedRow(uint16_t bytesPerPixel) {
  JDIMENSION width = JpegDecoder.output_width;
  int16_t read = static_cast<int16_t>(jpeg_read_scanlines(&JpegDecoder, JpegRowBuffer, 1));
  if (read <= 0)
    return read;
  const JSAMPLE *samples = JpegRowBuffer[0];
  if (bytesPerPixel == 2) {
    StoreWords(samples, width, OrientedRow);
    samples = OrientedRow;
  } else if (bytesPerPixel == 3 && JpegDecoder.out_color_space != JCS_EXT_BGR) {
    StoreTriples(samples, width, OrientedRow);
    samples = OrientedRow;
  }
  StoreDecodedRow(CurrentRow, samples, bytesPerPixel);
  return read;
}

int16_t ReadRows(uint16_t bytesPerPixel, int16_t rowsLeft) {
  if (PictureOrientation != UprightOrientation)
    return ReadOrientedRow(bytesPerPixel);
  JDIMENSION width = JpegDecoder.output_width;
  uint8_t *out = StoredRow(CurrentRow, width * bytesPerPixel);
  bool straight =
      out != nullptr && (bytesPerPixel == 1 || JpegDecoder.out_color_space == JCS_EXT_BGR);
  JSAMPROW rows[MaxRowsPerRead] = {straight ? out : JpegRowBuffer[0]};
  int16_t count = RowsToRead(straight, rowsLeft);
  for (int16_t i = 1; i < count; ++i) {
    rows[i] = StoredRow(CurrentRow + i, width * bytesPerPixel);
    if (rows[i] == nullptr)
      count = i;
  }
  // The source does not suspend while rows are read, so every row asked
  // for while rows remain is read; the count is taken all the same.
  int16_t read = static_cast<int16_t>(jpeg_read_scanlines(&JpegDecoder, rows, count));
  if (out == nullptr)
    return read;
  for (int16_t i = 0; i < read; ++i)
    ClearRowPadding(straight ? rows[i] : out, width * bytesPerPixel);
  if (straight)
    return read;
  if (bytesPerPixel == 2)
    StoreWords(rows[0], width, out);
  else
    StoreTriples(rows[0], width, out);
  return read;
}

// One band of rows, or a step of reading the scans that come before them;
// the pixels of its work.
uint32_t DecodeBand() {
  if (JpegActive == 0)
    return 0;
  if (JpegLoading != 0)
    return ReadScans();
  int16_t depth = StoredDepth();
  // The rows are laid out for the depth the buffer was sized at; should
  // the display change under a decode, it cannot go on.
  if (depth != ImageHeader()->biBitCount) {
    ReleaseDecode();
    return 0;
  }
  uint16_t bytesPerPixel = static_cast<uint16_t>(depth / 8);
  uint16_t height = static_cast<uint16_t>(JpegDecoder.output_height);
  int16_t first = CurrentRow, rowsRead = 0;
  // Up to the end of the band.
  while (CurrentRow < height && JpegDecoder.output_scanline < JpegDecoder.output_height) {
    int16_t bandLeft = static_cast<int16_t>(BandRows - CurrentRow % BandRows);
    int16_t rowsLeft = static_cast<int16_t>(std::min<int>(bandLeft, height - CurrentRow));
    int16_t read = ReadRows(bytesPerPixel, rowsLeft);
    if (read <= 0)
      break;
    CurrentRow = static_cast<int16_t>(CurrentRow + read);
    rowsRead = static_cast<int16_t>(rowsRead + read);
    if (CurrentRow % BandRows == 0)
      break;
  }
  if (rowsRead > 0 && PictureOrientation == UprightOrientation)
    DrawFinishedBand();
  else if (rowsRead > 0)
    DrawDecodedRows(first, CurrentRow);
  return RowPixels(rowsRead);
}

void FinishDecode() {
  if (JpegActive == 0)
    return;
  JpegActive = 0;
  // Step 7: the library reads on to the end-of-image marker (a multi-scan
  // file has been read to it, and ends its output pass first). The results
  // can be ignored: the source does not suspend here.
  if (JpegDecoder.buffered_image)
    (void)jpeg_finish_output(&JpegDecoder);
  (void)jpeg_finish_decompress(&JpegDecoder);
  // Step 8: release the decompressor and its memory, then the file. A
  // decode that stopped short leaves no older rows behind.
  ClearUndecodedRows();
  jpeg_destroy_decompress(&JpegDecoder);
  JpegRowBuffer = nullptr;
  CloseJpegFile();
}

} // namespace

void SetupJpegErrorHandling() {
  JpegDecoder.err = jpeg_std_error(&JpegErrorManager.pub);
  JpegErrorManager.pub.error_exit = JpegErrorExit;
  JpegErrorManager.pub.addon_message_table = JpegAddonMessages;
  JpegErrorManager.pub.first_addon_message = TooManyScansMessage;
  JpegErrorManager.pub.last_addon_message = TooManyScansMessage;
}

namespace {

void JpegErrorExit(j_common_ptr decoder) {
  // The library's standard routine: the message goes to standard error.
  (*decoder->err->output_message)(decoder);
  longjmp(JpegErrorManager.recoveryPoint, 1);
}

} // namespace

void JpegStart() {
  if (setjmp(JpegErrorManager.recoveryPoint) != 0) {
    RecoverFromLibraryError();
    return;
  }
  StartDecode();
}

uint32_t JpegStep() {
  if (setjmp(JpegErrorManager.recoveryPoint) != 0) {
    RecoverFromLibraryError();
    return 0;
  }
  return DecodeBand();
}

void JpegFinish() {
  if (setjmp(JpegErrorManager.recoveryPoint) != 0) {
    RecoverFromLibraryError();
    return;
  }
  FinishDecode();
}

void JpegAbort() {
  if (JpegActive == 0)
    return;
  ReleaseDecode();
}

uint32_t JpegOutputScanline() {
  return JpegDecoder.output_scanline;
}

// Both sides as unsigned 16-bit values; the rows as decoded, whatever the
// orientation makes of them.
bool JpegFinished() {
  return (uint16_t)JpegDecoder.output_scanline >= (uint16_t)JpegDecoder.output_height;
}

namespace {

void BuildColormapPalette() {
  PaletteRecord.palVersion = 0x300;
  PaletteRecord.palNumEntries = 256;
  int colors = JpegDecoder.colormap != nullptr ? JpegDecoder.actual_number_of_colors : 0;
  if (colors < 0)
    colors = 0;
  if (colors > 256)
    colors = 256;
  bool cmyk = JpegDecoder.out_color_space == JCS_CMYK;
  bool inverted = CmykIsInverted();
  for (int i = 0; i < colors; ++i) {
    JSAMPARRAY map = JpegDecoder.colormap;
    if (cmyk) {
      JSAMPLE entry[4] = {map[0][i], map[1][i], map[2][i], map[3][i]};
      uint8_t rgb[3];
      CmykToRgb(entry, inverted, rgb);
      SetPaletteEntry(i, rgb[0], rgb[1], rgb[2]);
    } else {
      SetPaletteEntry(i, map[0][i], map[1][i], map[2][i]);
    }
  }
  // No pixel refers to the rest; zero keeps them from showing an older
  // picture's colours.
  for (int i = colors; i < 256; ++i)
    SetPaletteEntry(i, 0, 0, 0);
}

// Grey output on an 8-bit display comes from the one-pass quantiser with
// 256 levels, whose index for grey value v is v.
void BuildGreyPalette() {
  PaletteRecord.palVersion = 0x300;
  PaletteRecord.palNumEntries = 256;
  for (int i = 0; i < 256; ++i)
    SetPaletteEntry(i, static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i));
}

} // namespace

void ResetJpeg() {
  ReleaseDecode();
  JpegSource.paced = false;
  JpegSource.ended = false;
  JpegSource.fileBytes = 0;
}
