// Unpacking of a compiled glossary: the gzip payload at the offset named
// by byte 5 is copied to a temporary payload file and decompressed into
// the work file.
#ifndef DAREVE_INPUT_CONTAINER_H_
#define DAREVE_INPUT_CONTAINER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/failure.h"
#include "common/owned_file.h"
#include "common/status.h"
#include "input/gzip_decoder.h"
#include "input/inflater.h"

// Bytes the unpacking copies and decodes through: one chunk serves the
// copy, then takes the decoded bytes; the compressed bytes have a buffer
// of their own, as large as zlib's gzip reader would take.
constexpr std::size_t copy_chunk_size = 128 * 1024;
constexpr std::size_t compressed_buffer_size = 64 * 1024;

// The unpacking's buffers, which belong to the run; the ring only while
// the payload is inflated on a thread of its own (inflater.h).
struct container_buffers {
  std::vector<unsigned char> chunk;
  std::vector<unsigned char> compressed;
  std::vector<unsigned char> ring;
};

// What the unpacking reads, and where the work file goes.
struct unpack_request {
  std::string input;          // the glossary, as the user gave it
  bool from_stdin = false;    // it is standard input
  bool work_in_temp = false;  // the work file goes to the temporary folder,
                              // else beside the input
  std::size_t stem = 0;       // the length of the input's stem, which names
                              // a work file beside it
  std::string avoid;          // a name the work file may not take (where
                              // the main output goes)
  bool read_any = false;      // a file that is another format (see
                              // foreign_file.h) is read all the same (-f)
};

// What the unpacking made.
struct unpacked_payload {
  std::string work_file;        // the decompressed record stream, named once
                                // it exists; empty otherwise
  std::uint64_t work_size = 0;  // its bytes
  bool cut_short = false;       // the payload ended inside its gzip stream
  bool not_compressed = false;  // the payload had no gzip signature
};

// Unpacks the input `request` names (a file, or standard input, read from
// its start to its end) into a new work file, once its head is judged: a
// file too short for a compiled glossary fails, and so does one whose
// payload lacks the gzip signature and that is another format
// (foreign_file.h), unless request.read_any; neither makes a file.  The
// work file goes: in the temporary folder
// when request.work_in_temp, else beside the input, never replacing an
// existing file: stem + ".dat", or while that name is taken (or is
// request.avoid) the next of stem + ".1.dat", ...  Names it in
// made.work_file once created.  Tells `out` the payload offset (the line
// "zlib header@0x%X") and how far the decompression got.  Returns true
// once the whole payload is decompressed, with made.cut_short true when
// the payload ended inside its gzip stream (what was decoded is kept) and
// made.not_compressed true when it had no gzip signature (it is taken as
// it is stored); false on any failure, noted in `failure`.  The temporary
// payload file is removed on every path; a work file it made stays on
// disk for the caller.  The input is only read.  Reads and decodes
// through `buffers`.
bool unpack_container(const unpack_request& request, container_buffers& buffers, status& out,
                      unpacked_payload& made, failure_note& failure);

// The payload as the inflating thread reads it: from the input, each
// piece copied to the payload file before it is handed on.  The thread's
// while it runs.
struct payload_copy {
  owned_file input_file;        // the input, when it is a file
  std::FILE* input = nullptr;   // the input, read past its head
  owned_file file;              // the payload file, written
  std::vector<unsigned char> head_part;  // the payload's bytes read with
  std::size_t head_taken = 0;            // the head, and how many are taken
  bool input_ended = false;     // the input has no more bytes
  bool read_failed = false;     // reading the input failed
  bool write_failed = false;    // writing the payload file failed
  int error = 0;                // the system's code of that failure
};

// A payload being inflated on a thread of its own (unpack_ahead), and the
// files it holds until it ends.
struct payload_ahead {
  inflater in;
  bool running = false;       // the thread runs
  payload_copy copy;          // the input and the payload file, read and
                              // written there
  owned_file work;            // the work file, written from the ring
  std::string payload_file;   // the payload file's name, while it exists
  gzip_outcome outcome = gzip_outcome::whole;  // without a thread: how the
  int error = 0;                               // inflating here ended
};

// Unpacks as unpack_container does, up to the payload's copy: once the
// head is judged and the payload file made, a thread of its own copies
// the payload and inflates it as it reads it, once this returns; the work
// file (named in made.work_file) grows as a walk that follows it with
// wait_for_work(ahead.in, ...) while ahead.running writes to it what was
// inflated.  Where the system gives no thread, copies and decompresses
// here.  Returns true, or false on a failure before the copy (noted;
// end_payload_ahead then removes what it made but the work file, as
// unpack_container does).
bool unpack_ahead(const unpack_request& request, container_buffers& buffers, status& out,
                  unpacked_payload& made, failure_note& failure, payload_ahead& ahead);

// Waits for the copy and the decompression of `ahead` to end, removes the
// payload file and closes the work file; fills in made.cut_short and
// made.not_compressed.  Returns true when the payload was copied whole and
// ended sound (whole, cut short or not compressed), false with the
// failure noted as unpack_container notes it (a failure of the copy
// first, as there the copy comes first).
bool finish_unpacking(payload_ahead& ahead, const unpack_request& request, status& out,
                      unpacked_payload& made, failure_note& failure);

// Returns true once the decompression of `ahead` has ended, and ended
// sound, with all it made in the work file.
bool payload_ended_sound(payload_ahead& ahead);

// Stops the decompression of `ahead`, if it runs, closes its files and
// removes the payload file.  The work file stays for the caller.
void end_payload_ahead(payload_ahead& ahead);

#endif  // DAREVE_INPUT_CONTAINER_H_
