#include "formats/tbx_writer.h"

#include "text/language_codes.h"
#include "output/output_sink.h"
#include "text/encoding.h"
#include "text/byte_scan.h"

namespace {

constexpr char replacement_character[] = "\xEF\xBF\xBD";

// XML character data's escapes: '&', '<' and '>' as references, and each
// control it forbids (all but tab, LF and CR) as U+FFFD.
constexpr escape_table xml_escapes() {
  constexpr escape markup[] = {{'&', "&amp;"}, {'<', "&lt;"}, {'>', "&gt;"}};
  escape_table table = escapes_of(markup);
  for (unsigned byte = 0; byte < 0x20; ++byte) {
    if (byte == '\t' || byte == '\n' || byte == '\r')
      continue;
    table.bytes.contains[byte] = true;
    table.written[byte] = replacement_character;
  }
  return table;
}
constexpr escape_table xml_text_escapes = xml_escapes();

// The bytes that need care in XML character data: those of its escapes,
// and 0xEF, which begins U+FFFE and U+FFFF (written as U+FFFD) and other
// characters (written as they are).
constexpr byte_set xml_care() {
  byte_set set = xml_text_escapes.bytes;
  set.contains[0xEF] = true;
  return set;
}
constexpr byte_set care = xml_care();

// Passes `text` as XML character data to `put`, run by run: what needs no
// care as it is, the rest by xml_text_escapes, U+FFFE and U+FFFF as
// U+FFFD.
// Returns false as soon as `put` does.
template <typename Put>
bool put_xml_text(std::string_view text, Put put) {
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = find_byte_in(text, at, care);
    if (end > at && !put(text.substr(at, end - at)))
      return false;
    if (end == text.size())
      break;
    std::string_view instead = xml_text_escapes.written[static_cast<unsigned char>(text[end])];
    std::size_t used = 1;
    if (text[end] == '\xEF') {
      const bool not_a_character = end + 2 < text.size() && text[end + 1] == '\xBF' &&
                                   (static_cast<unsigned char>(text[end + 2]) & 0xFE) == 0xBE;
      instead = not_a_character ? std::string_view(replacement_character) : text.substr(end, 1);
      used = not_a_character ? 3 : 1;
    }
    if (!put(instead))
      return false;
    at = end + used;
  }
  return true;
}

constexpr format_file files[] = {{only_file, ".tbx"}};

class tbx_writer : public term_writer {
 public:
  explicit tbx_writer(const writer_setup& setup) {
    output_file& file = setup.files.front();
    start_sink(sink_, stream_of(file), file.name, setup.buffers.sink, setup.failure);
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
    source_set_ = "        <langSet xml:lang=\"" + source_ + "\">\n";
    target_set_ = "        <langSet xml:lang=\"" + target_ + "\">\n";
    return true;
  }

  term_result add_term(const term_text& text) override {
    if (entries_ == 0 && !put(sink_, head_))
      return term_result::failed;
    ++entries_;
    const bool written = source_ == target_ ? put_monolingual(text) : put_bilingual(text);
    return written ? term_result::written : term_result::failed;
  }

  bool finish() override {
    if (entries_ > 0 && !put(sink_, "    </body>\n  </text>\n</martif>\n"))
      return false;
    return flush_sink(sink_);
  }

 private:
  bool put_text(std::string_view text) {
    return put_xml_text(text, [this](std::string_view run) { return put(sink_, run); });
  }
  bool put_entry_start() {
    return put(sink_, "      <termEntry id=\"t") && put(sink_, std::to_string(entries_)) &&
           put(sink_, "\">\n");
  }
  // A tig holding `text` as the term, closing its langSet.
  bool put_term(std::string_view text) {
    return put(sink_, "          <tig>\n            <term>") && put_text(text) &&
           put(sink_, "</term>\n          </tig>\n        </langSet>\n");
  }
  // One langSet: the definition, then the headword.
  bool put_monolingual(const term_text& text) {
    if (!put_entry_start() || !put(sink_, source_set_))
      return false;
    if (!text.definition.empty() &&
        !(put(sink_, "          <descrip type=\"definition\">") && put_text(text.definition) &&
          put(sink_, "</descrip>\n")))
      return false;
    return put_term(text.headword) && put(sink_, "      </termEntry>\n");
  }
  // The headword in the source language, the definition in the target's.
  bool put_bilingual(const term_text& text) {
    if (!put_entry_start() || !put(sink_, source_set_) || !put_term(text.headword))
      return false;
    if (!text.definition.empty() && !(put(sink_, target_set_) && put_term(text.definition)))
      return false;
    return put(sink_, "      </termEntry>\n");
  }

  output_sink sink_;
  std::string source_, target_;
  std::string source_set_, target_set_;  // the opening tags of their langSets
  std::string head_;
  long long entries_ = 0;
};

std::unique_ptr<term_writer> make_writer(const writer_setup& setup) {
  return std::make_unique<tbx_writer>(setup);
}

constexpr format_info row() {
  format_info f;
  f.name = "tbx";
  f.label = "TBX";
  f.title = "TBX";
  f.words = "TBX termbase (TermBase eXchange), for translation tools";
  set_files(f, files);
  f.utf8_text = true;
  f.line_breaks = true;
  f.asks_questions = true;
  f.left_out_reason = "empty headwords";
  f.default_encoding = auto_encoding;
  f.make_writer = make_writer;
  return f;
}

}  // namespace

constexpr format_info tbx_format = row();

std::string xml_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  put_xml_text(text, [&out](std::string_view run) {
    out += run;
    return true;
  });
  return out;
}
