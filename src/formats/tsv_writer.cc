#include "formats/tsv_writer.h"

#include "output/output_sink.h"
#include "text/encoding.h"
#include "text/byte_scan.h"

namespace {

// The bytes written escaped.
constexpr byte_set escaped = bytes_of("\\\t\n");

// Writes `text` to `sink` escaped: runs without a byte to escape go as
// they are.
bool put_escaped(output_sink& sink, std::string_view text) {
  for (std::size_t start = 0;;) {
    const std::size_t at = find_byte_in(text, start, escaped);
    if (!put(sink, text.substr(start, at - start)))
      return false;
    if (at == text.size())
      return true;
    const char ch = text[at];
    if (!put(sink, ch == '\\' ? "\\\\" : ch == '\t' ? "\\t" : "\\n"))
      return false;
    start = at + 1;
  }
}

constexpr format_file files[] = {{".tsv", false}};

class tsv_writer : public term_writer {
 public:
  explicit tsv_writer(const writer_setup& setup) {
    output_file& file = setup.files.front();
    start_sink(sink_, stream_of(file), file.name, setup.buffers.sink, setup.failure);
  }

  // No header line: every line is a term.
  bool begin(const glossary_description&) override { return true; }

  term_result add_term(const term_text& text) override {
    return put_escaped(sink_, text.headword) && put(sink_, "\t") &&
           put_escaped(sink_, text.definition) && put(sink_, "\n")
               ? term_result::written
               : term_result::failed;
  }

  bool finish() override { return flush_sink(sink_); }

 private:
  output_sink sink_;
};

std::unique_ptr<term_writer> make_writer(const writer_setup& setup) {
  return std::make_unique<tsv_writer>(setup);
}

constexpr format_info row() {
  format_info f;
  f.name = "tsv";
  f.label = "TSV";
  f.title = "tab-separated text";
  f.files = files;
  f.file_count = 1;
  f.utf8_text = true;
  f.line_breaks = true;
  f.writes_empty = true;
  f.left_out_reason = "empty headwords";
  f.default_encoding = auto_encoding;
  f.make_writer = make_writer;
  return f;
}

}  // namespace

constexpr format_info tsv_format = row();
