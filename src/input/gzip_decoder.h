// Decoding of a glossary's gzip payload.  The payload is read the way
// zlib's gzip file reader reads a file: gzip members one after another,
// the data after a member ignored unless it begins another member, and a
// payload without the gzip signature passed through as it is.  Unlike
// that reader, which takes a payload cut where its output buffer happens
// to fill for a whole one, the decoder always knows when the payload ends
// inside a member.
#ifndef DAREVE_INPUT_GZIP_DECODER_H_
#define DAREVE_INPUT_GZIP_DECODER_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>

// How a decoding ended.
enum class gzip_outcome {
  whole,        // every member ended, or the payload was empty
  not_compressed,  // the payload had no gzip signature: passed through as
                   // it is stored
  cut_short,    // the payload ended inside a member
  damaged,      // the compressed data cannot be decoded
  no_memory,    // zlib could not allocate its state
  read_error,   // reading the payload failed
  write_error,  // writing the decoded bytes failed
};

// Returns true when a decoding that ended in `outcome` leaves a payload to
// read: whole, cut short or stored as it is.
constexpr bool outcome_is_sound(gzip_outcome outcome) {
  return outcome == gzip_outcome::whole || outcome == gzip_outcome::cut_short ||
         outcome == gzip_outcome::not_compressed;
}

// Buffers for decode_gzip: `input` holds compressed bytes read from the
// payload, `output` decoded bytes on their way to the sink.  Both must be
// at least 2 bytes long.
struct gzip_buffers {
  unsigned char* input;
  std::size_t input_size;
  unsigned char* output;
  std::size_t output_size;
  // Told the bytes of the payload read so far after each read, when set.
  std::function<void(std::uint64_t read)> on_read;
};

// Decodes `payload` from its current position to its end into `sink`.
// Everything decoded before the payload ends, is cut short or is found
// damaged has been written to `sink` when it returns.
gzip_outcome decode_gzip(std::FILE* payload, std::FILE* sink, const gzip_buffers& buffers);

// Where decoded bytes go: true when they went, false to end the decoding
// with write_error.
using gzip_sink = std::function<bool(const unsigned char* bytes, std::size_t count)>;

// The sink that writes decoded bytes to `file`.
gzip_sink file_sink(std::FILE* file);

// decode_gzip, the decoded bytes handed to `sink`.
gzip_outcome decode_gzip_into(std::FILE* payload, const gzip_sink& sink,
                              const gzip_buffers& buffers);

// Where the payload's bytes come from: reads up to `size` bytes into
// `bytes` and returns how many, fewer only at the payload's end; sets
// *failed on a read error.
using payload_source =
    std::function<std::size_t(unsigned char* bytes, std::size_t size, bool* failed)>;

// decode_gzip_into, the payload read from `source`.
gzip_outcome decode_gzip_from(const payload_source& source, const gzip_sink& sink,
                              const gzip_buffers& buffers);

#endif  // DAREVE_INPUT_GZIP_DECODER_H_
