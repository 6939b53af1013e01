// SHFileOperation: deleting files for good or into the trash. A bare name
// of the current directory's listing is acted on as every file operation
// acts on it: that exact name in the folder that was listed, only while it
// is still the file that was listed.
#include "kernel/kernel.h"
#include "win16.h"

#include <cerrno>
#include <cstring>

namespace {

int DeleteOne(const char *name, bool toTrash) {
  if (!toTrash)
    return _dos_remove(name) == 0 ? 0 : errno == ENOENT ? DE_FILENOTFOUND : DE_ACCESSDENIED;
  switch (kernel::MoveToTrash(name)) {
  case kernel::TrashResult::Moved:
    return 0;
  case kernel::TrashResult::NoTrash:
    return DE_NOTRASH;
  case kernel::TrashResult::NotFound:
    return DE_FILENOTFOUND;
  case kernel::TrashResult::Refused:
    break;
  }
  return DE_ACCESSDENIED;
}

} // namespace

// The program asks its own questions: this one asks none, whatever the
// flags, and it stops at the first name it cannot act on.
int SHFileOperation(SHFILEOPSTRUCT *operation) {
  if (!operation || operation->wFunc != FO_DELETE || !operation->pFrom)
    return DE_INVALIDPARAMETER;
  operation->fAnyOperationsAborted = FALSE;
  bool toTrash = (operation->fFlags & FOF_ALLOWUNDO) != 0;
  for (const char *name = operation->pFrom; *name; name += strlen(name) + 1) {
    int result = DeleteOne(name, toTrash);
    if (result != 0) {
      operation->fAnyOperationsAborted = TRUE;
      return result;
    }
  }
  return 0;
}
