#include "input/container.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "common/owned_file.h"
#include "common/new_file.h"
#include "common/platform.h"
#include "input/foreign_file.h"
#include "input/gzip_decoder.h"

namespace {

// Byte of the container that holds the payload offset.
constexpr std::size_t payload_offset_position = 5;

constexpr char temp_file_prefix[] = "qdx";

// One unpacking under way: what was asked, what it made so far, and the
// temporary payload file it holds.
struct unpacking {
  const unpack_request& request;
  status& out;
  unpacked_payload& made;
  failure_note& failure;
  std::string payload_file;       // in the temporary folder, while it exists
  std::uint64_t payload_size = 0;  // its bytes
};

// How a call on the temporary payload file failed.
enum class temp_call {
  platform,  // a call of the platform layer
  io,        // a C stream call
};

// Notes that something failed in the temporary folder, for the input of
// `u`: for the reason `cause`, or for the system's last error of the
// `call` when that is nullptr.  The user knows the folder, not the
// file's name.
void note_temp_failure(unpacking& u, temp_call call, const char* cause = nullptr) {
  int code = call == temp_call::io ? last_io_error() : last_system_error();
  note_temp_folder_failure(u.failure, u.request.input, cause, code);
}

// Reads up to `count` bytes of `input`, the input of `u`, into `bytes`.
// Returns how many it read (fewer only at the end of the input), or -1
// on a read error (noted).
long read_input(unpacking& u, std::FILE* input, unsigned char* bytes, std::size_t count) {
  clear_io_error();
  std::size_t got = std::fread(bytes, 1, count, input);
  if (got < count && std::ferror(input)) {
    note_io_failure(u.failure, u.request.input);
    return -1;
  }
  return static_cast<long>(got);
}

// Copies everything from `input`'s current position to its end into the
// temporary payload file `temp`.  Returns true at the end of the input,
// false on a read or write error.
bool copy_to_end(unpacking& u, std::FILE* input, std::FILE* temp,
                 std::vector<unsigned char>& chunk) {
  for (;;) {
    long got = read_input(u, input, chunk.data(), chunk.size());
    if (got < 0)
      return false;
    std::size_t count = static_cast<std::size_t>(got);
    u.payload_size += count;
    if (!write_stream(temp, chunk.data(), count)) {
      note_temp_failure(u, temp_call::io);
      return false;
    }
    if (count < chunk.size())
      return true;
  }
}

// Creates the temporary payload file of `u` and names it in
// u.payload_file.  Returns it open for binary writing, or nullptr on
// failure (noted).
std::FILE* create_payload_file(unpacking& u) {
  char tried[path_capacity] = "";
  std::FILE* file = create_temp_file(temp_file_prefix, ".tmp", tried, sizeof tried);
  if (file != nullptr)
    u.payload_file = tried;
  else
    note_temp_failure(u, temp_call::platform, tried[0] == '\0' ? no_free_name : nullptr);
  return file;
}

// Returns true when the payload of the file whose first `length` bytes
// are `head` begins with the gzip signature, at `offset`.
bool payload_is_gzip(const unsigned char* head, std::size_t length, std::size_t offset) {
  return offset + 2 <= length && head[offset] == 0x1F && head[offset + 1] == 0x8B;
}

// Reads the head of `input` into `head` (foreign_head_size bytes, fewer
// only at the end of the input), tells the payload offset, and judges the
// file: one too short for a compiled glossary, or one whose payload has no
// gzip signature and that is another format (unless the request reads any
// file), fails, noted.  Returns the head's length, or -1 on failure.
long read_head(unpacking& u, std::FILE* input, unsigned char* head) {
  const long got = read_input(u, input, head, foreign_head_size);
  if (got < 0)
    return -1;
  const auto length = static_cast<std::size_t>(got);
  if (length <= payload_offset_position) {
    note_failure(u.failure, u.request.input, "too short to be a compiled glossary");
    return -1;
  }
  const std::size_t offset = head[payload_offset_position];
  tell_payload_offset(u.out, u.request.input, static_cast<unsigned>(offset));
  if (!u.request.read_any && !payload_is_gzip(head, length, offset)) {
    const foreign_kind kind = foreign_file_kind(head, length);
    if (kind != foreign_kind::none) {
      note_failure(u.failure, u.request.input, foreign_file_words(kind));
      return -1;
    }
  }
  return got;
}

// Begins copying the payload of `input` into a new temporary payload
// file: the input is read as a stream, from its start, so that a pipe
// serves as well as a file.  Its head is read and judged first
// (read_head), before anything is made; the bytes before the payload are
// dropped.  Writes the payload's bytes the head holds, kept in
// `head_part` too.  Returns the payload file, open for writing, or nullptr
// on failure (noted); *input_ended says whether the input ended within
// the head.
std::FILE* begin_payload_copy(unpacking& u, std::FILE* input,
                              std::vector<unsigned char>& head_part, bool* input_ended) {
  std::array<unsigned char, foreign_head_size> head;
  const long got = read_head(u, input, head.data());
  if (got < 0)
    return nullptr;
  const auto length = static_cast<std::size_t>(got);
  const std::size_t offset = head[payload_offset_position];
  // A head shorter than the offset is the whole input: there is no more.
  *input_ended = length < head.size();
  owned_file temp(create_payload_file(u));
  if (!temp)
    return nullptr;
  head_part.clear();
  if (offset < length) {
    head_part.assign(head.data() + offset, head.data() + length);
    u.payload_size += head_part.size();
    if (!write_stream(temp.get(), head_part.data(), head_part.size())) {
      note_temp_failure(u, temp_call::io);
      return nullptr;
    }
  }
  return temp.release();
}

// Copies the payload of `input` into a new temporary payload file
// (begin_payload_copy), to the input's end.  Returns true, or false on
// failure (noted).
bool copy_payload(unpacking& u, std::FILE* input, std::vector<unsigned char>& chunk) {
  std::vector<unsigned char> head_part;
  bool input_ended = false;
  owned_file temp(begin_payload_copy(u, input, head_part, &input_ended));
  if (!temp)
    return false;
  if (!input_ended && !copy_to_end(u, input, temp.get(), chunk))
    return false;
  if (!close_file(temp)) {
    note_temp_failure(u, temp_call::io);
    return false;
  }
  return true;
}

// Reads up to `size` bytes of the payload `copy` copies into `bytes`:
// first those read with the head, then the input's, each piece the input
// gives written to the payload file first.  Returns how many, fewer only
// at the input's end; sets *failed, and notes it in `copy`, when reading
// or writing failed.
std::size_t read_and_copy(payload_copy& copy, unsigned char* bytes, std::size_t size,
                          bool* failed) {
  *failed = copy.read_failed || copy.write_failed;
  if (*failed)
    return 0;
  std::size_t count = std::min(size, copy.head_part.size() - copy.head_taken);
  if (count > 0)
    std::memcpy(bytes, copy.head_part.data() + copy.head_taken, count);
  copy.head_taken += count;
  if (count == size || copy.input_ended)
    return count;
  clear_io_error();
  const std::size_t got = std::fread(bytes + count, 1, size - count, copy.input);
  if (got < size - count) {
    copy.read_failed = std::ferror(copy.input) != 0;
    copy.input_ended = true;
  }
  if (!copy.read_failed && !write_stream(copy.file.get(), bytes + count, got))
    copy.write_failed = true;
  if (copy.read_failed || copy.write_failed) {
    copy.error = last_io_error();
    *failed = true;
    return 0;
  }
  return count + got;
}

// Notes why decoding the payload of `u` into its work file ended in
// `outcome`, when it is a failure (`error`: the system's code of a failed
// read or write).  Returns true when it is not (a whole or cut payload),
// false when it is.
bool note_decoding_failure(unpacking& u, gzip_outcome outcome, int error) {
  switch (outcome) {
    case gzip_outcome::whole:
    case gzip_outcome::not_compressed:
    case gzip_outcome::cut_short:
      return true;
    case gzip_outcome::damaged:
      note_failure(u.failure, u.request.input, "damaged compressed data");
      break;
    case gzip_outcome::no_memory:
      note_failure(u.failure, u.request.input, "out of memory");
      break;
    case gzip_outcome::read_error:
      note_temp_folder_failure(u.failure, u.request.input, nullptr, error);
      break;
    case gzip_outcome::write_error:
      note_system_error(u.failure, u.made.work_file, error);
      break;
  }
  return false;
}

// Takes what a decoding that ended in `outcome` met.
void take_outcome(unpacking& u, gzip_outcome outcome) {
  u.made.cut_short = outcome == gzip_outcome::cut_short;
  u.made.not_compressed = outcome == gzip_outcome::not_compressed;
}

// Creates the work file of `u`, never replacing an existing file: in the
// temporary folder as qdxNNNN.dat when u.request.work_in_temp, else beside the
// input as stem + ".dat", or while that name is taken (or is where the
// glossary source goes) the next of stem + ".1.dat", stem + ".2.dat", ...
// Names it in u.made.work_file.  Returns it open for binary writing, or
// nullptr on failure (noted).
std::FILE* create_work_file(unpacking& u) {
  char tried[path_capacity] = "";
  std::FILE* file =
      u.request.work_in_temp
          ? create_temp_file(temp_file_prefix, ".dat", tried, sizeof tried)
          : create_first_free(tried, sizeof tried, u.request.input.c_str(), u.request.stem, ".dat",
                              file_access::usual, u.request.avoid.c_str());
  if (file != nullptr)
    u.made.work_file = tried;
  else if (u.request.work_in_temp)
    note_temp_failure(u, temp_call::platform, tried[0] == '\0' ? no_free_name : nullptr);
  else if (tried[0] == '\0')
    note_failure(u.failure, u.request.input, no_free_name);
  else
    note_system_failure(u.failure, tried);
  return file;
}

// Decompresses the payload file of `u` into a new work file.  Returns
// true at the end of the payload, false on failure; u.made.cut_short is
// true when the payload ended inside a gzip member.
bool decompress_payload(unpacking& u, container_buffers& buffers) {
  owned_file work(create_work_file(u));
  if (!work)
    return false;
  owned_file payload(open_for_reading(u.payload_file.c_str()));
  if (!payload) {
    note_temp_failure(u, temp_call::platform);
    return false;
  }
  gzip_buffers gzip{buffers.compressed.data(), buffers.compressed.size(), buffers.chunk.data(),
                    buffers.chunk.size(), nullptr};
  gzip.on_read = [&u](std::uint64_t read) {
    tell_progress(u.out, u.request.input, run_stage::unpacking, read, u.payload_size);
  };
  gzip_outcome outcome = decode_gzip(payload.get(), work.get(), gzip);
  const int error = last_io_error();
  // The progress of the writing stage is told in shares of the work file.
  u.made.work_size = static_cast<std::uint64_t>(std::ftell(work.get()));
  if (!note_decoding_failure(u, outcome, error))
    return false;
  take_outcome(u, outcome);
  if (!close_file(work)) {
    note_io_failure(u.failure, u.made.work_file);
    return false;
  }
  return true;
}

// Opens the input of `u`, as a file or standard input, read from its
// start.  Returns it, or nullptr on a failure (noted); `file` owns it
// where it is a file.
std::FILE* open_input(unpacking& u, owned_file& file) {
  const unpack_request& request = u.request;
  if (is_wildcard_pattern(request.input.c_str())) {
    // What the run's wildcards left: a pattern that matched no file.
    note_failure(u.failure, request.input, "no file matches");
    return nullptr;
  }
  if (request.from_stdin)
    return standard_input_in_binary();
  file.reset(open_for_reading(request.input.c_str()));
  if (!file)
    note_system_failure(u.failure, request.input);
  return file.get();
}

}  // namespace

