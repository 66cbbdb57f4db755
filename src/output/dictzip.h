// Dictzip: gzip in the random-access form that dictionary readers seek
// into.  The data is deflated in chunks, each ended by a full flush so
// that it can be inflated on its own, and the gzip header's FEXTRA field
// holds an "RA" subfield, first, that lists each chunk's compressed size.
// MTIME is 0 and there is no FNAME: the same data gives the same bytes on
// every system.
#ifndef DAREVE_OUTPUT_DICTZIP_H_
#define DAREVE_OUTPUT_DICTZIP_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string_view>

// Uncompressed bytes in each chunk but the last: what dictzip itself
// takes, so that a chunk's compressed size always fits its 16 bits.
constexpr std::size_t dictzip_chunk_length = 58315;

// The most chunks the "RA" subfield can list: its length, 6 + 2 a chunk,
// fills at most the FEXTRA field's 65535 bytes with the subfield head.
constexpr std::uint64_t dictzip_most_chunks = 32762;

// Returns true when `size` bytes of data fit dictzip's index.
constexpr bool fits_dictzip(std::uint64_t size) {
  return (size + dictzip_chunk_length - 1) / dictzip_chunk_length <= dictzip_most_chunks;
}

// Writes `size` bytes, which `read` gives in order (it stores up to the
// given room at its pointer and returns how many, 0 at the end or on a
// failure of its own), as dictzip to `out`, a regular file opened for
// writing at its start.  Returns 0 when every byte was written, else -1
// on a write or seek failure of `out` (the system's error is set) and -2
// when `read` gave fewer bytes than `size`.
int write_dictzip(std::FILE* out, std::uint64_t size,
                  const std::function<std::size_t(char*, std::size_t)>& read);

#endif  // DAREVE_OUTPUT_DICTZIP_H_
