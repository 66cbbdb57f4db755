// Fuzz target: a whole conversion on arbitrary container bytes, from the
// name to the exit status.  Its oracle is zlib's inflate fed a byte at a
// time, checked against zlib's own gzip file reader, and the plain model
// applied to what it decodes: the status, both consoles, the glossary
// source and what is left on disk must be what they say.
#include <stdlib.h>
#include <sys/stat.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/platform.h"
#include "common/conversion.h"
#include "driver/convert.h"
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

// What a payload decodes to.
struct decoded_payload {
  bool damaged = false;    // the compressed data cannot be decoded
  bool cut_short = false;  // the payload ends inside a gzip member
  std::string records;
};

// Decodes `payload` with zlib's inflate fed one byte at a time, around the
// members as the gzip file reader goes: a payload without the signature
// is taken as it is; after a member, only a signature starts another.
decoded_payload decode_bytewise(const std::string& payload) {
  decoded_payload decoded;
  auto signature_at = [&payload](std::size_t at) {
    return at + 2 <= payload.size() && payload[at] == '\x1f' && payload[at + 1] == '\x8b';
  };
  if (!signature_at(0)) {
    decoded.records = payload;
    return decoded;
  }
  z_stream stream{};
  FUZZ_CHECK(inflateInit2(&stream, 15 + 16) == Z_OK, "inflateInit2");
  std::size_t at = 0;
  unsigned char out[4096];
  int status = Z_STREAM_END;
  while (status == Z_STREAM_END && signature_at(at)) {
    inflateReset(&stream);
    do {
      std::size_t given = at < payload.size() ? 1 : 0;
      stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(payload.data() + at));
      stream.avail_in = static_cast<uInt>(given);
      stream.next_out = out;
      stream.avail_out = sizeof out;
      status = inflate(&stream, Z_NO_FLUSH);
      at += given - stream.avail_in;
      decoded.records.append(reinterpret_cast<char*>(out), sizeof out - stream.avail_out);
    } while (status == Z_OK);
  }
  decoded.cut_short = status == Z_BUF_ERROR;
  decoded.damaged = status != Z_STREAM_END && status != Z_BUF_ERROR;
  inflateEnd(&stream);
  return decoded;
}

// Decodes `payload` with zlib's own gzip file reader.
decoded_payload decode_with_gzip_reader(const std::string& payload) {
  const std::string name = scratch_dir() + "/payload.gz";
  write_whole_file(name, reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size());
  gzFile file = gzopen(name.c_str(), "rb");
  FUZZ_CHECK(file != nullptr, "open the payload");
  decoded_payload decoded;
  char chunk[4096];
  int count;
  while ((count = gzread(file, chunk, sizeof chunk)) > 0)
    decoded.records.append(chunk, static_cast<std::size_t>(count));
  decoded.damaged = count < 0;
  decoded.cut_short = gzclose(file) == Z_BUF_ERROR;
  remove_file(name.c_str());
  return decoded;
}

// Decodes the payload of the container `data` (from the offset its byte 5
// names), here in the harness.  zlib's gzip file reader vouches for the
// bytewise decoding, save where it stops early: it takes a payload cut as
// its output buffer fills for a whole one, and it can end a cut payload
// without the bytes inflate still held.  Its bytes then begin the
// bytewise ones.
decoded_payload decode_payload(const std::uint8_t* data, std::size_t size) {
  std::size_t offset = data[5] < size ? data[5] : size;
  std::string payload(reinterpret_cast<const char*>(data) + offset, size - offset);
  decoded_payload decoded = decode_bytewise(payload);
  decoded_payload reference = decode_with_gzip_reader(payload);
  if (reference.damaged) {
    FUZZ_CHECK(decoded.damaged, "damage the gzip reader finds is found bytewise");
  } else if (!decoded.damaged) {
    FUZZ_CHECK(decoded.records.compare(0, reference.records.size(), reference.records) == 0,
               "the gzip reader's bytes begin the bytewise ones");
    FUZZ_CHECK(!reference.cut_short || decoded.cut_short,
               "a cut the gzip reader reports is found bytewise");
    FUZZ_CHECK(decoded.cut_short || (decoded.records == reference.records && !reference.cut_short),
               "a whole payload decodes to the same bytes both ways");
  }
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
  take_console();

  // The container's first five bytes are never read: bit 0 of the first
  // asks for the full text.
  const bool full_text = size > 0 && (data[0] & 1) != 0;
  static conversion c;
  static written_sources written;
  written.count = 0;
  start_conversion(c, input.c_str(),
                   conversion_options{nullptr, full_text ? text_rules::full : text_rules::plain, 0, 0});
  FUZZ_CHECK(compose_header(c.header, "T", "A", "D"), "compose header");
  capture_errors();
  int status = convert_glossary(c, written);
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
                                       full_text);
      FUZZ_CHECK(errors == expected_warnings(input, decoded.cut_short, count),
                 "the warnings are the cut the oracle finds and the terms the model finds");
      int expected = decoded.cut_short || count == 0 ? exit_warning : exit_success;
      FUZZ_CHECK(status == expected, "the exit status follows the warnings");
    }
  }
  empty_dir(temp_dir());
  empty_dir(scratch_dir());
  return 0;
}
