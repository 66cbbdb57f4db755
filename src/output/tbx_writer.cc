/*
 * Writes terms as a TBX document, one termEntry each, through a buffered sink on the first output.
 * begin only builds the header in memory; the first add_term writes it ahead of its entry, and
 * finish adds the closing tags if there was an entry. The count of entries therefore decides both
 * whether the header is still due and whether there is a document to close. Text from the glossary
 * passes through xml_text before it enters an element.
 */
#include "output/tbx_writer.h"

#include "output/language_codes.h"
#include "output/output_sink.h"

namespace {

constexpr char replacement_character[] = "\xEF\xBF\xBD";

class tbx_writer : public term_writer {
 public:
  tbx_writer(conversion& c, output_buffers& buffers) {
    output_file& file = c.outputs.front();
    start_sink(sink_, stream_of(file), file.name, buffers.sink, c.failure);
  }

  // What comes before the terms waits for the first of them: without a
  // term there is no TBX file (its body needs a termEntry), not even on a
  // stream.
  bool begin(const glossary_description& description) override {
    source_ = language_code(description.fields[source_language_field]);
    target_ = language_code(description.fields[target_language_field]);
    const std::string& title = description.fields[title_field];
    const std::string& about = description.fields[description_field];
    const std::string& author = description.fields[author_field];
    head_ = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<martif type=\"TBX\" xml:lang=\"" +
            source_ + "\">\n  <martifHeader>\n    <fileDesc>\n";
    if (!title.empty())
      head_ += "      <titleStmt>\n        <title>" + xml_text(title) + "</title>\n      </titleStmt>\n";
    head_ += "      <sourceDesc>\n";
    if (!about.empty())
      head_ += "        <p>" + xml_text(about) + "</p>\n";
    if (!author.empty())
      head_ += "        <p>Author: " + xml_text(author) + "</p>\n";
    // The DTD wants a paragraph where neither was given.
    if (about.empty() && author.empty())
      head_ += "        <p/>\n";
    head_ += "      </sourceDesc>\n    </fileDesc>\n  </martifHeader>\n  <text>\n    <body>\n";
    return true;
  }

  term_result add_term(const term_text& text) override {
    // The count is still 0 only for the first term, so the header goes out once.
    if (entries_ == 0 && !put(sink_, head_))
      return term_result::failed;
    ++entries_;
    // The "t" is needed because an XML ID cannot begin with a digit: the first entries are "t1"
    // and "t2".
    std::string entry = "      <termEntry id=\"t" + std::to_string(entries_) + "\">\n";
    const std::string headword = xml_text(text.headword);
    const std::string definition = xml_text(text.definition);
    // With one language for both sides the second text explains the term, so it becomes a
    // definition in the same langSet, placed before the tig. With two languages it is a
    // translation and gets a langSet and term of its own.
    if (source_ == target_) {
      entry += "        <langSet xml:lang=\"" + source_ + "\">\n";
      if (!definition.empty())
        entry += "          <descrip type=\"definition\">" + definition + "</descrip>\n";
      entry += "          <tig>\n            <term>" + headword +
               "</term>\n          </tig>\n        </langSet>\n";
    } else {
      entry += "        <langSet xml:lang=\"" + source_ + "\">\n          <tig>\n            <term>" +
               headword + "</term>\n          </tig>\n        </langSet>\n";
      // An empty definition adds no second langSet, which would hold an empty term.
      if (!definition.empty())
        entry += "        <langSet xml:lang=\"" + target_ + "\">\n          <tig>\n" +
                 "            <term>" + definition + "</term>\n          </tig>\n        </langSet>\n";
    }
    entry += "      </termEntry>\n";
    return put(sink_, entry) ? term_result::written : term_result::failed;
  }

  bool finish() override {
    if (entries_ > 0 && !put(sink_, "    </body>\n  </text>\n</martif>\n"))
      return false;
    // Flushed without entries too, which writes nothing then but still gives the sink's result.
    return flush_sink(sink_);
  }

 private:
  output_sink sink_;
  std::string source_, target_;
  std::string head_;
  long long entries_ = 0;
};

}  // namespace

std::unique_ptr<term_writer> make_tbx_writer(conversion& c, output_buffers& buffers) {
  return std::make_unique<tbx_writer>(c, buffers);
}

// Makes `text` fit for the inside of an XML element: markup characters are escaped, and characters
// XML 1.0 does not allow are replaced, not dropped. Quotes stay as they are, so the result is not
// meant for attribute values.
std::string xml_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte == '&') {
      out += "&amp;";
    } else if (byte == '<') {
      out += "&lt;";
    } else if (byte == '>') {
      out += "&gt;";
    } else if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') {
      // Control characters cannot stand in XML 1.0 even when escaped; tab, LF and CR are the
      // exceptions and are copied.
      out += replacement_character;
    } else if (byte == 0xEF && at + 2 < text.size() &&
               static_cast<unsigned char>(text[at + 1]) == 0xBF &&
               (static_cast<unsigned char>(text[at + 2]) & 0xFE) == 0xBE) {
      out += replacement_character;  // U+FFFE, U+FFFF
      // Two bytes here and one from the loop pass the whole three-byte character.
      at += 2;
    } else {
      // Other bytes of longer UTF-8 characters are copied one at a time and stay together.
      out += static_cast<char>(byte);
    }
  }
  return out;
}