bool unpack_ahead(const unpack_request& request, container_buffers& buffers, status& out,
                  unpacked_payload& made, failure_note& failure, payload_ahead& ahead) {
  unpacking u{request, out, made, failure, std::string(), 0};
  buffers.chunk.resize(copy_chunk_size);
  buffers.compressed.resize(compressed_buffer_size);
  payload_copy& copy = ahead.copy;
  copy.input = open_input(u, copy.input_file);
  if (copy.input == nullptr)
    return false;
  copy.file.reset(begin_payload_copy(u, copy.input, copy.head_part, &copy.input_ended));
  ahead.payload_file = u.payload_file;
  if (!copy.file)
    return false;
  ahead.work.reset(create_work_file(u));
  if (!ahead.work)
    return false;
  const gzip_buffers gzip{buffers.compressed.data(), buffers.compressed.size(),
                          buffers.chunk.data(), buffers.chunk.size(), nullptr};
  const payload_source source = [&copy](unsigned char* bytes, std::size_t size, bool* failed) {
    return read_and_copy(copy, bytes, size, failed);
  };
  buffers.ring.resize(inflate_ring_bytes);
  ahead.running = start_inflating(ahead.in, source, ahead.work.get(), buffers.ring.data(), gzip);
  if (ahead.running)
    return true;
  // No thread to be had: copy and inflate here.
  ahead.outcome = inflate_here(source, ahead.work.get(), gzip);
  ahead.error = last_io_error();
  made.work_size = static_cast<std::uint64_t>(std::ftell(ahead.work.get()));
  return true;
}

