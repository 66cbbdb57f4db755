/*
 * Writes a StarDict dictionary from terms that arrive one by one. Each definition goes to the data
 * file at once, while its headword goes to a sorter together with the place and size of the
 * definition. Whether the dictionary is plain text or HTML is known only after the last term, so
 * both sets of numbers are kept until then. finish completes the data, writes the index in sorted
 * order and last the description, which needs the totals counted during the index.
 */
#include "output/stardict_writer.h"

#include <cstring>
#include <string>

#include "common/file_names.h"
#include "common/new_file.h"
#include "common/platform.h"
#include "output/dictionary_data.h"
#include "output/output_sink.h"
#include "output/term_sorter.h"

namespace {

// Where each file of the set stands in the conversion's outputs.
enum member { ifo, idx, dict_dz, dict, idx_oft };

// The longest headword StarDict's readers take, in bytes.
constexpr std::size_t longest_headword = 255;

// What a definition grows by in an HTML dictionary: "<br>" for "\n".
constexpr std::uint64_t html_break_growth = 3;

// Offsets and sizes reach at most 4 GiB.
constexpr std::uint64_t most_data = 0xFFFFFFFFull;

char lower(char ch) {
  return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
}

// `headword` without the spaces that begin and end it, cut to
// longest_headword bytes at the end of a character.  Sets *cut.
std::string_view trimmed_headword(std::string_view headword, bool* cut) {
  while (!headword.empty() && headword.front() == ' ')
    headword.remove_prefix(1);
  while (!headword.empty() && headword.back() == ' ')
    headword.remove_suffix(1);
  *cut = headword.size() > longest_headword;
  if (*cut) {
    // A character in bytes 254 to 256 would be split by a cut at 255. Byte 255 is a continuation
    // byte, so end moves back to 254, the character's first byte, and the whole character is
    // dropped.
    std::size_t end = longest_headword;
    // The text is UTF-8: back off the continuation bytes of a character
    // the cut would split.
    while (end > 0 && (static_cast<unsigned char>(headword[end]) & 0xC0) == 0x80)
      --end;
    headword = headword.substr(0, end);
  }
  return headword;
}

// A value of the .ifo: a line break cannot stand in it.
std::string ifo_value(const std::string& text) {
  std::string value = text;
  for (char& ch : value)
    if (ch == '\r' || ch == '\n')
      ch = ' ';
  return value;
}

// Appends the four bytes of `value`, highest first, as the .idx wants them on any machine: 258
// becomes 0, 0, 1, 2.
void put_big_endian(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out += static_cast<char>((value >> shift) & 0xFF);
}

class stardict_writer : public term_writer {
 public:
  stardict_writer(conversion& c, output_buffers& buffers) : c_(c), buffers_(buffers) {
    start_data(data_, c, buffers, c.outputs[dict], c.outputs[dict_dz]);
    start_sort(sorter_, stardict_order, c.failure, c.input);
  }

  ~stardict_writer() override { abandon_sort(sorter_); }

  // Only keeps the description: the .ifo is written at the very end, when the counts are known.
  bool begin(const glossary_description& description) override {
    description_ = description;
    return true;
  }

  term_result add_term(const term_text& text) override {
    bool cut = false;
    std::string_view headword = trimmed_headword(text.headword, &cut);
    // Left out before anything is counted or stored, so the offsets of later terms are not
    // touched.
    if (headword.empty())
      return term_result::left_out;
    cut_headwords_ += cut;
    std::string_view definition = text.definition;
    std::uint64_t breaks = 0;
    for (char ch : definition)
      breaks += ch == '\n';
    // The size once each "\n" has become "<br>": "a\nb" has 3 bytes and one break, so 3 + 3 * 1 =
    // 6, the length of "a<br>b".
    const std::uint64_t html_size = definition.size() + html_break_growth * breaks;
    // One definition with HTML turns the whole dictionary, terms already added included, into
    // HTML. It never turns back.
    html_ = html_ || holds_html(definition);
    // Checked before the casts below, so that the plain offset and size fit 32 bits.
    if (plain_offset_ + definition.size() > most_data)
      return too_large();
    // Numbers 0 and 1 are the plain offset and size, 2 and 3 the HTML ones. An HTML offset past
    // the limit is stored as 0, which no index shows: finish refuses an HTML dictionary of that
    // size, and a plain one does not use the number.
    sort_entry entry{headword, std::string_view(),
                     {static_cast<std::uint32_t>(plain_offset_),
                      static_cast<std::uint32_t>(definition.size()),
                      static_cast<std::uint32_t>(html_offset_ <= most_data ? html_offset_ : 0),
                      static_cast<std::uint32_t>(html_size)}};
    // The offsets move on only after the entry has taken them, since they are where this
    // definition begins.
    plain_offset_ += definition.size();
    html_offset_ += html_size;
    if (!put_data(data_, definition) || !add_entry(sorter_, entry))
      return term_result::failed;
    return term_result::written;
  }

  bool finish() override {
    const std::uint64_t data_size = html_ ? html_offset_ : plain_offset_;
    // too_large notes the failure and returns failed, so the comparison gives false.
    if (data_size > most_data)
      return too_large() == term_result::written;
    // The order matters: write_index counts the words and index bytes that write_description
    // prints.
    return finish_data(data_, data_size, html_) && write_index() && write_description();
  }

  std::vector<std::string> notes() const override {
    std::vector<std::string> notes;
    if (cut_headwords_ > 0)
      notes.push_back("headwords cut to 255 bytes: " + std::to_string(cut_headwords_));
    add_data_notes(data_, notes);
    return notes;
  }

