#include "input/inflater.h"

#include <algorithm>
#include <cstring>
#include <system_error>

#include "common/platform.h"

namespace {

// Waits until the ring has a free slot for the inflating thread.  Returns
// true, or false when the run asks it to stop.
bool wait_for_free_slot(inflater& in) {
  std::unique_lock<std::mutex> hold(in.lock);
  in.was_emptied.wait(hold,
                      [&in] { return in.stopping || in.filled - in.emptied < ring_slot_count; });
  return !in.stopping;
}

// Hands the slot being filled, holding `bytes`, to the run's thread.
void hand_over(inflater& in, std::size_t bytes) {
  {
    std::lock_guard<std::mutex> hold(in.lock);
    in.slot_bytes[in.filled % ring_slot_count] = bytes;
    ++in.filled;
  }
  in.was_filled.notify_all();
}

// Returns true when the run asks the inflating to stop.
bool asked_to_stop(inflater& in) {
  std::lock_guard<std::mutex> hold(in.lock);
  return in.stopping;
}

// Reads what is left of the payload `source` gives, through the input
// buffer of `buffers`.  Returns true at its end, false on a read error.
bool read_to_end(const payload_source& source, const gzip_buffers& buffers) {
  bool failed = false;
  while (source(buffers.input, buffers.input_size, &failed) == buffers.input_size && !failed) {
  }
  return !failed;
}

// The inflating thread: decodes the payload into the ring's slots, one
// after another, each handed over once full (the last when the decoding
// ends).
void inflate_into_ring(inflater* in, payload_source source, gzip_buffers buffers) {
  std::uint64_t slot = 0;     // the slot being filled, counted from the first
  std::size_t fill = 0;       // the bytes it holds
  bool holding_slot = false;  // it is free for this thread
  const gzip_sink sink = [&](const unsigned char* bytes, std::size_t count) {
    while (count > 0) {
      if (!holding_slot) {
        if (!wait_for_free_slot(*in))
          return false;
        holding_slot = true;
        fill = 0;
      }
      const std::size_t run = std::min(count, ring_slot_size - fill);
      std::memcpy(in->ring + (slot % ring_slot_count) * ring_slot_size + fill, bytes, run);
      fill += run;
      bytes += run;
      count -= run;
      if (fill == ring_slot_size) {
        hand_over(*in, fill);
        holding_slot = false;
        ++slot;
      }
    }
    return true;
  };
  buffers.on_read = nullptr;
  gzip_outcome outcome = decode_gzip_from(source, sink, buffers);
  int error = outcome == gzip_outcome::read_error ? last_io_error() : 0;
  if (holding_slot && fill > 0)
    hand_over(*in, fill);
  if (outcome != gzip_outcome::read_error && !asked_to_stop(*in) &&
      !read_to_end(source, buffers)) {
    outcome = gzip_outcome::read_error;
    error = last_io_error();
  }
  {
    std::lock_guard<std::mutex> hold(in->lock);
    in->ended = true;
    in->outcome = outcome;
    in->error = error;
  }
  in->was_filled.notify_all();
}

// What write_next_slot did.
enum class slot_step {
  written,       // it wrote a slot to the work file
  none_yet,      // no slot was filled, and it was not to wait
  none_to_come,  // the inflating ended and all it filled is written
                 // (all_written), or the work file failed (work_failed)
};

// Writes the next filled slot to the work file, waiting for one when
// `wait`.
slot_step write_next_slot(inflater& in, bool wait) {
  const unsigned char* slot;
  std::size_t bytes;
  {
    std::unique_lock<std::mutex> hold(in.lock);
    if (wait)
      in.was_filled.wait(hold, [&in] { return in.filled > in.emptied || in.ended; });
    if (in.filled == in.emptied) {
      in.all_written = in.ended;
      return in.ended ? slot_step::none_to_come : slot_step::none_yet;
    }
    slot = in.ring + (in.emptied % ring_slot_count) * ring_slot_size;
    bytes = in.slot_bytes[in.emptied % ring_slot_count];
  }
  clear_io_error();
  if (!write_stream(in.work, slot, bytes) || std::fflush(in.work) != 0) {
    in.work_failed = true;
    in.work_error = last_io_error();
    {
      std::lock_guard<std::mutex> hold(in.lock);
      in.stopping = true;
    }
    in.was_emptied.notify_all();
    return slot_step::none_to_come;
  }
  in.written += bytes;
  {
    std::lock_guard<std::mutex> hold(in.lock);
    ++in.emptied;
  }
  in.was_emptied.notify_all();
  return slot_step::written;
}

}  // namespace

bool start_inflating(inflater& in, const payload_source& source, std::FILE* work,
                     unsigned char* ring, const gzip_buffers& buffers) {
  in.ring = ring;
  in.work = work;
  in.written = 0;
  in.all_written = false;
  in.work_failed = false;
  in.work_error = 0;
  in.filled = 0;
  in.emptied = 0;
  in.ended = false;
  in.stopping = false;
  // The thread inherits the interrupts held off: a signal then lands on
  // the run's thread, which alone changes the registry of the run's files.
  const interrupt_hold hold = hold_interrupts();
  bool started = true;
  try {
    in.thread = std::thread(inflate_into_ring, &in, source, buffers);
  } catch (const std::system_error&) {
    started = false;
  }
  release_interrupts(hold);
  return started;
}

gzip_outcome inflate_here(const payload_source& source, std::FILE* work,
                          const gzip_buffers& buffers) {
  gzip_outcome outcome = decode_gzip_from(source, file_sink(work), buffers);
  if (outcome != gzip_outcome::read_error && !read_to_end(source, buffers))
    outcome = gzip_outcome::read_error;
  return outcome;
}

std::uint64_t wait_for_work(inflater& in, std::uint64_t wanted, bool* ended) {
  // Every slot filled by now goes to the work file, not only those the
  // walk wants: the inflating never waits for the walk, and its end is
  // known as soon as the walk next asks.
  while (!in.all_written && !in.work_failed &&
         write_next_slot(in, in.written < wanted) == slot_step::written) {
  }
  *ended = in.all_written || in.work_failed;
  return in.written;
}

bool inflated_sound(inflater& in) {
  if (!in.all_written || in.work_failed)
    return false;
  std::lock_guard<std::mutex> hold(in.lock);
  return outcome_is_sound(in.outcome);
}

gzip_outcome finish_inflating(inflater& in, int* error) {
  while (!in.all_written && !in.work_failed &&
         write_next_slot(in, true) == slot_step::written) {
  }
  if (in.thread.joinable())
    in.thread.join();
  if (in.work_failed) {
    *error = in.work_error;
    return gzip_outcome::write_error;
  }
  std::lock_guard<std::mutex> hold(in.lock);
  *error = in.error;
  return in.outcome;
}

void stop_inflating(inflater& in) {
  {
    std::lock_guard<std::mutex> hold(in.lock);
    in.stopping = true;
  }
  in.was_emptied.notify_all();
  if (in.thread.joinable())
    in.thread.join();
}

inflater::~inflater() {
  stop_inflating(*this);
}