bool finish_unpacking(payload_ahead& ahead, const unpack_request& request, status& out,
                      unpacked_payload& made, failure_note& failure) {
  unpacking u{request, out, made, failure, ahead.payload_file, 0};
  gzip_outcome outcome = ahead.outcome;
  int error = ahead.error;
  if (ahead.running)
    outcome = finish_inflating(ahead.in, &error);
  ahead.running = false;
  made.work_size = static_cast<std::uint64_t>(std::ftell(ahead.work.get()));
  const bool closed = close_file(ahead.work);
  const int close_error = last_io_error();
  // The copy came first: its failure is the one to tell.
  payload_copy& copy = ahead.copy;
  bool copied = !copy.read_failed && !copy.write_failed;
  if (copy.read_failed)
    note_system_error(failure, request.input, copy.error);
  else if (copy.write_failed)
    note_temp_folder_failure(failure, request.input, nullptr, copy.error);
  else if (!close_file(copy.file)) {
    note_temp_failure(u, temp_call::io);
    copied = false;
  }
  end_payload_ahead(ahead);
  if (!copied || !note_decoding_failure(u, outcome, error))
    return false;
  take_outcome(u, outcome);
  if (!closed) {
    note_system_error(failure, made.work_file, close_error);
    return false;
  }
  return true;
}

