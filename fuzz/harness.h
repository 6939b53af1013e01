// One untrusted input through the real code of one reader, as the fuzz
// targets and the regression test run it: the program brought up headless
// on a virtual clock, the input written to a file on its drive c:, shown as
// the user would show it and decoded to the end on timer ticks; or, for the
// platform's own readers, the bytes handed to SetDIBitsToDevice or written
// as quilvo.ini.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzzing {

enum class Reader {
  Bmp,     // BMP load and draw
  Pcx,     // PCX header, palette and run-length rows
  Gif,     // GIF structure and LZW decode
  Jpeg,    // JPEG start, steps and finish, through the library's error recovery
  Ico,     // icon files: ExtractIcon and DrawIcon
  Program, // NE and PE programs: their icon resources, extracted and drawn
  Dib,     // SetDIBitsToDevice on arbitrary headers and bits at every depth
  Profile, // quilvo.ini read, written and read again
  Names,   // the names of a folder: scanned, identified, sorted, drawn, walked
  Png,     // PNG through libspng: every colour type, interlacing, eXIf
  Webp,    // WebP through libwebp's incremental decoder: stills and animations
  Exif,    // the orientation in an EXIF block
};

// The folder of tests/fixtures/regressions/ that holds a reader's inputs.
const char *ReaderFolder(Reader reader);
bool ReaderOfFolder(const std::string &folder, Reader *reader);

// No reader is given more than this: the targets stay fast, and nothing a
// reader does depends on more bytes than that.
constexpr size_t MaxInputBytes = 64 * 1024;

struct Outcome {
  bool exited = false; // the program ended through one of its fatal message boxes
  std::string message; // that box's event, as the platform reported it
  std::string fault;   // empty when the run was clean; else what went wrong
};

// The display depth an input runs at: the DIB and JPEG inputs say it in
// their first byte; the others run at 24 bits.
int InputDepth(Reader reader, const uint8_t *data, size_t size);

// Runs one input. The first call brings the session up; a fatal exit ends
// that program, and the next input gets a fresh one.
Outcome RunInput(Reader reader, const uint8_t *data, size_t size);

// Stops the platform and removes the session's folders.
void EndSession();
// Removes the folders only: for the end of a process, when the platform's
// own static objects may be gone already.
void RemoveSessionFolders();

} // namespace fuzzing
