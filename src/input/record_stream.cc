#include "input/record_stream.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "common/files.h"
#include "common/platform.h"

namespace {

// Refills the buffer from the file position just past its current end.
// Returns the number of bytes now available (0 at the end or on error).
std::size_t refill(record_stream& stream) {
  stream.buffer_offset += stream.end;
  stream.next = 0;
  stream.end = 0;
  if (stream.read_failed)
    return 0;
  std::size_t wanted = stream.data.size();
  if (stream.follow) {
    // What the writing thread has written past here, and no further.
    const std::uint64_t held = stream.follow(stream.buffer_offset + wanted);
    wanted = held > stream.buffer_offset
                 ? static_cast<std::size_t>(std::min<std::uint64_t>(wanted, held - stream.buffer_offset))
                 : 0;
    if (wanted == 0)
      return 0;
    std::clearerr(stream.file);  // an end met earlier has moved on since
  }
  clear_io_error();
  stream.end = std::fread(stream.data.data(), 1, wanted, stream.file);
  if (stream.end == 0 && std::ferror(stream.file)) {
    stream.read_failed = 1;
    stream.read_error = last_io_error();
  }
  return stream.end;
}

// read_bytes across buffer refills.
std::size_t read_bytes_refilling(record_stream& stream, void* out, std::size_t count) {
  auto* target = static_cast<unsigned char*>(out);
  std::size_t copied = 0;
  while (copied < count) {
    if (stream.next == stream.end && refill(stream) == 0)
      break;
    std::size_t run = stream.end - stream.next;
    if (run > count - copied)
      run = count - copied;
    std::memcpy(target + copied, stream.data.data() + stream.next, run);
    stream.next += run;
    copied += run;
  }
  return copied;
}

// Copies up to `count` bytes into `out`.  Returns the number copied, less
// than `count` only at the end of the file or on a read error.
inline std::size_t read_bytes(record_stream& stream, void* out, std::size_t count) {
  if (count <= stream.end - stream.next) {
    std::memcpy(out, stream.data.data() + stream.next, count);
    stream.next += count;
    return count;
  }
  return read_bytes_refilling(stream, out, count);
}

// Reads a big-endian unsigned value of `width` bytes.  Returns true, or false
// when the stream ends first.
bool read_big_endian(record_stream& stream, std::size_t width, std::uint32_t& value) {
  unsigned char bytes[4];
  if (read_bytes(stream, bytes, width) != width)
    return false;
  value = 0;
  for (std::size_t i = 0; i < width; ++i)
    value = (value << 8) | bytes[i];
  return true;
}

// Returns the file offset of the next byte the stream hands out.
std::uint64_t position(const record_stream& stream) {
  return stream.buffer_offset + stream.next;
}

}  // namespace

void start_record_stream(record_stream& stream, std::FILE* file, growing_file follow) {
  stream.file = file;
  stream.follow = std::move(follow);
  stream.buffer_offset = 0;
  stream.next = 0;
  stream.end = 0;
  stream.read_failed = 0;
  stream.read_error = 0;
  // Our own buffer does the buffering; stdio would only copy twice.
  std::setvbuf(file, nullptr, _IONBF, 0);
}

bool next_record(record_stream& stream, record_head& head) {
  unsigned char lead;
  if (read_bytes(stream, &lead, 1) != 1)
    return false;
  unsigned length_code = lead >> 4;
  std::uint32_t length;
  if (length_code <= 3) {
    if (!read_big_endian(stream, length_code + 1, length))
      return false;
  } else {
    length = length_code - 4;
  }
  head.type = lead & 0x0F;
  head.length = length;
  head.payload_start = position(stream);
  return true;
}

// The texts end at their first zero byte, so ending them right after the
// bytes read gives the same text as zero-filling the whole buffer first,
// at a fraction of the cost for short terms.
void read_headword(record_stream& stream, text_buffer& text) {
  text[0] = '\0';
  unsigned char length;
  if (read_bytes(stream, &length, 1) != 1)
    return;
  text[read_bytes(stream, text.data(), length)] = '\0';
}

bool read_definition(record_stream& stream, text_buffer& text, std::size_t limit,
                     std::uint64_t record_end) {
  text[0] = '\0';
  std::uint32_t length;
  if (!read_big_endian(stream, 2, length))
    return false;
  if (record_end != no_record_end) {
    const std::uint64_t at = position(stream);
    const std::uint64_t left = record_end > at ? record_end - at : 0;
    if (length > left)
      length = static_cast<std::uint32_t>(left);
  }
  // One byte past the limit tells whether the text goes on.
  std::size_t wanted = length > limit ? limit + 1 : length;
  std::size_t got = read_bytes(stream, text.data(), wanted);
  text[got] = '\0';
  if (got <= limit)
    return false;
  bool goes_on = text[limit] != '\0' && std::memchr(text.data(), '\0', limit) == nullptr;
  text[limit] = '\0';
  return goes_on;
}

void end_record(record_stream& stream, const record_head& head) {
  // 64-bit: payload start plus a 32-bit length cannot overflow.
  std::uint64_t target = head.payload_start + head.length;
  if (target >= stream.buffer_offset && target <= stream.buffer_offset + stream.end) {
    stream.next = static_cast<std::size_t>(target - stream.buffer_offset);
    return;
  }
  // Outside the buffer: seek there.  A target past the file's end is
  // allowed; the next read then finds the end of the stream.
  stream.buffer_offset = target;
  stream.next = 0;
  stream.end = 0;
  if (!stream.read_failed && !seek_file(stream.file, target)) {
    stream.read_failed = 1;
    stream.read_error = last_io_error();
  }
}

bool stream_failed(const record_stream& stream, int* error) {
  *error = stream.read_error;
  return stream.read_failed;
}
