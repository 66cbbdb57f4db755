/*
 * Writes the glossary source straight to one file through a sink: begin() puts the header block,
 * add_term() a block for each term as it arrives, and finish() flushes the sink. Nothing is sorted
 * or gathered first, so the terms stand in the order they were given, and begin() has to come
 * before the first of them.
 */
#include "formats/gls_writer.h"

#include <cstring>
#include <iterator>

#include "formats/glossary_format.h"
#include "output/output_sink.h"

namespace {

constexpr format_file files[] = {{only_file, ".gls"}};

constexpr send_to_entry send_to[] = {
    {"Glossary source (dareve)", ""},
    {"Glossary source, full text (dareve)", "--full-text"},
};

class gls_writer : public term_writer {
 public:
  explicit gls_writer(const writer_setup& setup)
      : failure_(setup.failure), name_(setup.files.front().name) {
    output_file& file = setup.files.front();
    start_sink(sink_, stream_of(file), file.name, setup.buffers.sink, setup.failure);
  }

  bool begin(const glossary_description& description) override {
    header_block header;
    const std::string* fields = description.fields;
    // The answers come cut to the row's limits, which the block holds.
    if (!compose_header(header, fields[title_field].c_str(), fields[author_field].c_str(),
                        fields[description_field].c_str(), fields[source_language_field].c_str(),
                        fields[target_language_field].c_str())) {
      note_failure(failure_, name_, "the answers do not fit the header");
      return false;
    }
    // The block has a fixed size of 1024 bytes, so only the text before its NUL is written.
    return put(sink_, std::string_view(header.data(), std::strlen(header.data())));
  }

  term_result add_term(const term_text& text) override {
    // The chain stops at the first put that fails. Headword "cat" with definition "a pet" comes
    // out as cat, CR LF, a pet, CR LF CR LF.
    return put(sink_, text.headword) && put(sink_, headword_line_end) &&
           put(sink_, text.definition) && put(sink_, definition_line_end)
               ? term_result::written
               : term_result::failed;
  }

  bool finish() override { return flush_sink(sink_); }

 private:
  output_sink sink_;
  // Held by reference, so the setup's note has to outlive the writer.
  failure_note& failure_;
  std::string name_;
};

std::unique_ptr<term_writer> make_writer(const writer_setup& setup) {
  return std::make_unique<gls_writer>(setup);
}

constexpr format_info row() {
  format_info f;
  f.name = "gls";
  f.label = "GLS";
  f.title = "the glossary source";
  f.words = "Glossary source, the text the glossary compiler builds from";
  set_files(f, files);
  f.asks_questions = true;
  // The old compiler's limits, in the header's order.
  f.answer_limits = {max_title_length, max_author_length, max_description_length,
                     max_language_length, max_language_length};
  f.writes_empty = true;
  set_send_to(f, send_to);
  f.make_writer = make_writer;
  return f;
}

}  // namespace

// The extern declaration in the header gives this row external linkage, which a constexpr variable
// would otherwise lack.
constexpr format_info gls_format = row();
