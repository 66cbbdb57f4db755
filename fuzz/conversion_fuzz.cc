// Fuzz target: both stages on arbitrary container bytes.
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "common/platform.h"
#include "fuzz_support.h"
#include "input/container.h"
#include "output/glossary_format.h"
#include "output/glossary_writer.h"

namespace {

const std::string& temp_dir() {
  static std::string dir = [] {
    std::string path = scratch_dir() + "/tmp";
    FUZZ_CHECK(mkdir(path.c_str(), 0700) == 0, "scratch temporary folder");
    FUZZ_CHECK(setenv("TMPDIR", path.c_str(), 1) == 0, "TMPDIR");
    return path;
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  silence_stdout();
  temp_dir();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input = scratch_dir() + "/in.qdx";
  const std::string output = scratch_dir() + "/in.gls";
  write_whole_file(input, data, size);
  FUZZ_CHECK(compose_header("T", "A", "D"), "compose header");
  static char work[path_capacity];
  std::strcpy(work, (scratch_dir() + "/in.dat").c_str());

  int unpacked = unpack_container(input.c_str(), work, sizeof work);
  std::string kept = read_whole_file(input);
  FUZZ_CHECK(kept.size() == size && (size == 0 || std::memcmp(kept.data(), data, size) == 0),
             "the input is never changed");
  FUZZ_CHECK(unpacked || size >= 6 || !path_exists(work), "short input makes no work file");
  FUZZ_CHECK(dir_is_empty(temp_dir()), "the temporary payload file is removed on every path");
  if (unpacked) {
    FUZZ_CHECK(write_glossary_source(work) == 1, "the writing stage succeeds");
    FUZZ_CHECK(!path_exists(work), "the work file is removed");
    check_glossary_source(read_whole_file(output));
  }
  empty_dir(temp_dir());
  empty_dir(scratch_dir());
  return 0;
}
