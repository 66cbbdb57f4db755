// Buffered writing of one output file: a term costs a few copies into the
// run's buffer, and the file sees one large write per buffer.
#ifndef DAREVE_OUTPUT_OUTPUT_SINK_H_
#define DAREVE_OUTPUT_OUTPUT_SINK_H_

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "common/failure.h"

// Bytes the sink gathers before each write to the file.  A build may set
// it smaller so that short inputs cross the buffer's edge.
#ifndef DAREVE_OUTPUT_BUFFER_SIZE
#define DAREVE_OUTPUT_BUFFER_SIZE (128 * 1024)
#endif
constexpr std::size_t output_buffer_size = DAREVE_OUTPUT_BUFFER_SIZE;

struct output_sink {
  std::FILE* file = nullptr;
  std::string name;               // the file as shown, for failures; for
                                  // a file of the run's own in the
                                  // temporary folder, the input whose it is
  bool in_temp_folder = false;    // failures are told as the temporary
                                  // folder's
  failure_note* failure = nullptr;
  std::vector<char>* buffer = nullptr;  // the run's, output_buffer_size bytes
  std::size_t used = 0;
  bool failed = false;            // a write failed (noted): nothing more is
                                  // written
};

// Starts writing to `file`, shown as `name`, through `buffer` (resized to
// output_buffer_size); failures are noted in `failure`.
void start_sink(output_sink& sink, std::FILE* file, const std::string& name,
                std::vector<char>& buffer, failure_note& failure);

// Appends `bytes` to the output.  Returns true, or false when a write
// failed.
bool put(output_sink& sink, std::string_view bytes);

// Writes what the sink holds to its file.  Returns true, or false on
// failure.
bool flush_sink(output_sink& sink);

#endif  // DAREVE_OUTPUT_OUTPUT_SINK_H_
