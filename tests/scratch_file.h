// Scratch files for unit tests, made with the program's own temporary-file
// call (std::tmpfile would write to the drive's root on Windows) and
// removed when the test is done.
#ifndef DAREVE_TESTS_SCRATCH_FILE_H_
#define DAREVE_TESTS_SCRATCH_FILE_H_

#include <cstdio>
#include <stdexcept>
#include <string>

#include "common/owned_file.h"
#include "common/new_file.h"
#include "common/platform.h"

class scratch_file {
 public:
  // Creates the file holding `bytes`.
  explicit scratch_file(const std::string& bytes = "") {
    owned_file file(create_temp_file("qdx", ".tmp", name_, sizeof name_));
    if (!file)
      throw std::runtime_error("cannot create a temporary file");
    if ((!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) ||
        !close_file(file))
      throw std::runtime_error("cannot write a temporary file");
  }
  ~scratch_file() { remove_file(name_); }
  scratch_file(const scratch_file&) = delete;
  scratch_file& operator=(const scratch_file&) = delete;

  const char* name() const { return name_; }

  // Opens the file for binary reading.
  owned_file open() const {
    owned_file file(open_for_reading(name_));
    if (!file)
      throw std::runtime_error("cannot open a temporary file");
    return file;
  }

 private:
  char name_[path_capacity];
};

#endif  // DAREVE_TESTS_SCRATCH_FILE_H_