bool payload_ended_sound(payload_ahead& ahead) {
  return ahead.running ? inflated_sound(ahead.in) : outcome_is_sound(ahead.outcome);
}

void end_payload_ahead(payload_ahead& ahead) {
  if (ahead.running)
    stop_inflating(ahead.in);
  ahead.running = false;
  ahead.copy.file.reset();
  ahead.copy.input_file.reset();
  ahead.work.reset();
  if (!ahead.payload_file.empty())
    remove_file(ahead.payload_file.c_str());
  ahead.payload_file.clear();
}

bool unpack_container(const unpack_request& request, container_buffers& buffers, status& out,
                      unpacked_payload& made, failure_note& failure) {
  unpacking u{request, out, made, failure, std::string(), 0};
  buffers.chunk.resize(copy_chunk_size);
  buffers.compressed.resize(compressed_buffer_size);
  owned_file input_file;
  std::FILE* input = open_input(u, input_file);
  if (input == nullptr)
    return false;
  bool unpacked = copy_payload(u, input, buffers.chunk);
  input_file.reset();
  unpacked = unpacked && decompress_payload(u, buffers);
  // The payload file only ever holds a copy of the input's bytes: it goes
  // whatever the outcome.
  if (!u.payload_file.empty())
    remove_file(u.payload_file.c_str());
  return unpacked;
}
