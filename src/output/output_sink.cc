/*
 * Gathers small pieces in a shared buffer and hands them to the file when the next piece does not
 * fit. start_sink must come first, and flush_sink last, or the bytes still held never reach the
 * file. The first failed write is noted once and stops later writes.
 */
#include "output/output_sink.h"

#include <cstring>

#include "common/platform.h"

namespace {

// Writes `length` bytes straight to the sink's file.  Returns true, or
// false on failure (noted, and remembered).
bool write_through(output_sink& sink, const char* bytes, std::size_t length) {
  // With nothing to write the answer still tells of an earlier failure, so a final flush of an
  // empty buffer reports it.
  if (length == 0 || sink.failed)
    return !sink.failed;
  if (!write_stream(sink.file, bytes, length)) {
    if (sink.in_temp_folder)
      note_temp_folder_failure(*sink.failure, sink.name, nullptr, last_io_error());
    else
      note_io_failure(*sink.failure, sink.name);
    sink.failed = true;
  }
  return !sink.failed;
}

}  // namespace

void start_sink(output_sink& sink, std::FILE* file, const std::string& name,
                std::vector<char>& buffer, failure_note& failure) {
  buffer.resize(output_buffer_size);
  sink.file = file;
  sink.name = name;
  sink.in_temp_folder = false;
  sink.failure = &failure;
  sink.buffer = &buffer;
  sink.used = 0;
  sink.failed = false;
  // The sink does the buffering; stdio would only copy twice.
  if (file != stdout)
    std::setvbuf(file, nullptr, _IONBF, 0);
}

bool put(output_sink& sink, std::string_view bytes) {
  std::vector<char>& data = *sink.buffer;
  if (bytes.size() > data.size() - sink.used && !flush_sink(sink))
    return false;
  // Larger than the whole buffer: the flush above has emptied it, so writing straight to the file
  // keeps the order.
  if (bytes.size() > data.size())
    return write_through(sink, bytes.data(), bytes.size());
  std::memcpy(data.data() + sink.used, bytes.data(), bytes.size());
  sink.used += bytes.size();
  return true;
}

bool flush_sink(output_sink& sink) {
  bool written = write_through(sink, sink.buffer->data(), sink.used);
  // Emptied after a failure too; the held bytes are not tried again.
  sink.used = 0;
  return written;
}
