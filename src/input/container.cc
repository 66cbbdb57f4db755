#include "input/container.h"

#include <zlib.h>

#include <array>
#include <cstring>

#include "common/file_handle.h"
#include "common/file_names.h"
#include "common/new_file.h"
#include "common/platform.h"

namespace {

// Byte of the container that holds the payload offset.
constexpr long payload_offset_position = 5;

constexpr char temp_file_prefix[] = "qdx";

// One chunk serves both the copy and the decompression.
using copy_chunk = std::array<unsigned char, 128 * 1024>;

struct gz_closer {
  void operator()(gzFile file) const { gzclose(file); }
};
using gz_handle = std::unique_ptr<gzFile_s, gz_closer>;

// Reads the payload offset from `input`.  Returns it, or -1 when the input
// is too short or unreadable.
int read_payload_offset(std::FILE* input) {
  if (!seek_file(input, payload_offset_position))
    return -1;
  int offset = std::fgetc(input);
  return offset == EOF ? -1 : offset;
}

// Writes the first `count` bytes of `chunk` to `file`.  Returns 1, or 0 on
// failure.
int write_chunk(std::FILE* file, const copy_chunk& chunk, std::size_t count) {
  return count == 0 || std::fwrite(chunk.data(), 1, count, file) == count;
}

// Copies everything from `input`'s current position to its end into
// `output`.  Returns 1 at the end of the input, 0 on a read or write error
// or an interrupt.
int copy_to_end(std::FILE* input, std::FILE* output, copy_chunk& chunk) {
  for (;;) {
    if (interrupted())
      return 0;
    std::size_t count = std::fread(chunk.data(), 1, chunk.size(), input);
    if (!write_chunk(output, chunk, count))
      return 0;
    if (count < chunk.size())
      return !std::ferror(input);
  }
}

// Copies the payload of `input` into the temporary payload file `temp`,
// printing the payload offset.  Returns 1, or 0 on failure.
int copy_payload(std::FILE* input, file_handle& temp, copy_chunk& chunk) {
  int offset = read_payload_offset(input);
  if (offset < 0)
    return 0;
  std::printf("zlib header@0x%X\n", static_cast<unsigned>(offset));
  std::fflush(stdout);
  if (!seek_file(input, static_cast<unsigned>(offset)) || !copy_to_end(input, temp.get(), chunk))
    return 0;
  return close_file(temp);
}

// Opens `path` with zlib's gzip reader.  Returns nullptr on failure.
gzFile open_gzip_for_reading(const char* path) {
  int descriptor = open_descriptor_for_reading(path);
  if (descriptor < 0)
    return nullptr;
  gzFile file = gzdopen(descriptor, "rb");
  if (file == nullptr)
    close_descriptor(descriptor);
  return file;
}

// Decompresses the temporary payload file `temp_name` into a new work
// file named after `input_path`, whose name is left in `work_path`.
// Returns 1 at the end of the gzip stream, 0 on failure or an interrupt.
int decompress_payload(const char* temp_name, const char* input_path, char* work_path,
                       std::size_t size, copy_chunk& chunk) {
  file_handle work(create_work_file(input_path, work_path, size));
  if (!work)
    return 0;
  gz_handle payload(open_gzip_for_reading(temp_name));
  if (!payload)
    return 0;
  // Reads of at least twice the reader's buffer inflate straight into the
  // chunk, with no copy through the reader's own output buffer.
  gzbuffer(payload.get(), static_cast<unsigned>(chunk.size() / 2));
  while (!gzeof(payload.get())) {
    if (interrupted())
      return 0;
    int count = gzread(payload.get(), chunk.data(), static_cast<unsigned>(chunk.size()));
    if (count < 0 || !write_chunk(work.get(), chunk, static_cast<std::size_t>(count)))
      return 0;
    if (count == 0)
      break;  // nothing more will come; never spin on an empty read
  }
  // A cut payload ends with Z_BUF_ERROR: what was decoded is kept.
  int closed = gzclose(payload.release());
  if (closed != Z_OK && closed != Z_BUF_ERROR)
    return 0;
  return close_file(work);
}

}  // namespace

std::FILE* create_work_file(const char* input_path, char* work_path, std::size_t size) {
  work_path[0] = '\0';
  long stem = stem_length(input_path, path_separators);
  if (stem < 0)
    return nullptr;
  std::FILE* file = create_first_free(work_path, size, input_path,
                                      static_cast<std::size_t>(stem), ".dat", file_access::usual);
  if (file == nullptr)
    work_path[0] = '\0';
  return file;
}

int unpack_container(const char* input_path, char* work_path, std::size_t work_path_size) {
  static copy_chunk chunk;
  static char temp_name[path_capacity];
  work_path[0] = '\0';
  file_handle input(open_for_reading(input_path));
  if (!input)
    return 0;
  file_handle temp(create_temp_file(temp_file_prefix, temp_name, sizeof temp_name));
  if (!temp)
    return 0;
  int unpacked = copy_payload(input.get(), temp, chunk);
  input.reset();
  temp.reset();
  if (unpacked)
    unpacked = decompress_payload(temp_name, input_path, work_path, work_path_size, chunk);
  // The payload file only ever holds a copy of the input's bytes: it goes
  // whatever the outcome.
  remove_file(temp_name);
  return unpacked;
}
