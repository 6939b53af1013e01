// _doserrno: the DOS error code of the last failed call, made from the
// host's reason for it. The program tells the user why a file was not
// deleted or renamed from this code alone.
#include "kernel/internal.h"

#include "win16.h"

#include <cerrno>

int _doserrno = 0;

namespace kernel {

namespace {

int DosErrorOf(int hostError) {
  switch (hostError) {
  case ENOENT:
    return ERROR_FILE_NOT_FOUND;
  case ENOTDIR:
  case ELOOP:
    return ERROR_PATH_NOT_FOUND;
  case EACCES:
  case EPERM:
  case EISDIR:
    return ERROR_ACCESS_DENIED;
  case EROFS:
    return ERROR_WRITE_PROTECT;
  case EBUSY:
  case ETXTBSY:
    return ERROR_SHARING_VIOLATION;
  case EEXIST:
  case ENOTEMPTY:
    return ERROR_FILE_EXISTS;
  case ENOSPC:
  case EDQUOT:
    return ERROR_DISK_FULL;
  case EINVAL:
  case EILSEQ:
    return ERROR_INVALID_NAME;
  case ENAMETOOLONG:
    return ERROR_FILENAME_EXCED_RANGE;
  default:
    return ERROR_GEN_FAILURE;
  }
}

} // namespace

int NoteDosError(int result) {
  if (result != 0)
    _doserrno = DosErrorOf(errno);
  return result;
}

int FailWith(int hostError) {
  errno = hostError;
  return -1;
}

} // namespace kernel
