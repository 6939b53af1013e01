// JPEG pictures through libjpeg: the decoder record, the error manager with
// its recovery point, and the colour maps of 8-bit pictures. The operations
// the rest of the program calls (JpegStart, JpegStep, JpegFinish, JpegAbort,
// SetupJpegErrorHandling) are declared in image.h, so that only this unit
// sees the library's headers.
#pragma once

#include "win16.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

// The library's standard error manager, followed by the context that
// JpegErrorExit returns to.
struct JpegErrorManagerType {
  jpeg_error_mgr pub;
  jmp_buf recoveryPoint;
};

extern jpeg_decompress_struct JpegDecoder;
extern JpegErrorManagerType JpegErrorManager;
extern FILE *JpegFile;
extern JSAMPARRAY JpegRowBuffer;

// The most scans a multi-scan file may bring: each scan is a pass over the
// whole picture, so a small file of many empty scans could keep the decoder
// busy for minutes.
constexpr int JpegMaxScans = 500;
// The most memory the library may take for its whole-picture buffers
// (multi-scan files, the two-pass quantiser).
constexpr long JpegMemoryLimit = 1L << 30;
// And no more than the file's bytes can fill: a Huffman-coded file spends
// at least a bit on each block it describes, so a block buffer (128 bytes
// of coefficients a block) or a whole picture of output samples (at most
// some 700 bytes for each byte of such a file) grows with the file. A few
// bytes whose header claims a huge picture get what an honest file of
// their size would need, with room to spare; arithmetic coding spends less
// than a bit on a block, and its files get the plain limit.
constexpr long JpegMemoryBase = 32L << 20;
constexpr long JpegMemoryPerFileByte = 4096;

// The data source: the file read in chunks into a buffer of its own, so
// that the scans of a multi-scan file can be read a timer tick at a time.
// While the scans are read the source suspends the library whenever the
// buffer runs dry: the step tops the buffer up from the file, at most
// JpegBytesPerTick bytes a tick, and calls the library again, which takes
// up again where it backed off. Otherwise it never suspends. At the end of
// the file it hands over an end-of-image marker, with the library's
// warning, as the stdio source does.
constexpr size_t JpegSourceBuffer = 128 * 1024; // holds the longest marker (64 KB) and a chunk
constexpr size_t JpegSourceChunk = 64 * 1024;
constexpr size_t JpegBytesPerTick = 64 * 1024;
struct JpegSourceType {
  jpeg_source_mgr pub;
  bool paced;       // scans are being read: suspend when the buffer runs dry
  bool ended;       // the file has no more bytes
  size_t allowance; // bytes the current tick may still read
  long fileBytes;   // the file's size when it was opened
  JOCTET buffer[JpegSourceBuffer];
};
extern JpegSourceType JpegSource;
// 1 while the scans of a multi-scan file are being read, before its rows.
extern int16_t JpegLoading;
