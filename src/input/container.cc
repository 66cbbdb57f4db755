#include "input/container.h"

#include <array>
#include <cstring>

#include "common/failure.h"
#include "common/file_handle.h"
#include "common/file_names.h"
#include "common/new_file.h"
#include "common/platform.h"
#include "common/progress.h"
#include "input/gzip_decoder.h"

namespace {

// Byte of the container that holds the payload offset.
constexpr long payload_offset_position = 5;

constexpr char temp_file_prefix[] = "qdx";

// One chunk serves the copy, then takes the decoded bytes; the compressed
// bytes have a buffer of their own, as large as zlib's gzip reader would
// take.
using copy_chunk = std::array<unsigned char, 128 * 1024>;
using compressed_buffer = std::array<unsigned char, 64 * 1024>;

// How a call on the temporary payload file failed.
enum class temp_call {
  platform,  // a call of the platform layer
  io,        // a C stream call
};

// Notes that something failed on the temporary payload file, for the
// reason `cause`, or for the system's last error of the `call` when that
// is nullptr: the user knows its folder, not its name.
void note_temp_failure(temp_call call, const char* cause = nullptr) {
  int code = call == temp_call::io ? last_io_error() : last_system_error();
  char folder[path_capacity];
  if (!temp_directory(folder, sizeof folder))
    folder[0] = '\0';
  std::size_t length = std::strlen(folder);
  if (length > 1)
    folder[length - 1] = '\0';  // the separator that ends it
  if (cause != nullptr)
    note_failure(folder, cause);
  else
    note_system_error(folder, code);
}

// Reads the payload offset from `input` (named `input_path`).  Returns it,
// or -1 when the input is too short or unreadable.
int read_payload_offset(std::FILE* input, const char* input_path) {
  if (!seek_file(input, payload_offset_position)) {
    note_io_failure(input_path);
    return -1;
  }
  int offset = std::fgetc(input);
  if (offset != EOF)
    return offset;
  if (std::ferror(input))
    note_io_failure(input_path);
  else
    note_failure(input_path, "too short to be a compiled glossary");
  return -1;
}

// Writes the first `count` bytes of `chunk` to `file`.  Returns 1, or 0 on
// failure.
int write_chunk(std::FILE* file, const copy_chunk& chunk, std::size_t count) {
  return count == 0 || std::fwrite(chunk.data(), 1, count, file) == count;
}

// Copies everything from `input`'s current position to its end into the
// temporary payload file `temp`.  Returns 1 at the end of the input, 0 on
// a read or write error or an interrupt.
int copy_to_end(std::FILE* input, const char* input_path, std::FILE* temp, copy_chunk& chunk) {
  for (;;) {
    if (interrupted())
      return 0;
    std::size_t count = std::fread(chunk.data(), 1, chunk.size(), input);
    if (count < chunk.size() && std::ferror(input)) {
      note_io_failure(input_path);
      return 0;
    }
    if (!write_chunk(temp, chunk, count)) {
      note_temp_failure(temp_call::io);
      return 0;
    }
    if (count < chunk.size())
      return 1;
  }
}

// Copies the payload of `input` into the temporary payload file `temp`,
// printing the payload offset.  Returns 1, or 0 on failure.
int copy_payload(std::FILE* input, const char* input_path, file_handle& temp,
                 copy_chunk& chunk) {
  int offset = read_payload_offset(input, input_path);
  if (offset < 0)
    return 0;
  if (progress_shown()) {
    std::printf("zlib header@0x%X\n", static_cast<unsigned>(offset));
    std::fflush(stdout);
  }
  if (!seek_file(input, static_cast<unsigned>(offset))) {
    note_io_failure(input_path);
    return 0;
  }
  if (!copy_to_end(input, input_path, temp.get(), chunk))
    return 0;
  if (!close_file(temp)) {
    note_temp_failure(temp_call::io);
    return 0;
  }
  return 1;
}

// Notes why decoding the payload of `input_path` into the work file
// `work_path` ended in `outcome`, when it is a failure.  Returns 1 when it
// is not (a whole or cut payload), 0 when it is.
int note_decoding_failure(gzip_outcome outcome, const char* input_path, const char* work_path) {
  switch (outcome) {
    case gzip_outcome::whole:
    case gzip_outcome::cut_short:
      return 1;
    case gzip_outcome::damaged:
      note_failure(input_path, "damaged compressed data");
      break;
    case gzip_outcome::no_memory:
      note_failure(input_path, "out of memory");
      break;
    case gzip_outcome::read_error:
      note_temp_failure(temp_call::io);
      break;
    case gzip_outcome::write_error:
      note_io_failure(work_path);
      break;
    case gzip_outcome::interrupted:
      break;
  }
  return 0;
}

// Decompresses the temporary payload file `temp_name` into a new work
// file named after `input_path`, whose name is left in `work_path`.
// Returns 1 at the end of the payload, 0 on failure or an interrupt;
// *cut_short is 1 when the payload ended inside a gzip member.
int decompress_payload(const char* temp_name, const char* input_path, char* work_path,
                       std::size_t size, copy_chunk& chunk, int* cut_short) {
  file_handle work(create_work_file(input_path, work_path, size));
  if (!work)
    return 0;
  file_handle payload(open_for_reading(temp_name));
  if (!payload) {
    note_temp_failure(temp_call::platform);
    return 0;
  }
  static compressed_buffer compressed;
  gzip_buffers buffers{compressed.data(), compressed.size(), chunk.data(), chunk.size()};
  gzip_outcome outcome = decode_gzip(payload.get(), work.get(), buffers);
  if (!note_decoding_failure(outcome, input_path, work_path))
    return 0;
  *cut_short = outcome == gzip_outcome::cut_short;
  if (!close_file(work)) {
    note_io_failure(work_path);
    return 0;
  }
  return 1;
}

}  // namespace

