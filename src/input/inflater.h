// The payload inflated on a thread of its own into the work file, while
// the run's thread walks the work file right behind it: a second core
// inflates while the first reads the records.  The work file is written
// as ever (its failures are the unpacking's, as ever); the walk reads
// only what the inflating thread has written and flushed, and waits for
// more until the inflating ends.  Its bytes are the same as one thread's.
#ifndef DAREVE_INPUT_INFLATER_H_
#define DAREVE_INPUT_INFLATER_H_

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <thread>

#include "input/gzip_decoder.h"

// Bytes the inflating thread writes between two flushes of the work file,
// each of which lets the walk read on.
constexpr std::size_t inflated_step = 256 * 1024;

// Who touches what: the inflating thread alone the files and the buffers
// it was given; the run's thread alone `thread`; both, under `lock`, the
// rest.
struct inflater {
  std::mutex lock;
  std::condition_variable grown;  // the work file grew, or the inflating ended
  std::uint64_t written = 0;      // bytes of the work file written and flushed
  bool ended = false;             // the inflating ended, written all it will
  gzip_outcome outcome = gzip_outcome::whole;  // how, once ended
  int error = 0;                  // the system's code of a failed read or write
  bool stopping = false;          // the run asks it to stop
  std::thread thread;

  inflater() = default;
  inflater(const inflater&) = delete;
  inflater& operator=(const inflater&) = delete;
  ~inflater();
};

// Starts inflating `payload` (open for reading at the payload's start)
// into `work` (open for writing) through `buffers` on a thread of its own,
// which holds interrupts off (a signal lands on the run's thread).  The
// files and buffers are the thread's until finish_inflating or
// stop_inflating returns.  Returns true, or false when the system gives no
// thread (the caller then inflates itself).
bool start_inflating(inflater& in, std::FILE* payload, std::FILE* work,
                     const gzip_buffers& buffers);

// Waits until the work file holds at least `wanted` bytes, or the
// inflating ended.  Returns the bytes it holds now (fewer than wanted only
// once ended); *ended says whether it ended.
std::uint64_t wait_for_work(inflater& in, std::uint64_t wanted, bool* ended);

// Waits for the inflating to end and joins its thread.  Returns how it
// ended; *error is the system's code of a failed read or write.
gzip_outcome finish_inflating(inflater& in, int* error);

// Asks the inflating to stop at its next step and joins its thread.
void stop_inflating(inflater& in);

#endif  // DAREVE_INPUT_INFLATER_H_
