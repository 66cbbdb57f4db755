// The payload inflated on a thread of its own, while the run's thread
// walks the records right behind it: a second core inflates while the
// first reads the records.  The inflating thread hands what it inflates
// to the run's thread through a ring of buffers, in order; the run's
// thread writes each to the work file (its failures are the unpacking's,
// as ever) before the walk reads it there.  The walk reads no further
// than what was written, and waits for more until the inflating ends.
// Its bytes are the same as one thread's.
#ifndef DAREVE_INPUT_INFLATER_H_
#define DAREVE_INPUT_INFLATER_H_

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <thread>

#include "input/gzip_decoder.h"

// The ring between the two threads: slots of inflated bytes, each written
// to the work file at once, and how much it holds in all.
constexpr std::size_t ring_slot_size = 256 * 1024;
constexpr std::size_t ring_slot_count = 8;
constexpr std::size_t inflate_ring_bytes = ring_slot_size * ring_slot_count;

// Who touches what: the inflating thread alone the payload file, its
// decoding buffers and the slot it fills; the run's thread alone the work
// file, `thread`, `written` and the slot it writes out; both, under
// `lock`, the rest.  A slot is the inflating thread's from its start
// until `filled` counts it, then the run's until `emptied` does.
struct inflater {
  unsigned char* ring = nullptr;  // inflate_ring_bytes, the run's buffer
  std::FILE* work = nullptr;      // the work file, open for writing
  std::uint64_t written = 0;      // bytes of the work file written and flushed
  bool all_written = false;       // the inflating ended, all it filled written
  bool work_failed = false;       // writing the work file failed
  int work_error = 0;             // the system's code of that failure

  std::mutex lock;
  std::condition_variable was_filled;   // a slot was filled, or the inflating ended
  std::condition_variable was_emptied;  // a slot was written out, or the run stops
  std::uint64_t filled = 0;       // slots filled so far, in all
  std::uint64_t emptied = 0;      // slots written out so far, in all
  std::size_t slot_bytes[ring_slot_count] = {};  // what each filled slot holds
  bool ended = false;             // the inflating ended, filled all it will
  gzip_outcome outcome = gzip_outcome::whole;  // how, once ended
  int error = 0;                  // the system's code of a failed read
  bool stopping = false;          // the run asks it to stop
  std::thread thread;

  inflater() = default;
  inflater(const inflater&) = delete;
  inflater& operator=(const inflater&) = delete;
  ~inflater();
};

// Starts inflating the payload `source` gives through `buffers` on a
// thread of its own, which holds interrupts off (a signal lands on the
// run's thread), into `ring` (inflate_ring_bytes) and from there into
// `work` (open for writing).  Whatever the decoding meets, the thread
// reads the source to its end.  The source and the buffers are the
// thread's until finish_inflating or stop_inflating returns.  Returns
// true, or false when the system gives no thread (the caller then
// inflates itself).
bool start_inflating(inflater& in, const payload_source& source, std::FILE* work,
                     unsigned char* ring, const gzip_buffers& buffers);

// What the inflating thread does, done on the caller's thread where the
// system gives no thread: decodes the payload `source` gives into `work`
// through `buffers`, then reads the source to its end.  Returns how the
// decoding ended.
gzip_outcome inflate_here(const payload_source& source, std::FILE* work,
                          const gzip_buffers& buffers);

// Writes every slot the inflating thread has filled to the work file, and
// waits for more until the work file holds at least `wanted` bytes, or
// the inflating ended and all it filled is written, or the work file
// failed.  Returns the bytes it holds now (fewer than wanted only once
// ended); *ended says whether it ended.
std::uint64_t wait_for_work(inflater& in, std::uint64_t wanted, bool* ended);

// Returns true once the inflating has ended sound (a whole, cut or stored
// payload) and all it filled is in the work file.
bool inflated_sound(inflater& in);

// Writes the rest to the work file, waits for the inflating to end and
// joins its thread.  Returns how it ended (write_error where the work file
// failed); *error is the system's code of a failed read or write.
gzip_outcome finish_inflating(inflater& in, int* error);

// Asks the inflating to stop at its next step and joins its thread.
void stop_inflating(inflater& in);

#endif  // DAREVE_INPUT_INFLATER_H_