std::FILE* create_work_file(const char* input_path, char* work_path, std::size_t size) {
  work_path[0] = '\0';
  long stem = stem_length(input_path, path_separators);
  if (stem < 0)
    return nullptr;
  std::FILE* file = create_first_free(work_path, size, input_path,
                                      static_cast<std::size_t>(stem), ".dat", file_access::usual);
  if (file == nullptr) {
    if (work_path[0] == '\0')
      note_failure(input_path, no_free_name);
    else
      note_system_failure(work_path);
    work_path[0] = '\0';
  }
  return file;
}

int first_free_work_name(const char* input_path, char* work_name, std::size_t size) {
  for (unsigned number = 0; number <= max_name_number; ++number) {
    if (!make_work_name(work_name, size, input_path, number, path_separators))
      return 0;
    if (!name_taken(work_name))
      return 1;
  }
  return 0;
}

int unpack_container(const char* input_path, char* work_path, std::size_t work_path_size,
                     int* cut_short) {
  static copy_chunk chunk;
  static char temp_name[path_capacity];
  work_path[0] = '\0';
  *cut_short = 0;
  file_handle input(open_for_reading(input_path));
  if (!input) {
    note_system_failure(input_path);
    return 0;
  }
  file_handle temp(create_temp_file(temp_file_prefix, temp_name, sizeof temp_name));
  if (!temp) {
    note_temp_failure(temp_call::platform, temp_name[0] == '\0' ? no_free_name : nullptr);
    return 0;
  }
  int unpacked = copy_payload(input.get(), input_path, temp, chunk);
  input.reset();
  temp.reset();
  if (unpacked)
    unpacked =
        decompress_payload(temp_name, input_path, work_path, work_path_size, chunk, cut_short);
  // The payload file only ever holds a copy of the input's bytes: it goes
  // whatever the outcome.
  remove_file(temp_name);
  return unpacked;
}
