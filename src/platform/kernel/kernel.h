// KERNEL's internal interface for the other sub-layers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kernel {

// The global block that holds address p, if any: its start and size. Readers
// of bitmaps bound every read by it (SetDIBitsToDevice, DrawIcon).
bool FindGlobalBlock(const void *p, const uint8_t **start, size_t *size);
// A number that changes whenever the block that holds p may have been
// written through the platform: allocated, reallocated, locked, or read
// into from a file; 0 when p lies in no block. What is derived from a
// block's contents (an RLE bitmap expanded) holds while it stays the same.
uint64_t GlobalBlockVersion(const void *p);
// A file read into the block that holds p (if any).
void NoteGlobalBlockWritten(const void *p);

// DOS paths to host paths and back (drive map, current directories).
// ToHostPath returns false for a path that names no drive or a bad drive.
bool ToHostPath(const char *dosPath, std::string *hostPath);
std::string ToDosPath(const std::string &hostPath); // "" when outside every drive
// Sets the Windows directory and reads the [drives] map of its system.ini.
void StartKernel(const std::string &windowsDirectory);
// The Windows directory as an absolute host path.
const std::string &KernelWindowsDirectory();
void ResetKernel(); // closes files, frees blocks and searches, resets the drive map

// Resources built into the program (resources/ of the source tree). A
// resource script, quilvo.rc, names each: ICON and BITMAP resources point at
// a file whose bytes are data; MENU and DIALOG resources keep the lines of
// their block (BEGIN to END) for USER to read.
struct Resource {
  std::string type; // "ICON", "BITMAP", "MENU", "DIALOG", ...
  int id = 0;
  std::string name; // for resources named by text
  const uint8_t *data = nullptr;
  size_t size = 0;
  std::vector<std::string> header; // the lines between the resource line and BEGIN
  std::vector<std::string> lines;  // the block's lines, BEGIN and END excluded
};
// One line of a MENU or DIALOG block (or of a dialog's header) as the
// resource compiler reads it: a keyword, then fields split at the commas
// outside quotes. A field in quotes comes without them, "" inside standing
// for one quote; a field not in quotes is kept as written, trimmed.
struct ResourceField {
  std::string text;
  bool quoted = false;
};
struct ResourceStatement {
  std::string keyword; // "MENUITEM", "LTEXT", "STYLE"; "" for fields alone
  std::vector<ResourceField> fields;
  const std::string &Field(size_t i) const; // "" past the last field
  int Number(size_t i) const;               // the field read as a decimal number
};
ResourceStatement ReadResourceStatement(std::string_view line);

// name is MAKEINTRESOURCE(id), a text, or "#104" for the id 104; type is a
// text such as "MENU".
const Resource *FindResource(const char *type, const char *name);
// Reads a resource script; findFile gives the bytes of a file it names (a
// resource whose file is missing is left out). The built-in table is this
// applied to the embedded quilvo.rc and FindEmbeddedFile.
std::vector<Resource> ParseResourceScript(const std::string &text,
                                          const uint8_t *(*findFile)(const char *name,
                                                                     size_t *size));
// FindResource over a given table.
const Resource *FindResourceIn(const std::vector<Resource> &table, const char *type,
                               const char *name);
// The bytes of a file of resources/ by its name (QUILVO.HLP, ...), or null.
const uint8_t *FindEmbeddedFile(const char *name, size_t *size);

// DOS name matching, as the directory search does it: "*" and "?" over
// bytes, ASCII letters without regard to case, and a final ".*" that also
// matches a name without a dot (so "*.*" matches every name).
bool MatchesPattern(const char *pattern, const char *name);

// Moves a file to the freedesktop.org trash of its file system: a listed
// name in its listed folder while it is still the listed file, or a path.
// NoTrash: no trash could be had for it, and nothing was done.
enum class TrashResult { Moved, NoTrash, NotFound, Refused };
TrashResult MoveToTrash(const char *path);

// The files the program holds open: _lopen handles and _dos_fopen streams.
// Between messages only a picture that is being read or decoded holds one.
int OpenFileCount();

// Profile writes made from the first Begin to the last End (they nest) are
// committed together, one atomic replacement per file, at that End; reads
// in between see them. USER brackets the handling of every message so.
void BeginProfileBatch();
void EndProfileBatch();
struct ProfileBatch {
  ProfileBatch() { BeginProfileBatch(); }
  ~ProfileBatch() { EndProfileBatch(); }
  ProfileBatch(const ProfileBatch &) = delete;
  ProfileBatch &operator=(const ProfileBatch &) = delete;
};

// Private profile reading shared by the platform's own settings. file is a
// host path, or a bare name in the Windows directory.
std::string ProfileString(const std::string &file, const std::string &section,
                          const std::string &key, const std::string &fallback);

} // namespace kernel
