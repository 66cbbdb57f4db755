#include "input/gzip_decoder.h"

#include <zlib.h>

#include <cstring>

#include "common/platform.h"

namespace {

// Window bits for inflate: a 32 KiB window, gzip wrapper only.
constexpr int gzip_window_bits = 15 + 16;

// The compressed bytes of the payload, read a buffer at a time.
struct payload_reader {
  const payload_source& source;
  unsigned char* buffer;
  std::size_t size;
  z_stream* stream;  // next_in and avail_in mark the unread bytes
  bool at_end;       // the file has no more bytes to give
  const std::function<void(std::uint64_t)>* on_read;  // told each read
  std::uint64_t read = 0;  // bytes read so far
};

// Moves the unread bytes to the start of the buffer and fills the rest
// from the file.  Returns true, or false on a read error.
bool refill(payload_reader& reader) {
  z_stream& stream = *reader.stream;
  if (reader.at_end)
    return true;
  if (stream.avail_in > 0)
    std::memmove(reader.buffer, stream.next_in, stream.avail_in);
  std::size_t room = reader.size - stream.avail_in;
  bool failed = false;
  std::size_t count = reader.source(reader.buffer + stream.avail_in, room, &failed);
  if (failed)
    return false;
  if (count < room)
    reader.at_end = true;
  stream.next_in = reader.buffer;
  stream.avail_in += static_cast<uInt>(count);
  reader.read += count;
  if (*reader.on_read)
    (*reader.on_read)(reader.read);
  return true;
}

// Makes the next two unread bytes available when the payload has them.
// Returns true, or false on a read error.
bool look_ahead(payload_reader& reader) {
  return reader.stream->avail_in >= 2 || refill(reader);
}

// Whether the unread bytes begin with the gzip signature.
bool at_gzip_signature(const z_stream& stream) {
  return stream.avail_in >= 2 && stream.next_in[0] == 0x1F && stream.next_in[1] == 0x8B;
}

// Copies the unread bytes and the rest of the payload to `sink` unchanged.
gzip_outcome pass_through(payload_reader& reader, const gzip_sink& sink) {
  z_stream& stream = *reader.stream;
  for (;;) {
    if (!sink(stream.next_in, stream.avail_in))
      return gzip_outcome::write_error;
    stream.avail_in = 0;
    if (reader.at_end)
      return gzip_outcome::whole;
    if (!refill(reader))
      return gzip_outcome::read_error;
  }
}

// Decodes one gzip member, whose signature is the next unread byte, into
// `sink`, a full `output` buffer at a time.  Returns whole when the member
// ended (its check values found right), with the bytes after it left
// unread.
gzip_outcome decode_member(payload_reader& reader, const gzip_sink& sink, unsigned char* output,
                           std::size_t output_size) {
  z_stream& stream = *reader.stream;
  stream.next_out = output;
  stream.avail_out = static_cast<uInt>(output_size);
  for (;;) {
    if (stream.avail_in == 0 && !refill(reader))
      return gzip_outcome::read_error;
    int status = inflate(&stream, Z_NO_FLUSH);
    if (stream.avail_out == 0 || status != Z_OK) {
      if (!sink(output, output_size - stream.avail_out))
        return gzip_outcome::write_error;
      stream.next_out = output;
      stream.avail_out = static_cast<uInt>(output_size);
    }
    switch (status) {
      case Z_OK:
        break;
      case Z_STREAM_END:
        return gzip_outcome::whole;
      case Z_BUF_ERROR:
        // No progress with room for output: the input is used up, and
        // refill found no more.  Output inflate still held has come out
        // on the calls before this one.
        return gzip_outcome::cut_short;
      case Z_MEM_ERROR:
        return gzip_outcome::no_memory;
      default:  // Z_DATA_ERROR, and what a gzip wrapper cannot meet
        return gzip_outcome::damaged;
    }
  }
}

// Ends zlib's inflate state on every path.
struct inflate_state {
  z_stream stream{};
  bool started = false;
  ~inflate_state() {
    if (started)
      inflateEnd(&stream);
  }
};

}  // namespace

gzip_sink file_sink(std::FILE* file) {
  return [file](const unsigned char* bytes, std::size_t count) {
    return write_stream(file, bytes, count);
  };
}

gzip_outcome decode_gzip(std::FILE* payload, std::FILE* sink, const gzip_buffers& buffers) {
  return decode_gzip_into(payload, file_sink(sink), buffers);
}

gzip_outcome decode_gzip_into(std::FILE* payload, const gzip_sink& sink,
                              const gzip_buffers& buffers) {
  return decode_gzip_from(
      [payload](unsigned char* bytes, std::size_t size, bool* failed) {
        clear_io_error();
        const std::size_t count = std::fread(bytes, 1, size, payload);
        *failed = count < size && std::ferror(payload);
        return count;
      },
      sink, buffers);
}

gzip_outcome decode_gzip_from(const payload_source& source, const gzip_sink& sink,
                              const gzip_buffers& buffers) {
  inflate_state state;
  if (inflateInit2(&state.stream, gzip_window_bits) != Z_OK)
    return gzip_outcome::no_memory;
  state.started = true;
  payload_reader reader{source, buffers.input, buffers.input_size, &state.stream, false,
                        &buffers.on_read};
  if (!look_ahead(reader))
    return gzip_outcome::read_error;
  if (!at_gzip_signature(state.stream)) {
    const bool stored = state.stream.avail_in > 0;
    gzip_outcome outcome = pass_through(reader, sink);
    return outcome == gzip_outcome::whole && stored ? gzip_outcome::not_compressed : outcome;
  }
  for (;;) {
    if (inflateReset(&state.stream) != Z_OK)
      return gzip_outcome::damaged;
    gzip_outcome outcome = decode_member(reader, sink, buffers.output, buffers.output_size);
    if (outcome != gzip_outcome::whole)
      return outcome;
    if (!look_ahead(reader))
      return gzip_outcome::read_error;
    if (!at_gzip_signature(state.stream))
      return gzip_outcome::whole;  // what follows the last member is not decoded
  }
}
