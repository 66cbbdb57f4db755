#include "input/container.h"

#include <array>
#include <string>

#include "common/owned_file.h"
#include "common/new_file.h"
#include "common/platform.h"
#include "input/gzip_decoder.h"

namespace {

// Byte of the container that holds the payload offset.
constexpr std::size_t payload_offset_position = 5;

constexpr char temp_file_prefix[] = "qdx";

// How a call on the temporary payload file failed.
enum class temp_call {
  platform,  // a call of the platform layer
  io,        // a C stream call
};

// Notes that something failed in the temporary folder, for the input of
// `c`: for the reason `cause`, or for the system's last error of the
// `call` when that is nullptr.  The user knows the folder, not the
// file's name.
void note_temp_failure(conversion& c, temp_call call, const char* cause = nullptr) {
  int code = call == temp_call::io ? last_io_error() : last_system_error();
  note_temp_folder_failure(c.failure, c.input, cause, code);
}

// Reads up to `count` bytes of `input`, the input of `c`, into `bytes`.
// Returns how many it read (fewer only at the end of the input), or -1
// on a read error (noted).
long read_input(conversion& c, std::FILE* input, unsigned char* bytes, std::size_t count) {
  clear_io_error();
  std::size_t got = std::fread(bytes, 1, count, input);
  if (got < count && std::ferror(input)) {
    note_io_failure(c.failure, c.input);
    return -1;
  }
  return static_cast<long>(got);
}

// Copies everything from `input`'s current position to its end into the
// temporary payload file `temp`.  Returns true at the end of the input,
// false on a read or write error.
bool copy_to_end(conversion& c, std::FILE* input, std::FILE* temp,
                 std::vector<unsigned char>& chunk) {
  for (;;) {
    long got = read_input(c, input, chunk.data(), chunk.size());
    if (got < 0)
      return false;
    std::size_t count = static_cast<std::size_t>(got);
    c.payload_size += count;
    if (!write_stream(temp, chunk.data(), count)) {
      note_temp_failure(c, temp_call::io);
      return false;
    }
    if (count < chunk.size())
      return true;
  }
}

// Copies the payload of `input` into the temporary payload file `temp`,
// printing the payload offset.  The input is read as a stream, from its
// start, so that a pipe serves as well as a file: the bytes before the
// payload are read and dropped, and a payload that begins inside the
// container's first six bytes begins with those already read.  Returns
// true, or false on failure.
bool copy_payload(conversion& c, std::FILE* input, owned_file& temp,
                  std::vector<unsigned char>& chunk) {
  std::array<unsigned char, payload_offset_position + 1> head;
  long got = read_input(c, input, head.data(), head.size());
  if (got < 0)
    return false;
  if (static_cast<std::size_t>(got) < head.size()) {
    note_failure(c.failure, c.input, "too short to be a compiled glossary");
    return false;
  }
  const std::size_t offset = head[payload_offset_position];
  if (c.show_progress) {
    std::printf("zlib header@0x%X\n", static_cast<unsigned>(offset));
    std::fflush(stdout);
  }
  if (offset < head.size()) {
    c.payload_size += head.size() - offset;
    if (!write_stream(temp.get(), head.data() + offset, head.size() - offset)) {
      note_temp_failure(c, temp_call::io);
      return false;
    }
  } else if (read_input(c, input, chunk.data(), offset - head.size()) < 0) {
    return false;
  }
  if (!copy_to_end(c, input, temp.get(), chunk))
    return false;
  if (!close_file(temp)) {
    note_temp_failure(c, temp_call::io);
    return false;
  }
  return true;
}

// Notes why decoding the payload of `c` into its work file ended in
// `outcome`, when it is a failure.  Returns true when it is not (a whole or
// cut payload), false when it is.
bool note_decoding_failure(conversion& c, gzip_outcome outcome) {
  switch (outcome) {
    case gzip_outcome::whole:
    case gzip_outcome::not_compressed:
    case gzip_outcome::cut_short:
      return true;
    case gzip_outcome::damaged:
      note_failure(c.failure, c.input, "damaged compressed data");
      break;
    case gzip_outcome::no_memory:
      note_failure(c.failure, c.input, "out of memory");
      break;
    case gzip_outcome::read_error:
      note_temp_failure(c, temp_call::io);
      break;
    case gzip_outcome::write_error:
      note_io_failure(c.failure, c.work_file);
      break;
  }
  return false;
}

// Creates the work file of `c`, never replacing an existing file: in the
// temporary folder as qdxNNNN.dat when c.work_in_temp, else beside the
// input as stem + ".dat", or while that name is taken (or is where the
// glossary source goes) the next of stem + ".1.dat", stem + ".2.dat", ...
// Names it in c.work_file.  Returns it open for binary writing, or
// nullptr on failure (noted).
std::FILE* create_work_file(conversion& c) {
  char tried[path_capacity] = "";
  std::FILE* file =
      c.work_in_temp
          ? create_temp_file(temp_file_prefix, ".dat", tried, sizeof tried)
          : create_first_free(tried, sizeof tried, c.input.c_str(), c.stem, ".dat",
                              file_access::usual, output_name(c).c_str());
  if (file != nullptr)
    c.work_file = tried;
  else if (c.work_in_temp)
    note_temp_failure(c, temp_call::platform, tried[0] == '\0' ? no_free_name : nullptr);
  else if (tried[0] == '\0')
    note_failure(c.failure, c.input, no_free_name);
  else
    note_system_failure(c.failure, tried);
  return file;
}

// Decompresses the payload file of `c` into a new work file.  Returns
// true at the end of the payload, false on failure; c.cut_short is
// true when the payload ended inside a gzip member.
bool decompress_payload(conversion& c, container_buffers& buffers) {
  owned_file work(create_work_file(c));
  if (!work)
    return false;
  owned_file payload(open_for_reading(c.payload_file.c_str()));
  if (!payload) {
    note_temp_failure(c, temp_call::platform);
    return false;
  }
  gzip_buffers gzip{buffers.compressed.data(), buffers.compressed.size(), buffers.chunk.data(),
                    buffers.chunk.size(), nullptr};
  if (auto progress = c.options->progress) {
    const std::uint64_t size = c.payload_size;
    gzip.on_read = [progress, size](std::uint64_t read) {
      progress(conversion_stage::unpacking, read, size);
    };
  }
  gzip_outcome outcome = decode_gzip(payload.get(), work.get(), gzip);
  // The progress of the writing stage is told in shares of the work file.
  if (c.options->progress != nullptr)
    c.work_size = static_cast<std::uint64_t>(std::ftell(work.get()));
  if (!note_decoding_failure(c, outcome))
    return false;
  c.cut_short = outcome == gzip_outcome::cut_short;
  c.not_compressed = outcome == gzip_outcome::not_compressed;
  if (!close_file(work)) {
    note_io_failure(c.failure, c.work_file);
    return false;
  }
  return true;
}

// Creates the temporary payload file of `c` and names it in
// c.payload_file.  Returns it open for binary writing, or nullptr on
// failure (noted).
std::FILE* create_payload_file(conversion& c) {
  char tried[path_capacity] = "";
  std::FILE* file = create_temp_file(temp_file_prefix, ".tmp", tried, sizeof tried);
  if (file != nullptr)
    c.payload_file = tried;
  else
    note_temp_failure(c, temp_call::platform, tried[0] == '\0' ? no_free_name : nullptr);
  return file;
}

}  // namespace

bool unpack_container(conversion& c, container_buffers& buffers) {
  buffers.chunk.resize(copy_chunk_size);
  buffers.compressed.resize(compressed_buffer_size);
  if (is_wildcard_pattern(c.input.c_str())) {
    // What the run's wildcards left: a pattern that matched no file.
    note_failure(c.failure, c.input, "no file matches");
    return false;
  }
  owned_file input_file(c.from_stdin ? nullptr : open_for_reading(c.input.c_str()));
  if (!c.from_stdin && !input_file) {
    note_system_failure(c.failure, c.input);
    return false;
  }
  std::FILE* input = c.from_stdin ? standard_input_in_binary() : input_file.get();
  owned_file temp(create_payload_file(c));
  if (!temp)
    return false;
  bool unpacked = copy_payload(c, input, temp, buffers.chunk);
  input_file.reset();
  temp.reset();
  unpacked = unpacked && decompress_payload(c, buffers);
  // The payload file only ever holds a copy of the input's bytes: it goes
  // whatever the outcome.
  remove_file(c.payload_file.c_str());
  c.payload_file.clear();
  return unpacked;
}
