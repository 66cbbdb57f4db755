#include "output/glossary_writer.h"

#include <array>
#include <cstring>

#include "common/file_handle.h"
#include "common/file_names.h"
#include "common/platform.h"
#include "common/text_buffer.h"
#include "input/record_stream.h"
#include "output/glossary_format.h"
#include "output/text_filter.h"

namespace {

constexpr long long terms_per_dot = 100;

// Output goes through a buffer of our own: a term costs two copies into
// it, and the file sees one large write per buffer.
struct output_sink {
  std::FILE* file;
  std::size_t used;
  int failed;
  std::array<char, 128 * 1024> data;
};

output_sink sink;
record_stream work_stream;

// Writes the buffered bytes to the file.  Returns 1, or 0 on failure.
int flush_sink() {
  if (sink.used > 0 && !sink.failed &&
      std::fwrite(sink.data.data(), 1, sink.used, sink.file) != sink.used)
    sink.failed = 1;
  sink.used = 0;
  return !sink.failed;
}

// Appends `length` bytes (never more than the buffer holds) to the output.
// Returns 1, or 0 when a write failed.
int put(const char* bytes, std::size_t length) {
  if (length > sink.data.size() - sink.used && !flush_sink())
    return 0;
  std::memcpy(sink.data.data() + sink.used, bytes, length);
  sink.used += length;
  return 1;
}

// Filters the text in `text` by the headword or definition rules and
// writes it with `line_end` appended in place.  Returns 1, or 0 on failure.
int put_filtered(text_buffer& text, int is_definition, const char* line_end,
                 std::size_t line_end_length) {
  std::size_t length = filter_text(text, is_definition);
  std::memcpy(text.data() + length, line_end, line_end_length + 1);
  return put(text.data(), length + line_end_length);
}

// Returns 1 when the text begins with an ASCII letter (the C locale's
// alphabetic test), 0 otherwise, an empty text included.
int starts_with_letter(const text_buffer& text) {
  unsigned char first = static_cast<unsigned char>(text[0]);
  return (first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z');
}

// Writes the term block of the term record at the stream's position,
// when its headword begins with a letter.  Sets *written to 1 when a block
// was written.  Returns 1, or 0 on a write error.
int write_term(text_buffer& text, int* written) {
  *written = 0;
  read_headword(work_stream, text);
  if (!starts_with_letter(text))
    return 1;
  if (!put_filtered(text, 0, headword_line_end, sizeof headword_line_end - 1))
    return 0;
  read_definition(work_stream, text);
  if (!put_filtered(text, 1, definition_line_end, sizeof definition_line_end - 1))
    return 0;
  *written = 1;
  return 1;
}

// Walks the records of `work` and writes every wanted term, counting them
// in *count.  Returns 1 at the end of the stream, 0 on a write error or a
// read error on the work file.
int write_terms(std::FILE* work, long long* count) {
  start_record_stream(work_stream, work);
  // A watcher sees each dot at once; anyone else gets them with the next
  // line, without a system call per hundred terms.
  const int show_dots_at_once = is_interactive(stdout);
  text_buffer text;
  record_head head;
  long long last_dot = 0;
  while (next_record(work_stream, head)) {
    if (head.type == term_record_type) {
      int written;
      if (!write_term(text, &written))
        return 0;
      if (written) {
        if (*count - terms_per_dot == last_dot) {
          std::printf(".");
          if (show_dots_at_once)
            std::fflush(stdout);
          last_dot = *count;
        }
        ++*count;
      }
    }
    end_record(work_stream, head);
  }
  return !stream_failed(work_stream);
}

}  // namespace

int write_glossary_source(const char* work_path) {
  char output_name[path_capacity];
  if (!make_output_name(output_name, sizeof output_name, work_path, path_separators))
    return 0;
  std::printf("gls filename:%s\n", output_name);
  file_handle output(std::fopen(output_name, "wb"));
  if (!output)
    return 0;
  // The sink does the buffering; stdio would only copy twice.
  std::setvbuf(output.get(), nullptr, _IONBF, 0);
  sink.file = output.get();
  sink.used = 0;
  sink.failed = 0;
  std::printf("writing GLS");
  if (!put(header_text.data(), std::strlen(header_text.data())))
    return 0;
  file_handle work(std::fopen(work_path, "rb"));
  if (!work)
    return 0;
  long long count = 0;
  if (!write_terms(work.get(), &count) || !flush_sink())
    return 0;
  work.reset();
  if (!close_file(output))
    return 0;
  remove_file(work_path);
  std::printf("%lld terms written to file!\n", count);
  return 1;
}
