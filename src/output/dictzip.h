// Dictzip: gzip in the random-access form that dictionary readers seek
// into.  The data is deflated in chunks, each on a deflate state of its
// own and ended by a full flush, so that it can be inflated on its own;
// the gzip header's FEXTRA field holds an "RA" subfield, first, that lists
// each chunk's compressed size.  MTIME is 0 and there is no FNAME: the
// same data gives the same bytes on every system.
#ifndef DAREVE_OUTPUT_DICTZIP_H_
#define DAREVE_OUTPUT_DICTZIP_H_

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "common/failure.h"
#include "output/deflate_pool.h"

// Uncompressed bytes in each chunk but the last: what dictzip itself
// takes, so that a chunk's compressed size always fits its 16 bits.
constexpr std::size_t dictzip_chunk_length = 58315;

// The most chunks the "RA" subfield can list: its length, 6 + 2 a chunk,
// fills at most the FEXTRA field's 65535 bytes with the subfield head.  A
// build may set it lower, so that the tests reach the limit with little
// data.
#ifndef DAREVE_DICTZIP_MOST_CHUNKS
#define DAREVE_DICTZIP_MOST_CHUNKS 32762
#endif
constexpr std::uint64_t dictzip_most_chunks = DAREVE_DICTZIP_MOST_CHUNKS;
static_assert(dictzip_most_chunks <= 32762, "the RA subfield holds at most 32762 chunks");

// The chunks `size` bytes of data take.
constexpr std::uint64_t dictzip_chunks(std::uint64_t size) {
  return (size + dictzip_chunk_length - 1) / dictzip_chunk_length;
}

// Returns true when `size` bytes of data fit dictzip's index.
constexpr bool fits_dictzip(std::uint64_t size) {
  return dictzip_chunks(size) <= dictzip_most_chunks;
}

// One dictzip file being written: the data comes in pieces of any size
// and goes out a chunk at a time, compressed here or, with threads, by a
// pool while the data goes on coming.
struct dictzip_writer {
  std::FILE* out = nullptr;
  std::string name;  // the file as shown, for failures
  failure_note* failure = nullptr;
  std::uint64_t size = 0;      // the data's whole size, told at the start
  std::uint64_t given = 0;     // bytes put so far
  std::vector<std::uint16_t> sizes;  // each chunk's compressed size
  deflate_job job;             // the chunk being filled, without threads
  deflate_pool pool;           // the threads compressing, when there are
  bool threaded = false;       // the chunks go to the pool
  uLong crc = 0;
  z_stream stream{};           // this thread's, for the chunks without
                               // threads and the stream's end
  bool unsized = false; // the size is told only at the end: the chunks go
                        // to a spill first (start_dictzip_unsized)
  bool ready = false;  // `stream` is initialised
  bool failed = false; // a failure was noted: nothing more is written

  dictzip_writer() = default;
  dictzip_writer(const dictzip_writer&) = delete;
  dictzip_writer& operator=(const dictzip_writer&) = delete;
  ~dictzip_writer();
};

// Starts writing `size` bytes of data as dictzip to `out`, a regular file
// opened for writing at its start, shown as `name`; a failure is noted in
// `failure`.  With `threads` above 1, up to that many threads compress
// the chunks (never more than the chunks); the bytes are the same for
// any number.  Returns true, or false on a failure (noted).
bool start_dictzip(dictzip_writer& writer, std::FILE* out, const std::string& name,
                   failure_note& failure, std::uint64_t size, unsigned threads);

// Appends `bytes` to the data.  Returns true, or false on a failure
// (noted), or when the data would pass the size told.
bool put_dictzip(dictzip_writer& writer, std::string_view bytes);

// Writes the last chunk, the stream's end, the trailer and the header's
// chunk sizes.  Returns true, or false on a failure (noted), or when the
// data put fell short of the size told.
bool finish_dictzip(dictzip_writer& writer);

// Starts writing dictzip data whose size is known only at its end: each
// chunk is compressed as it fills (with `threads` above 1, by a pool while
// the data goes on coming) and goes to `spill`, a file of the temporary
// folder open for writing, shown as `name`.  end_dictzip_chunks and
// write_dictzip_from put the dictzip file together; its bytes are
// those start_dictzip would have written with the size told.  Returns
// true, or false on a failure (noted).
bool start_dictzip_unsized(dictzip_writer& writer, std::FILE* spill, const std::string& name,
                           failure_note& failure, unsigned threads);

// Compresses the last chunk of a writer started unsized, writes every
// chunk in flight to its spill, and tells whether the chunks fit
// dictzip's index (*fits).  Past its reach the data stays in the spill's
// chunks, which inflate as one raw deflate stream.  Returns true, or false
// on a failure (noted).
bool end_dictzip_chunks(dictzip_writer& writer, bool* fits);

// Writes the dictzip file of a writer whose chunks ended and fit to `out`,
// regular and open at its start, shown as `out_name`: the header listing
// the chunks, the chunks read from `chunks` (the spill, open for reading
// at its start, shown as `chunks_name`), the stream's end, the trailer.
// Returns true, or false on a failure (noted).
bool write_dictzip_from(dictzip_writer& writer, std::FILE* chunks, const std::string& chunks_name,
                        std::FILE* out, const std::string& out_name);

// Stops its threads and frees what `writer` holds; it may be started
// again.
void end_dictzip(dictzip_writer& writer);

#endif  // DAREVE_OUTPUT_DICTZIP_H_
