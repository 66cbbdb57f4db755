// Reader for the record stream held in the work file.
//
// A record is a lead byte, zero to four length bytes and a payload.  The
// lead byte's high nibble is the length code (0 to 3: the payload length
// follows in code + 1 big-endian bytes; 4 to 15: the length is code - 4),
// its low nibble the type.  A term record (type 1) holds a 1-byte headword
// length, the headword, a 2-byte big-endian definition length and the
// definition.
//
// The stream reads through a buffer of its own that knows its file
// position, so stepping over a record inside the buffer costs no system
// call.
#ifndef DAREVE_INPUT_RECORD_STREAM_H_
#define DAREVE_INPUT_RECORD_STREAM_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>

#include "common/text_buffer.h"

constexpr unsigned term_record_type = 1;

struct record_head {
  unsigned type;               // low nibble of the lead byte
  std::uint32_t length;        // payload length
  std::uint64_t payload_start; // file offset of the first payload byte
};

// Bytes the stream reads at a time.  A build may set it smaller so that
// short inputs cross every refill and every seek past the buffer.
#ifndef DAREVE_RECORD_BUFFER_SIZE
#define DAREVE_RECORD_BUFFER_SIZE (64 * 1024)
#endif
constexpr std::size_t record_stream_buffer_size = DAREVE_RECORD_BUFFER_SIZE;

// How far a file that another thread is writing may be read: waits until
// it holds at least `wanted` bytes, or is complete, and returns the bytes
// it holds.
using growing_file = std::function<std::uint64_t(std::uint64_t wanted)>;

struct record_stream {
  std::FILE* file;
  growing_file follow;          // set when another thread writes the file
  std::uint64_t buffer_offset;  // file offset of data[0]
  std::size_t next;             // index of the next byte to hand out
  std::size_t end;              // number of valid bytes in data
  int read_failed;              // a read or seek failed (not the file's end)
  int read_error;               // the system's error code of that failure
  std::array<unsigned char, record_stream_buffer_size> data;
};

// Starts reading `file`, opened for binary reading, from offset 0.  The
// stream takes over the file's buffering; the caller keeps ownership.
// With `follow`, the file is one another thread writes: the stream reads
// only what `follow` says it holds, waiting for the rest.
void start_record_stream(record_stream& stream, std::FILE* file, growing_file follow = nullptr);

// Reads a lead byte and its length bytes at the current position into
// `head` and returns true; the stream then stands at the payload start.
// Returns false, filling nothing, when no complete lead could be read.
bool next_record(record_stream& stream, record_head& head);

// With the stream at a term record's payload start: reads the headword
// length and the headword into `text`, as a NUL-terminated text.  A stream
// that ends early leaves what could be read.
void read_headword(record_stream& stream, text_buffer& text);

// No bound on a text but its stated length: the definition is read from
// the stream, through the records that follow if it says so.
constexpr std::uint64_t no_record_end = UINT64_MAX;

// Right after read_headword: reads the definition length and at most
// `limit` bytes of the definition (max_definition_length, or with the full
// text max_full_definition_length) into `text`, likewise; with a
// `record_end` (the file offset where its record ends), never a byte at
// or past it.  Returns true when the stored text goes on past `limit`
// bytes: the definition is longer and its byte after the limit is no
// zero byte (`limit` must leave room for that byte in `text`).
bool read_definition(record_stream& stream, text_buffer& text,
                     std::size_t limit = max_definition_length,
                     std::uint64_t record_end = no_record_end);

// The file offset where the record of `head` ends.
constexpr std::uint64_t record_end(const record_head& head) {
  return head.payload_start + head.length;
}

// Moves to the next record's lead byte: payload start plus length,
// whatever was read of the payload.
void end_record(record_stream& stream, const record_head& head);

// Returns true when reading stopped on a read or seek error rather than at
// the end of the file; *error is then the system's code for it.
bool stream_failed(const record_stream& stream, int* error);

#endif  // DAREVE_INPUT_RECORD_STREAM_H_
