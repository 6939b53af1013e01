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