 private:
  term_result too_large() {
    note_failure(c_.failure, c_.input, "too large for a StarDict dictionary (definitions past 4 GiB)");
    return term_result::failed;
  }

  // Writes the .idx: the entries in the readers' order.
  bool write_index() {
    output_file& index = c_.outputs[idx];
    output_sink sink;
    start_sink(sink, stream_of(index), index.name, buffers_.sink, c_.failure);
    std::string line;
    const bool html = html_;
    // An index entry is the headword, a zero byte, then offset and size in four bytes each: "cat"
    // takes 3 + 1 + 8 = 12 bytes.
    const bool written = finish_sort(sorter_, [&](const sort_entry& entry) {
      line.assign(entry.key.data(), entry.key.size());
      line += '\0';
      put_big_endian(line, entry.numbers[html ? 2 : 0]);
      put_big_endian(line, entry.numbers[html ? 3 : 1]);
      index_size_ += line.size();
      ++word_count_;
      return put(sink, line);
    });
    return written && flush_sink(sink);
  }

  // Writes the .ifo, LF ended, the last line too.
  bool write_description() {
    output_file& file = c_.outputs[ifo];
    std::string title = description_.fields[title_field];
    // Without a title the book is named after its file: "out/d.ifo" gives "d". The cut takes four
    // characters unseen, so the output's name must end with the suffix.
    if (title.empty()) {
      const char* name = file.name.c_str();
      title = name + last_component_start(name, path_separators);
      title.resize(title.size() - std::strlen(".ifo"));
    }
    std::string text = "StarDict's dict ifo file\nversion=2.4.2\nbookname=" + ifo_value(title) +
                       "\nwordcount=" + std::to_string(word_count_) +
                       "\nidxfilesize=" + std::to_string(index_size_) + "\n";
    if (!description_.fields[author_field].empty())
      text += "author=" + ifo_value(description_.fields[author_field]) + "\n";
    if (!description_.fields[description_field].empty())
      text += "description=" + ifo_value(description_.fields[description_field]) + "\n";
    // One type holds for all definitions: "h" is HTML, "m" plain text.
    text += html_ ? "sametypesequence=h\n" : "sametypesequence=m\n";
    output_sink sink;
    start_sink(sink, stream_of(file), file.name, buffers_.sink, c_.failure);
    return put(sink, text) && flush_sink(sink);
  }

  conversion& c_;
  output_buffers& buffers_;
  glossary_description description_;
  dictionary_data data_;
  term_sorter sorter_;
  std::uint64_t plain_offset_ = 0;  // the definitions' size as written
  std::uint64_t html_offset_ = 0;   // their size with "<br>" breaks
  bool html_ = false;
  long long cut_headwords_ = 0;
  std::uint64_t index_size_ = 0;
  long long word_count_ = 0;
};

// Returns true when `text` at `at` begins with the tag name `name`, any
// ASCII letter case, ended by one of `ends`.
bool tag_at(std::string_view text, std::size_t at, const char* name, const char* ends) {
  const std::size_t length = std::strlen(name);
  // The character that ends the name must be in the text too, so a name at the very end does not
  // count.
  if (at + length >= text.size())
    return false;
  for (std::size_t i = 0; i < length; ++i)
    if (lower(text[at + i]) != name[i])
      return false;
  // strchr also finds the zero that ends `ends`, hence the separate test for a zero byte in the
  // text.
  return std::strchr(ends, text[at + length]) != nullptr && text[at + length] != '\0';
}

bool is_letter(char ch) {
  return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
}

}  // namespace

std::unique_ptr<term_writer> make_stardict_writer(conversion& c, output_buffers& buffers) {
  return std::make_unique<stardict_writer>(c, buffers);
}

// Compares without regard to ASCII letter case first, a prefix before the longer word, and uses
// the exact bytes only to break a tie: "Cat" comes before "cat", and both before "cats". Readers
// search the index by halves in this order, so a change here makes them miss words. Bytes compare
// unsigned, which puts non-ASCII characters after ASCII ones.
int stardict_order(std::string_view a, std::string_view b) {
  const std::size_t common = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < common; ++i) {
    const auto x = static_cast<unsigned char>(lower(a[i]));
    const auto y = static_cast<unsigned char>(lower(b[i]));
    if (x != y)
      return x < y ? -1 : 1;
  }
  if (a.size() != b.size())
    return a.size() < b.size() ? -1 : 1;
  const int bytes = a.compare(b);
  return bytes < 0 ? -1 : bytes > 0 ? 1 : 0;
}

// Looks for a few known opening tags or any closing tag, so that a lone '<' does not make a
// dictionary HTML: "a < b" and "<bold>" are plain, "<br/>" and "</h1>" are HTML.
bool holds_html(std::string_view text) {
  for (std::size_t at = text.find('<'); at != std::string_view::npos;
       at = text.find('<', at + 1)) {
    const std::size_t name = at + 1;
    if (tag_at(text, name, "br", ">/ ") || tag_at(text, name, "b", ">") ||
        tag_at(text, name, "i", ">") || tag_at(text, name, "p", ">") ||
        tag_at(text, name, "font", "> "))
      return true;
    // A closing tag: "</", a name of letters and digits, ">".
    if (name < text.size() && text[name] == '/') {
      // A digit counts only after a first letter, so "</1>" is no tag; "</>" fails the length test
      // below.
      std::size_t end = name + 1;
      while (end < text.size() && (is_letter(text[end]) || (end > name + 1 &&
                                                             text[end] >= '0' &&
                                                             text[end] <= '9')))
        ++end;
      if (end > name + 1 && end < text.size() && text[end] == '>')
        return true;
    }
  }
  return false;
}
