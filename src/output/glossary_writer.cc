#include "output/glossary_writer.h"

#include <array>
#include <cstring>

#include "common/file_handle.h"
#include "common/platform.h"
#include "common/replacement.h"
#include "common/text_buffer.h"
#include "input/record_stream.h"
#include "output/encoding.h"
#include "output/glossary_format.h"
#include "output/text_filter.h"

namespace {

constexpr long long terms_per_dot = 100;

// A definition is written from the text buffer with its line end appended
// in place: the longest one, its line end and the terminator must fit.
static_assert(max_definition_length + 1 + sizeof definition_line_end <= text_buffer_size &&
                  max_full_definition_length + sizeof definition_line_end <= text_buffer_size,
              "the text buffer holds the longest definition and its line end");
static_assert(255 + sizeof headword_line_end <= text_buffer_size,
              "the text buffer holds the longest headword and its line end");

// Output goes through a buffer of our own: a term costs two copies into
// it, and the file sees one large write per buffer.
struct output_sink {
  std::FILE* file;
  conversion* owner;  // whose glossary source it is: failures are its
  std::size_t used;
  int failed;
  std::array<char, output_buffer_size> data;
};

// Notes that a write of the glossary source of `c` failed, and whether
// it failed because its reader (a pipe's, a FIFO's) has gone.
void note_write_failure(conversion& c) {
  int code = last_io_error();
  c.reader_gone = is_broken_pipe(code);
  note_system_error(c.failure, c.output, code);
}

// Writes `length` bytes straight to the sink's file.  Returns 1, or 0 on
// failure (noted, and remembered: nothing is written after a failure).
int write_through(output_sink& sink, const char* bytes, std::size_t length) {
  if (length == 0 || sink.failed)
    return !sink.failed;
  clear_io_error();
  if (std::fwrite(bytes, 1, length, sink.file) != length) {
    note_write_failure(*sink.owner);
    sink.failed = 1;
  }
  return !sink.failed;
}

// Writes the buffered bytes to the file.  Returns 1, or 0 on failure.
int flush_sink(output_sink& sink) {
  int written = write_through(sink, sink.data.data(), sink.used);
  sink.used = 0;
  return written;
}

// Appends `length` bytes to the output.  Returns 1, or 0 when a write
// failed.
int put(output_sink& sink, const char* bytes, std::size_t length) {
  if (length > sink.data.size() - sink.used && !flush_sink(sink))
    return 0;
  if (length > sink.data.size())
    return write_through(sink, bytes, length);
  std::memcpy(sink.data.data() + sink.used, bytes, length);
  sink.used += length;
  return 1;
}

// The length of the text in `text` as stored: up to its first zero byte,
// and for a headword (`is_definition` 0) up to its first '$' after its
// first byte, a cut that is part of the format.
std::size_t stored_length(const text_buffer& text, int is_definition) {
  std::size_t length = std::strlen(text.data());
  if (!is_definition && length > 1) {
    const void* dollar = std::memchr(text.data() + 1, '$', length - 1);
    if (dollar != nullptr)
      length = static_cast<std::size_t>(static_cast<const char*>(dollar) - text.data());
  }
  return length;
}

// Decodes the text in `text`, stored in the encoding of `c`, to UTF-8 by
// the full text's rules (a headword's '$' cut made on the stored bytes)
// and writes it with `line_end` appended.  Returns 1, or 0 on failure.
int put_decoded(conversion& c, output_sink& sink, const text_buffer& text, int is_definition,
                const char* line_end, std::size_t line_end_length) {
  // Static: three bytes of UTF-8 for each of the longest definition's.
  static std::array<char, utf8_room(max_full_definition_length) + 8> utf8;
  std::size_t stored = stored_length(text, is_definition);
  std::size_t length =
      decode_to_utf8(*c.text_encoding, reinterpret_cast<const unsigned char*>(text.data()),
                     stored, utf8.data(), &c.replaced);
  std::memcpy(utf8.data() + length, line_end, line_end_length);
  return put(sink, utf8.data(), length + line_end_length);
}

// Keeps the text in `text` by the rules of `c` for a headword or a
// definition and writes it with `line_end` appended in place.  With the
// plain rules, counts it in c.texts_cut when it is written shorter than
// stored, or when the stored text went on (`longer`).  Returns 1, or 0 on
// failure.
int put_text(conversion& c, output_sink& sink, text_buffer& text, int is_definition,
             bool longer, const char* line_end, std::size_t line_end_length) {
  if (c.text_encoding != nullptr)
    return put_decoded(c, sink, text, is_definition, line_end, line_end_length);
  std::size_t length;
  if (c.rules == text_rules::plain) {
    bool cut = false;
    length = filter_text(text, is_definition, &cut);
    if (longer || cut)
      ++c.texts_cut;
  } else {
    length = keep_full_text(text, is_definition);
    if (!c.text_not_utf8 &&
        !is_valid_utf8(reinterpret_cast<const unsigned char*>(text.data()), length))
      c.text_not_utf8 = 1;
  }
  std::memcpy(text.data() + length, line_end, line_end_length + 1);
  return put(sink, text.data(), length + line_end_length);
}

// Writes the term block of the term record at the stream's position,
// when its headword begins a term under the rules of `c`, counting the
// record in c.term_records and, left out, in c.terms_left_out.  Sets
// *written to 1 when a block was written.  Returns 1, or 0 on a write
// error.
int write_term(conversion& c, record_stream& stream, const record_head& head,
               output_sink& sink, text_buffer& text, int* written) {
  *written = 0;
  ++c.term_records;
  read_headword(stream, text);
  if (!starts_a_term(text, c.rules)) {
    ++c.terms_left_out;
    return 1;
  }
  if (!put_text(c, sink, text, 0, false, headword_line_end, sizeof headword_line_end - 1))
    return 0;
  // The plain rules read what the format always read; the whole text
  // ends with its record, whatever length it states.
  const bool plain = c.rules == text_rules::plain;
  bool longer = read_definition(stream, text,
                                plain ? max_definition_length : max_full_definition_length,
                                plain ? no_record_end : record_end(head));
  if (!put_text(c, sink, text, 1, longer, definition_line_end, sizeof definition_line_end - 1))
    return 0;
  *written = 1;
  return 1;
}

// Walks the records of `stream`, the work file of `c`, and writes every
// term its rules want, counting them in c.terms_written.  Returns 1 at the
// end of the stream, 0 on a write error or a read error on the work file
// (noted).
int write_terms(conversion& c, record_stream& stream, output_sink& sink) {
  // A watcher sees each dot at once; anyone else gets them with the next
  // line, without a system call per hundred terms.
  const int show_dots = c.show_progress;
  long long& count = c.terms_written;
  const int show_dots_at_once = show_dots && is_interactive(stdout);
  // Zeroed once a run: the word-at-a-time filter may look past a
  // terminator.  Static: it holds the longest definition of the full text.
  static text_buffer text;
  text.fill('\0');
  record_head head;
  long long last_dot = 0;
  while (next_record(stream, head)) {
    if (head.type == term_record_type) {
      int written;
      if (!write_term(c, stream, head, sink, text, &written))
        return 0;
      if (written) {
        if (count - terms_per_dot == last_dot) {
          if (show_dots)
            std::fputc('.', stdout);
          if (show_dots_at_once)
            std::fflush(stdout);
          last_dot = count;
        }
        ++count;
      }
    }
    end_record(stream, head);
  }
  int error = 0;
  if (stream_failed(stream, &error)) {
    note_system_error(c.failure, c.work_file, error);
    return 0;
  }
  return 1;
}

// Writes the header block and the terms of the work file of `c` to
// `output` through `sink`.  Returns 1 when every byte was written, 0
// otherwise (noted).
int write_contents(conversion& c, std::FILE* output, output_sink& sink, record_stream& stream) {
  sink.file = output;
  sink.owner = &c;
  sink.used = 0;
  sink.failed = 0;
  if (c.show_progress) {
    std::fputs("writing GLS", stdout);
    std::fflush(stdout);
  }
  if (!put(sink, c.header.data(), std::strlen(c.header.data())))
    return 0;
  file_handle work(open_for_reading(c.work_file));
  if (!work) {
    note_system_failure(c.failure, c.work_file);
    return 0;
  }
  start_record_stream(stream, work.get());
  return write_terms(c, stream, sink) && flush_sink(sink);
}

// Writes the glossary source of `c` to standard output, which it leaves
// open.  Returns 1 when every byte reached it, 0 otherwise (noted).
int write_to_standard_output(conversion& c, output_sink& sink, record_stream& stream) {
  std::FILE* out = standard_output_in_binary();
  if (!write_contents(c, out, sink, stream))
    return 0;
  clear_io_error();
  if (std::fflush(out) != 0 || std::ferror(out)) {
    note_write_failure(c);
    return 0;
  }
  return 1;
}

// Writes the glossary source of `c` to the file it names, through a fresh
// file that replaces an earlier one only once complete.  Returns 1, or 0
// with the earlier file as it was (noted).
int write_to_file(conversion& c, output_sink& sink, record_stream& stream) {
  // The folder of --output-dir is made for the first source that goes
  // there, and stays.
  if (c.output_dir != nullptr && !make_folder(c.output_dir)) {
    note_failure_in(c.failure, c.input, c.output_dir, nullptr, last_system_error());
    return 0;
  }
  file_handle output(begin_replacement(c));
  if (!output)
    return 0;
  // The sink does the buffering; stdio would only copy twice.
  std::setvbuf(output.get(), nullptr, _IONBF, 0);
  int written = write_contents(c, output.get(), sink, stream);
  if (written && !close_file(output)) {
    note_write_failure(c);
    written = 0;
  }
  output.reset();
  if (!written) {
    // The earlier glossary source, if any, is still whole.
    abandon_replacement(c);
    return 0;
  }
  if (c.earlier_source && !c.force &&
      (c.terms_written == 0 || c.cut_short || c.not_compressed)) {
    // A source without a term, or from a cut or foreign payload, never
    // takes a good one's place: a web page saved under the glossary's
    // name, or a download cut short, would otherwise spoil it.
    abandon_replacement(c);
    c.earlier_source_kept = 1;
    return 1;
  }
  return commit_replacement(c);
}

}  // namespace

int write_glossary_source(conversion& c) {
  // Static: large, and one conversion runs at a time.
  static output_sink sink;
  static record_stream stream;
  c.terms_written = 0;
  if (c.show_progress) {
    std::fputs("gls filename:", stdout);
    print_name(stdout, c.output);
    std::fputs("\n", stdout);
    std::fflush(stdout);
  }
  if (!(c.to_stdout ? write_to_standard_output(c, sink, stream)
                    : write_to_file(c, sink, stream)))
    return 0;
  remove_file(c.work_file);
  c.work_file[0] = '\0';
  if (c.show_progress)
    std::printf("%lld terms written to file!\n", c.terms_written);
  return 1;
}
