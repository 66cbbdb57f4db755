// Scratch files and folders for unit tests, made in the program's own
// temporary folder (std::tmpfile would write to the drive's root on
// Windows) and removed when the test is done.
#ifndef DAREVE_TESTS_SCRATCH_FILE_H_
#define DAREVE_TESTS_SCRATCH_FILE_H_

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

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

// A private folder in the temporary folder, removed with all it holds.
class scratch_folder {
 public:
  // Creates the folder, named `prefix` and the first free number.
  explicit scratch_folder(const std::string& prefix) {
    char temp[path_capacity];
    if (!temp_directory(temp, sizeof temp))
      throw std::runtime_error("no temporary folder");
    for (int i = 0; name_.empty() && i < 1000; ++i) {
      std::filesystem::path candidate = std::filesystem::u8path(temp) / (prefix + std::to_string(i));
      if (std::filesystem::create_directory(candidate))
        name_ = candidate.u8string();
    }
    if (name_.empty())
      throw std::runtime_error("cannot create a scratch folder");
  }
  ~scratch_folder() {
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::u8path(name_), ignored);
  }
  scratch_folder(const scratch_folder&) = delete;
  scratch_folder& operator=(const scratch_folder&) = delete;

  const std::string& name() const { return name_; }
  // The path of `file` in the folder.
  std::string path(const std::string& file) const { return name_ + "/" + file; }

 private:
  std::string name_;
};

#endif  // DAREVE_TESTS_SCRATCH_FILE_H_
