// Texts: comparison, copying, formatting, lower case and path splitting.
// Case rules are ASCII only: bytes of 0x80 and above are never changed, so
// a UTF-8 name keeps its bytes.
#include "kernel/internal.h"

#include "win16.h"

#include <cstdarg>
#include <cstring>

namespace kernel {

// Text routines that accept null for their input strings, built on a few helpers. LowerAscii
// supplies the folding for comparison and for lowering in place, Compare serves both lstrcmp and
// lstrcmpi, and CopyPart does the bounded copies of lstrcpyn and _splitpath. lstrcpy and lstrcat
// take no size, so their caller must provide enough room.
char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c;
}

// The result is a view into text and must not outlive it; a text of blanks alone gives an empty
// view.
std::string_view TrimBlanks(std::string_view text, std::string_view blanks) {
  size_t start = text.find_first_not_of(blanks);
  if (start == std::string_view::npos)
    return {};
  size_t end = text.find_last_not_of(blanks);
  return text.substr(start, end - start + 1);
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i]))
      return false;
  return true;
}

namespace {

// Null compares as an empty text. Bytes compare unsigned, so 0x80 and above sort after ASCII.
// Folding can change the order: "A" (65) sorts before "_" (95), but folded to 97 it sorts after.
int Compare(LPCSTR a, LPCSTR b, bool foldCase) {
  auto *x = reinterpret_cast<const unsigned char *>(a ? a : "");
  auto *y = reinterpret_cast<const unsigned char *>(b ? b : "");
  for (;; ++x, ++y) {
    unsigned char p = foldCase ? (unsigned char)LowerAscii((char)*x) : *x;
    unsigned char q = foldCase ? (unsigned char)LowerAscii((char)*y) : *y;
    if (p != q)
      return p < q ? -1 : 1;
    // Both bytes are equal here, so one zero test ends both texts.
    if (!p)
      return 0;
  }
}

void CopyPart(char *dest, size_t room, const char *start, size_t length) {
  if (!dest)
    return;
  // room must be at least 1, or room - 1 would wrap; lstrcpyn turns away smaller sizes first. With
  // room 4, "quilvo" becomes "qui" and the final zero.
  if (length > room - 1)
    length = room - 1;
  memcpy(dest, start, length);
  dest[length] = 0;
}

} // namespace

} // namespace kernel

using namespace kernel;

int lstrcmp(LPCSTR a, LPCSTR b) {
  return Compare(a, b, false);
}

int lstrcmpi(LPCSTR a, LPCSTR b) {
  return Compare(a, b, true);
}

int lstrlen(LPCSTR text) {
  return text ? (int)strlen(text) : 0;
}

LPSTR lstrcpy(LPSTR dest, LPCSTR src) {
  if (!dest)
    return nullptr;
  return strcpy(dest, src ? src : "");
}

LPSTR lstrcpyn(LPSTR dest, LPCSTR src, int size) {
  if (!dest || size <= 0)
    return dest;
  CopyPart(dest, (size_t)size, src ? src : "", src ? strlen(src) : 0);
  return dest;
}

LPSTR lstrcat(LPSTR dest, LPCSTR src) {
  if (!dest)
    return nullptr;
  return strcat(dest, src ? src : "");
}

int wsnprintf(LPSTR buffer, int size, LPCSTR format, ...) {
  if (!format)
    return -1;
  va_list args;
  va_start(args, format);
  // Without a positive size this only measures. The result is the full length even when the text
  // was cut, so a value of size or more means truncation.
  int length = vsnprintf(size > 0 ? buffer : nullptr, size > 0 ? (size_t)size : 0, format, args);
  va_end(args);
  return length;
}

LPSTR AnsiLower(LPSTR text) {
  for (char *c = text; c && *c; ++c)
    *c = LowerAscii(*c);
  return text;
}

char *_strlwr(char *text) {
  return AnsiLower(text);
}

// "C:\dir\a.b.txt" gives "C:", "\dir\", "a.b" and ".txt". A part whose destination is null is
// skipped.
void _splitpath(const char *path, char *drive, char *dir, char *fname, char *ext) {
  const char *p = path ? path : "";
  size_t driveLength = 0;
  if (((p[0] | 0x20) >= 'a' && (p[0] | 0x20) <= 'z') && p[1] == ':')
    driveLength = 2;
  CopyPart(drive, _MAX_DRIVE, p, driveLength);
  p += driveLength;
  const char *name = p;
  for (const char *c = p; *c; ++c)
    if (*c == '\\' || *c == '/')
      name = c + 1;
  CopyPart(dir, _MAX_DIR, p, (size_t)(name - p));
  const char *dot = strrchr(name, '.');
  // "." and ".." are whole names; splitting at their last dot would turn part of them into an
  // extension.
  if (!dot || strcmp(name, ".") == 0 || strcmp(name, "..") == 0)
    dot = name + strlen(name);
  CopyPart(fname, _MAX_FNAME, name, (size_t)(dot - name));
  CopyPart(ext, _MAX_EXT, dot, strlen(dot));
}
