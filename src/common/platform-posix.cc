// POSIX implementation of platform.h.
#include "common/platform.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>

const char path_separators[] = "/";

namespace {

// Appends `tail` to the NUL-terminated `text` held in `size` bytes.
// Returns 1, or 0 (leaving `text` unchanged) when it would not fit.
int append(char* text, std::size_t size, const char* tail) {
  std::size_t used = std::strlen(text);
  std::size_t extra = std::strlen(tail);
  if (used + extra >= size)
    return 0;
  std::memcpy(text + used, tail, extra + 1);
  return 1;
}

}  // namespace

int temp_directory(char* dir, std::size_t size) {
  const char* base = getenv("TMPDIR");
  if (base == nullptr || base[0] == '\0')
    base = "/tmp";
  if (size == 0)
    return 0;
  dir[0] = '\0';
  if (!append(dir, size, base))
    return 0;
  if (dir[std::strlen(dir) - 1] != '/' && !append(dir, size, "/"))
    return 0;
  return 1;
}

std::FILE* create_temp_file(const char* prefix, char* name, std::size_t size) {
  if (!temp_directory(name, size) || !append(name, size, prefix) ||
      !append(name, size, "XXXXXX"))
    return nullptr;
  // mkstemp creates the file exclusively, readable by its owner only.
  int fd = mkstemp(name);
  if (fd < 0)
    return nullptr;
  std::FILE* file = fdopen(fd, "wb");
  if (file == nullptr)
    close(fd);
  return file;
}

std::FILE* create_new_file(const char* path, int* name_taken) {
  *name_taken = 0;
  int fd = open(path, O_WRONLY | O_CREAT | O_EXCL, 0666);
  if (fd < 0) {
    *name_taken = errno == EEXIST;
    return nullptr;
  }
  std::FILE* file = fdopen(fd, "wb");
  if (file == nullptr)
    close(fd);
  return file;
}

int remove_file(const char* path) {
  return unlink(path) == 0;
}

int same_file(const char* path_a, const char* path_b) {
  struct stat a, b;
  if (stat(path_a, &a) != 0 || stat(path_b, &b) != 0)
    return 0;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

int is_interactive(std::FILE* stream) {
  return isatty(fileno(stream)) == 1;
}

int seek_file(std::FILE* file, std::uint64_t offset) {
  static_assert(sizeof(off_t) >= 8, "file offsets must be 64-bit");
  if (offset > static_cast<std::uint64_t>(INT64_MAX))
    return 0;
  return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
}
