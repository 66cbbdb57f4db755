// Owning FILE handles: a file closes on every path out of a function, and
// a file whose close matters is closed explicitly with close_file.
#ifndef DAREVE_COMMON_OWNED_FILE_H_
#define DAREVE_COMMON_OWNED_FILE_H_

#include <cstdio>
#include <memory>

#include "common/platform.h"

struct file_closer {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using owned_file = std::unique_ptr<std::FILE, file_closer>;

// Flushes and closes `file`.  Returns true when every byte written reached the
// system and the close succeeded, false otherwise.  `file` is empty afterwards.
inline bool close_file(owned_file& file) {
  std::FILE* raw = file.release();
  if (raw == nullptr)
    return false;
  clear_io_error();
  int error = std::ferror(raw);
  int flush_failed = std::fflush(raw) != 0;
  int close_failed = std::fclose(raw) != 0;
  return !error && !flush_failed && !close_failed;
}

#endif  // DAREVE_COMMON_OWNED_FILE_H_
