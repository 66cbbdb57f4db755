// Fuzz target: both stages on arbitrary container bytes.  Where the
// unpacking stage succeeds, the work file and the glossary source are
// compared with the plain model applied to the payload as zlib's own gzip
// reader decodes it.
#include <stdlib.h>
#include <sys/stat.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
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

// Decodes the payload of the container `data` (from the offset its byte 5
// names) with zlib's gzip reader, here in the harness.  Returns false when
// the reader reports damage.
bool decode_payload(const std::uint8_t* data, std::size_t size, std::string& records) {
  std::size_t offset = data[5] < size ? data[5] : size;
  const std::string payload = scratch_dir() + "/payload.gz";
  write_whole_file(payload, data + offset, size - offset);
  gzFile file = gzopen(payload.c_str(), "rb");
  FUZZ_CHECK(file != nullptr, "open the payload");
  char chunk[4096];
  int count;
  while ((count = gzread(file, chunk, sizeof chunk)) > 0)
    records.append(chunk, static_cast<std::size_t>(count));
  gzclose(file);
  remove_file(payload.c_str());
  return count == 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  capture_console();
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
  take_console();

  int unpacked = unpack_container(input.c_str(), work, sizeof work);
  std::string kept = read_whole_file(input);
  FUZZ_CHECK(kept.size() == size && (size == 0 || std::memcmp(kept.data(), data, size) == 0),
             "the input is never changed");
  FUZZ_CHECK(unpacked || size >= 6 || !path_exists(work), "short input makes no work file");
  FUZZ_CHECK(dir_is_empty(temp_dir()), "the temporary payload file is removed on every path");
  if (unpacked) {
    std::string records;
    FUZZ_CHECK(decode_payload(data, size, records), "zlib's reader accepts what the stage did");
    FUZZ_CHECK(read_whole_file(work) == records, "the work file holds the decoded payload");
    char offset_line[32];
    std::snprintf(offset_line, sizeof offset_line, "zlib header@0x%X\n", data[5]);
    FUZZ_CHECK(take_console() == offset_line, "the console shows the payload offset");
    FUZZ_CHECK(write_glossary_source(work) == 1, "the writing stage succeeds");
    FUZZ_CHECK(!path_exists(work), "the work file is removed");
    check_against_model(output, records);
  }
  empty_dir(temp_dir());
  empty_dir(scratch_dir());
  return 0;
}
