// The readers, a row each: the kind of file, the first bytes that tell it,
// its Open filter and icon cell, and the functions that show it. Everything
// that acts on every reader (identification, the Open dialog, the list's
// icons, ShowSelectedFile, the timer, StopImage, ResetImage) goes through
// this table, so a new format is a new row and a unit of its own.
#include "browser/browser.h"
#include "image/gif.h"
#include "image/image.h"

const Reader Readers[] = {
    {Icons, {{2, {'M', 'Z'}}, {4, {0x00, 0x00, 0x01, 0x00}}}, nullptr, nullptr, 3, DrawIconSheet},
    {Jpeg,
     {{2, {0xFF, 0xD8}}},
     "Jpeg files (*.JPG;*.JPEG;*.JPE;*.JFIF)",
     "*.JPG;*.JPEG;*.JPE;*.JFIF",
     4,
     JpegStart,
     &JpegActive,
     JpegStep,
     JpegFinished,
     JpegFinish,
     JpegAbort,
     ResetJpeg},
    {Pcx, {{2, {0x0A, 0x05}}}, "PCX files (*.PCX)", "*.PCX", 5, PcxLoad},
    {Gif,
     {{3, {'G', 'I', 'F'}}},
     "Gif files (*.GIF)",
     "*.GIF",
     6,
     GifStart,
     &GifActive,
     GifStep,
     GifFinished,
     GifFinish,
     GifAbort,
     ResetGif},
    {Bmp, {{2, {'B', 'M'}}}, "Bitmap files (*.BMP)", "*.BMP", 7, BmpLoad},
    {Png,
     {{8, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}}},
     "Png files (*.PNG)",
     "*.PNG",
     8,
     PngStart,
     &PngActive,
     PngStep,
     PngFinished,
     PngFinish,
     PngAbort,
     ResetPng},
    {WebP,
     {{12, {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P'}, 0x00F0}},
     "WebP files (*.WEBP)",
     "*.WEBP",
     9,
     WebpStart,
     &WebpActive,
     WebpStep,
     WebpFinished,
     WebpFinish,
     WebpAbort,
     ResetWebp},
};
const size_t ReaderCount = sizeof Readers / sizeof Readers[0];

const Reader *ReaderOf(int16_t kind) {
  for (const Reader &reader : Readers)
    if (reader.kind == kind)
      return &reader;
  return nullptr;
}
