#include "input/inflater.h"

#include <system_error>

#include "common/platform.h"

namespace {

// Tells the walk that `written` bytes of the work file can be read.
void publish(inflater& in, std::uint64_t written) {
  {
    std::lock_guard<std::mutex> hold(in.lock);
    in.written = written;
  }
  in.grown.notify_all();
}

// The inflating thread: decodes the payload into the work file, flushing
// it every inflated_step bytes so that the walk may read them.
void inflate_into_work(inflater* in, std::FILE* payload, std::FILE* work,
                       gzip_buffers buffers) {
  std::uint64_t written = 0, published = 0;
  int error = 0;
  const gzip_sink sink = [&](const unsigned char* bytes, std::size_t count) {
    if (!write_stream(work, bytes, count)) {
      error = last_io_error();
      return false;
    }
    written += count;
    if (written - published < inflated_step)
      return true;
    clear_io_error();
    if (std::fflush(work) != 0) {
      error = last_io_error();
      return false;
    }
    published = written;
    publish(*in, written);
    std::lock_guard<std::mutex> hold(in->lock);
    return !in->stopping;
  };
  buffers.on_read = nullptr;
  gzip_outcome outcome = decode_gzip_into(payload, sink, buffers);
  if (outcome == gzip_outcome::read_error || (outcome == gzip_outcome::write_error && error == 0))
    error = last_io_error();
  clear_io_error();
  if (std::fflush(work) != 0 && outcome != gzip_outcome::write_error) {
    outcome = gzip_outcome::write_error;
    error = last_io_error();
  }
  {
    std::lock_guard<std::mutex> hold(in->lock);
    in->written = written;
    in->ended = true;
    in->outcome = outcome;
    in->error = error;
  }
  in->grown.notify_all();
}

}  // namespace

bool start_inflating(inflater& in, std::FILE* payload, std::FILE* work,
                     const gzip_buffers& buffers) {
  in.written = 0;
  in.ended = false;
  in.stopping = false;
  // The thread inherits the interrupts held off: a signal then lands on
  // the run's thread, which alone changes the registry of the run's files.
  const interrupt_hold hold = hold_interrupts();
  bool started = true;
  try {
    in.thread = std::thread(inflate_into_work, &in, payload, work, buffers);
  } catch (const std::system_error&) {
    started = false;
  }
  release_interrupts(hold);
  return started;
}

std::uint64_t wait_for_work(inflater& in, std::uint64_t wanted, bool* ended) {
  std::unique_lock<std::mutex> hold(in.lock);
  in.grown.wait(hold, [&in, wanted] { return in.ended || in.written >= wanted; });
  *ended = in.ended;
  return in.written;
}

gzip_outcome finish_inflating(inflater& in, int* error) {
  if (in.thread.joinable())
    in.thread.join();
  std::lock_guard<std::mutex> hold(in.lock);
  *error = in.error;
  return in.outcome;
}

void stop_inflating(inflater& in) {
  {
    std::lock_guard<std::mutex> hold(in.lock);
    in.stopping = true;
  }
  if (in.thread.joinable())
    in.thread.join();
}

inflater::~inflater() {
  stop_inflating(*this);
}
