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

std::array<char, 256 * 1024> output_buffer;
record_stream work_stream;

// Writes the NUL-terminated `text` to `output`.  Returns 1, or 0 on failure.
int write_text(std::FILE* output, const char* text) {
  std::size_t length = std::strlen(text);
  return std::fwrite(text, 1, length, output) == length;
}

// Appends `tail` to the text in `text`; the buffer always has room for a
// line end after the longest headword or definition.
void append_line_end(text_buffer& text, const char* tail) {
  std::strcat(text.data(), tail);
}

int starts_with_letter(const text_buffer& text) {
  unsigned char first = static_cast<unsigned char>(text[0]);
  return (first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z');
}

// Writes the term block of the term record at the stream's position,
// when its headword begins with a letter.  Sets *written to 1 when a block
// was written.  Returns 1, or 0 on a write error.
int write_term(std::FILE* output, text_buffer& text, int* written) {
  *written = 0;
  read_headword(work_stream, text);
  if (!starts_with_letter(text))
    return 1;
  filter_text(text.data(), 0);
  append_line_end(text, headword_line_end);
  if (!write_text(output, text.data()))
    return 0;
  read_definition(work_stream, text);
  filter_text(text.data(), 1);
  append_line_end(text, definition_line_end);
  if (!write_text(output, text.data()))
    return 0;
  *written = 1;
  return 1;
}

// Walks the records of `work` and writes every wanted term to `output`,
// counting them in *count.  Returns 1 at the end of the stream, 0 on a
// write error or a read error on the work file.
int write_terms(std::FILE* work, std::FILE* output, long long* count) {
  start_record_stream(work_stream, work);
  text_buffer text;
  record_head head;
  long long last_dot = 0;
  while (next_record(work_stream, head)) {
    if (head.type == term_record_type) {
      int written;
      if (!write_term(output, text, &written))
        return 0;
      if (written) {
        if (*count - terms_per_dot == last_dot) {
          std::printf(".");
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
  std::setvbuf(output.get(), output_buffer.data(), _IOFBF, output_buffer.size());
  std::printf("writing GLS");
  if (!write_text(output.get(), header_text.data()))
    return 0;
  file_handle work(std::fopen(work_path, "rb"));
  if (!work)
    return 0;
  long long count = 0;
  if (!write_terms(work.get(), output.get(), &count))
    return 0;
  work.reset();
  if (!close_file(output))
    return 0;
  remove_file(work_path);
  std::printf("%lld terms written to file!\n", count);
  return 1;
}
