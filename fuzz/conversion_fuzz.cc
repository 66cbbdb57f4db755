// Fuzz target: a whole conversion on arbitrary container bytes, from the
// name to the exit status.  Its oracle is zlib's own gzip reader, run here
// on the payload, and the plain model applied to what it decodes: the
// status, both consoles, the glossary source and what is left on disk
// must be what they say.
#include <stdlib.h>
#include <sys/stat.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/platform.h"
#include "driver/conversion.h"
#include "fuzz_support.h"
#include "output/glossary_format.h"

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

// What zlib's gzip reader makes of a payload.
struct decoded_payload {
  bool damaged = false;    // the reader reports an error
  bool cut_short = false;  // it ran out of input inside the stream
  std::string records;
};

// Decodes the payload of the container `data` (from the offset its byte 5
// names) with zlib's gzip reader, here in the harness.
decoded_payload decode_payload(const std::uint8_t* data, std::size_t size) {
  std::size_t offset = data[5] < size ? data[5] : size;
  const std::string payload = scratch_dir() + "/payload.gz";
  write_whole_file(payload, data + offset, size - offset);
  gzFile file = gzopen(payload.c_str(), "rb");
  FUZZ_CHECK(file != nullptr, "open the payload");
  decoded_payload decoded;
  char chunk[4096];
  int count;
  while ((count = gzread(file, chunk, sizeof chunk)) > 0)
    decoded.records.append(chunk, static_cast<std::size_t>(count));
  decoded.damaged = count < 0;
  decoded.cut_short = gzclose(file) == Z_BUF_ERROR;
  remove_file(payload.c_str());
  return decoded;
}

// The standard error lines of a conversion of `name` that warns, if at all,
// of a payload cut short and of a source without a term.
std::string expected_warnings(const std::string& name, bool cut_short, long count) {
  std::string lines;
  if (cut_short)
    lines += "dareve: warning: " + name + ": payload cut short, terms may be missing\n";
  if (count == 0)
    lines += "dareve: warning: " + name + ": no term written\n";
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  capture_console();
  temp_dir();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input = scratch_dir() + "/in.qdx";
  const std::string work = scratch_dir() + "/in.dat";
  const std::string output = scratch_dir() + "/in.gls";
  write_whole_file(input, data, size);
  FUZZ_CHECK(compose_header("T", "A", "D"), "compose header");
  take_console();

  // The container's first five bytes are never read: bit 0 of the first
  // asks for the full text.
  run_settings settings{};
  settings.full_text = size > 0 && (data[0] & 1) != 0;
  capture_errors();
  int status = convert_glossary(input.c_str(), settings);
  std::string errors = take_errors();
  std::string kept = read_whole_file(input);
  FUZZ_CHECK(kept.size() == size && (size == 0 || std::memcmp(kept.data(), data, size) == 0),
             "the input is never changed");
  FUZZ_CHECK(dir_is_empty(temp_dir()), "the temporary payload file is removed on every path");
  FUZZ_CHECK(!path_exists(work), "the work file is removed on every path");

  if (size < 6) {
    FUZZ_CHECK(status == exit_failure, "a short input fails");
    FUZZ_CHECK(take_console() == "error uncompressing QDX.\n", "the short input's message");
    FUZZ_CHECK(errors == "dareve: " + input + ": too short to be a compiled glossary\n",
               "the short input's cause");
    FUZZ_CHECK(!path_exists(output), "a failed run writes no glossary source");
  } else {
    decoded_payload decoded = decode_payload(data, size);
    char offset_line[32];
    std::snprintf(offset_line, sizeof offset_line, "zlib header@0x%X\n", data[5]);
    std::string console = take_console();
    FUZZ_CHECK(console.compare(0, std::strlen(offset_line), offset_line) == 0,
               "the console shows the payload offset");
    if (decoded.damaged) {
      FUZZ_CHECK(status == exit_failure, "a damaged payload fails");
      FUZZ_CHECK(console == std::string(offset_line) + "error uncompressing QDX.\n",
                 "the damaged payload's message");
      FUZZ_CHECK(errors == "dareve: " + input + ": damaged compressed data\n",
                 "the damaged payload's cause");
      FUZZ_CHECK(!path_exists(output), "a failed run writes no glossary source");
    } else {
      long count = check_against_model(output, decoded.records,
                                       console.substr(std::strlen(offset_line)),
                                       settings.full_text != 0);
      FUZZ_CHECK(errors == expected_warnings(input, decoded.cut_short, count),
                 "the warnings are the damage zlib reports and the terms the model finds");
      int expected = decoded.cut_short || count == 0 ? exit_warning : exit_success;
      FUZZ_CHECK(status == expected, "the exit status follows the warnings");
    }
  }
  empty_dir(temp_dir());
  empty_dir(scratch_dir());
  return 0;
}
