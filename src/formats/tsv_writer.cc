/*
 * Turns each term into one escaped line on a single output sink. The row at the end gives out
 * make_writer, whose writer starts its sink on the first file, puts a line per add_term and
 * flushes in finish.
 */
#include "formats/tsv_writer.h"

#include "output/output_sink.h"
#include "text/encoding.h"
#include "text/byte_scan.h"

namespace {

// The escapes of a field: its backslashes, tabs and line breaks.
constexpr escape field_escape_list[] = {{'\\', "\\\\"}, {'\t', "\\t"}, {'\n', "\\n"}};
// The backslash is escaped too, so that a tab (written \t) stays distinct from a backslash
// followed by a t (written \\t).
constexpr escape_table field_escapes = escapes_of(field_escape_list);

constexpr format_file files[] = {{only_file, ".tsv"}};

class tsv_writer : public term_writer {
 public:
  explicit tsv_writer(const writer_setup& setup) {
    output_file& file = setup.files.front();
    start_sink(sink_, stream_of(file), file.name, setup.buffers.sink, setup.failure);
  }

  // No header line: every line is a term.
  bool begin(const glossary_description&) override { return true; }

  term_result add_term(const term_text& text) override {
    // The chain stops at the first put that fails, so a failure can leave part of a line; an empty
    // headword is not left out here.
    return put_field(text.headword) && put(sink_, "\t") && put_field(text.definition) &&
           put(sink_, "\n")
               ? term_result::written
               : term_result::failed;
  }

  bool finish() override { return flush_sink(sink_); }

 private:
  bool put_field(std::string_view text) {
    return put_escaped(text, field_escapes,
                       [this](std::string_view run) { return put(sink_, run); });
  }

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
  f.words = "Tab-separated UTF-8 text, for OmegaT, flash cards, spreadsheets and scripts";
  set_files(f, files);
  f.utf8_text = true;
  f.line_breaks = true;
  f.writes_empty = true;
  f.left_out_reason = "empty headwords";
  f.default_encoding = auto_encoding;
  f.make_writer = make_writer;
  return f;
}

}  // namespace

// The header's extern declaration gives this constexpr object external linkage; without it the
// name would be local to this file.
constexpr format_info tsv_format = row();
