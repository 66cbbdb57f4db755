#include "formats/tsv_writer.h"

#include "output/output_sink.h"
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

class tsv_writer : public term_writer {
 public:
  tsv_writer(conversion& c, output_buffers& buffers) {
    output_file& file = c.outputs.front();
    start_sink(sink_, stream_of(file), file.name, buffers.sink, c.failure);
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

}  // namespace

std::unique_ptr<term_writer> make_tsv_writer(conversion& c, output_buffers& buffers) {
  return std::make_unique<tsv_writer>(c, buffers);
}
