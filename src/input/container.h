// Unpacking of a compiled glossary: the gzip payload at the offset named
// by byte 5 is copied to a temporary payload file and decompressed into
// the work file.
#ifndef DAREVE_INPUT_CONTAINER_H_
#define DAREVE_INPUT_CONTAINER_H_

#include <cstddef>
#include <vector>

#include "common/conversion.h"

// Bytes the unpacking copies and decodes through: one chunk serves the
// copy, then takes the decoded bytes; the compressed bytes have a buffer
// of their own, as large as zlib's gzip reader would take.
constexpr std::size_t copy_chunk_size = 128 * 1024;
constexpr std::size_t compressed_buffer_size = 64 * 1024;

// The unpacking's buffers, which belong to the run.
struct container_buffers {
  std::vector<unsigned char> chunk;
  std::vector<unsigned char> compressed;
};

// Unpacks the input of `c` (a file, or standard input, read from its
// start to its end) into a new work file: in the temporary folder when
// c.work_in_temp, else beside the input, never replacing an existing
// file: stem + ".dat", or while that name is taken (or is where the
// glossary source goes) the next of stem + ".1.dat", ...  Names it in
// c.work_file once created.  Prints "zlib header@0x%X\n" with the payload
// offset when c.show_progress.  Returns true once the whole payload is
// decompressed, with c.cut_short true when the payload ended inside its
// gzip stream (what was decoded is kept) and c.not_compressed true when it
// had no gzip signature (it is taken as it is stored); false on any
// failure, noted in
// c.failure.  The temporary payload file is removed on
// every path; a work file it made stays on disk for the caller.  The
// input is only read.  Reads and decodes through `buffers`.
bool unpack_container(conversion& c, container_buffers& buffers);

#endif  // DAREVE_INPUT_CONTAINER_H_
