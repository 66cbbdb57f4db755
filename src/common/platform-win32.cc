// Windows implementation of platform.h.
#include "common/platform.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cstring>

const char path_separators[] = "\\/:";

namespace {

// The ANSI file calls refuse names of MAX_PATH bytes or more; for those the
// name is converted and the wide call used.  Returns the converted name (in
// a buffer reused by the next call), or nullptr when `path` is short or
// cannot be converted.
const wchar_t* long_name_as_wide(const char* path) {
  static wchar_t wide[path_capacity];
  if (std::strlen(path) < MAX_PATH ||
      MultiByteToWideChar(CP_ACP, 0, path, -1, wide, path_capacity) <= 0)
    return nullptr;
  return wide;
}

// CreateFileA, with long names through CreateFileW.
HANDLE create_file(const char* path, DWORD access, DWORD share, DWORD disposition,
                   DWORD flags) {
  if (const wchar_t* wide = long_name_as_wide(path))
    return CreateFileW(wide, access, share, nullptr, disposition, flags, nullptr);
  return CreateFileA(path, access, share, nullptr, disposition, flags, nullptr);
}

// Opens `path` for reading its attributes only.  INVALID_HANDLE_VALUE on
// failure.  The caller closes the handle.
HANDLE open_for_identity(const char* path) {
  return create_file(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
}

// Fills `info` for the file at `path`.  Returns 1, or 0 on failure.
int file_identity(const char* path, BY_HANDLE_FILE_INFORMATION* info) {
  HANDLE handle = open_for_identity(path);
  if (handle == INVALID_HANDLE_VALUE)
    return 0;
  BOOL ok = GetFileInformationByHandle(handle, info);
  CloseHandle(handle);
  return ok != 0;
}

}  // namespace

int temp_directory(char* dir, std::size_t size) {
  if (size > MAXDWORD)
    size = MAXDWORD;
  DWORD length = GetTempPathA(static_cast<DWORD>(size), dir);
  return length > 0 && length < size;
}

std::FILE* create_temp_file(const char* prefix, char* name, std::size_t size) {
  char dir[path_capacity];
  // GetTempFileNameA writes up to MAX_PATH bytes.
  if (size < MAX_PATH || !temp_directory(dir, sizeof dir))
    return nullptr;
  // Unique number 0: the system picks an unused name and creates the file.
  if (GetTempFileNameA(dir, prefix, 0, name) == 0)
    return nullptr;
  return std::fopen(name, "wb");
}

std::FILE* create_new_file(const char* path, int* name_taken) {
  *name_taken = 0;
  HANDLE handle = create_file(path, GENERIC_WRITE, FILE_SHARE_READ, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL);
  if (handle == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    *name_taken = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
    return nullptr;
  }
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
  if (fd < 0) {
    CloseHandle(handle);
    return nullptr;
  }
  std::FILE* file = _fdopen(fd, "wb");
  if (file == nullptr)
    _close(fd);
  return file;
}

int remove_file(const char* path) {
  if (const wchar_t* wide = long_name_as_wide(path))
    return DeleteFileW(wide) != 0;
  return DeleteFileA(path) != 0;
}

int same_file(const char* path_a, const char* path_b) {
  BY_HANDLE_FILE_INFORMATION a, b;
  if (!file_identity(path_a, &a) || !file_identity(path_b, &b))
    return 0;
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
         a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

int is_interactive(std::FILE* stream) {
  return _isatty(_fileno(stream)) != 0;
}

int seek_file(std::FILE* file, std::uint64_t offset) {
  if (offset > static_cast<std::uint64_t>(INT64_MAX))
    return 0;
  return _fseeki64(file, static_cast<__int64>(offset), SEEK_SET) == 0;
}
