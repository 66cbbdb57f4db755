#include "formats/gls_writer.h"

#include <cstring>

#include "formats/glossary_format.h"
#include "output/output_sink.h"

namespace {

class gls_writer : public term_writer {
 public:
  gls_writer(conversion& c, output_buffers& buffers) {
    output_file& file = c.outputs.front();
    start_sink(sink_, stream_of(file), file.name, buffers.sink, c.failure);
  }

  bool begin(const glossary_description& description) override {
    header_block header;
    const std::string* fields = description.fields;
    compose_header(header, fields[title_field].c_str(), fields[author_field].c_str(),
                   fields[description_field].c_str(), fields[source_language_field].c_str(),
                   fields[target_language_field].c_str());
    return put(sink_, std::string_view(header.data(), std::strlen(header.data())));
  }

  term_result add_term(const term_text& text) override {
    return put(sink_, text.headword) && put(sink_, headword_line_end) &&
           put(sink_, text.definition) && put(sink_, definition_line_end)
               ? term_result::written
               : term_result::failed;
  }

  bool finish() override { return flush_sink(sink_); }

 private:
  output_sink sink_;
};

}  // namespace

std::unique_ptr<term_writer> make_gls_writer(conversion& c, output_buffers& buffers) {
  return std::make_unique<gls_writer>(c, buffers);
}
