#include "formats/stardict_writer.h"

#include <cstring>
#include <iterator>
#include <string>

#include "common/file_names.h"
#include "common/platform.h"
#include "common/text_buffer.h"
#include "output/dictionary_data.h"
#include "text/html_text.h"
#include "text/utf8.h"
#include "output/output_sink.h"
#include "text/encoding.h"
#include "output/term_sorter.h"

namespace {

// The set, the .ifo first as -o names it; the .dict holds the data
// instead of the .dict.dz past dictzip's limit, and a reader's cache of an
// earlier set goes with it.
enum member { ifo, idx, dict_dz, dict, idx_oft, member_count };
constexpr format_file files[] = {{ifo, ".ifo"},
                                 {idx, ".idx"},
                                 {dict_dz, ".dict.dz"},
                                 {dict, ".dict"},
                                 {idx_oft, ".idx.oft", true}};
static_assert(files_follow_members(files, member_count), "a file a member, in order");

constexpr send_to_entry send_to[] = {{"StarDict dictionary (dareve)", "--format stardict"}};

// The longest headword StarDict's readers take, in bytes.
constexpr std::size_t longest_headword = 255;

// What joins the definitions of one entry, in a dictionary of text and in
// one of HTML.
constexpr std::string_view text_join = "\n\n";
constexpr std::string_view html_join = "<hr>";

// `headword` without the spaces that begin and end it, cut to
// longest_headword bytes at the end of a character.  Sets *cut.
std::string_view trimmed_headword(std::string_view headword, bool* cut) {
  while (!headword.empty() && headword.front() == ' ')
    headword.remove_prefix(1);
  while (!headword.empty() && headword.back() == ' ')
    headword.remove_suffix(1);
  *cut = headword.size() > longest_headword;
  return headword.substr(0, whole_character_cut(headword.data(), headword.size(), longest_headword));
}

// A value of the .ifo: a line break cannot stand in it.
std::string ifo_value(const std::string& text) {
  std::string value = text;
  for (char& ch : value)
    if (ch == '\r' || ch == '\n')
      ch = ' ';
  return value;
}

void put_big_endian(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out += static_cast<char>((value >> shift) & 0xFF);
}

// Where a definition lies in the spill, and what it takes in the data.
struct definition_place {
  std::uint64_t offset;     // in the spill
  std::uint32_t size;       // its bytes, as a dictionary of text keeps it
  std::uint32_t html_size;  // its bytes in a dictionary of HTML, once
                            // the dictionary is one: `sized`
  bool html;                // it is HTML, kept as it is there
  bool sized;               // html_size is known
};

class stardict_writer : public term_writer {
 public:
  explicit stardict_writer(const writer_setup& setup) : setup_(setup) {
    start_spill(spill_, setup.failure, setup.input, setup.buffers.sink);
    start_sort(sorter_, stardict_order, sizeof(definition_place), setup.failure, setup.input);
  }

  bool begin(const glossary_description& description) override {
    description_ = description;
    return true;
  }

  term_result add_term(const term_text& text) override {
    bool cut = false;
    std::string_view headword = trimmed_headword(text.headword, &cut);
    if (headword.empty())
      return term_result::left_out;
    cut_headwords_ += cut;
    const std::string_view definition = text.definition;
    const bool html = is_html(definition);
    html_ = html_ || html;
    // Each definition takes at least its own size, joined or not.
    if (spill_.size + definition.size() > stardict_most_data)
      return too_large();
    // The size in a dictionary of HTML counts once it is one; the sizes
    // of the definitions before its first HTML one are counted at the end.
    const definition_place place{
        spill_.size, static_cast<std::uint32_t>(definition.size()),
        html_ ? static_cast<std::uint32_t>(html_text_size(definition, !html)) : 0, html, html_};
    if (!spill_text(spill_, definition) ||
        !add_entry(sorter_, {headword, std::string_view(), sort_value(place)}))
      return term_result::failed;
    return term_result::written;
  }

  bool finish() override {
    return end_spilling(spill_) && write_index() && write_data() && write_description();
  }

  std::vector<std::string> notes() const override {
    std::vector<std::string> notes;
    if (cut_headwords_ > 0)
      notes.push_back("headwords cut to 255 bytes: " + std::to_string(cut_headwords_));
    if (joined_ > 0)
      notes.push_back("headwords given more than once: " + std::to_string(joined_) +
                      ", their definitions joined in one entry each");
    add_data_notes(data_, notes);
    return notes;
  }

 private:
  term_result too_large() {
    note_failure(setup_.failure, setup_.input,
                 "too large for a StarDict dictionary (definitions past 4 GiB)");
    return term_result::failed;
  }

  // Stores in *size the bytes `place` takes in this dictionary's data.
  // Returns true, or false on a failure (noted).
  bool size_of(const definition_place& place, std::uint64_t* size) {
    if (!html_ || place.sized) {
      *size = html_ ? place.html_size : place.size;
      return true;
    }
    std::string_view definition;
    if (!read_spilled(spill_, place.offset, place.size, &definition))
      return false;
    *size = html_text_size(definition, !place.html);
    return true;
  }

  // Writes the .idx: one entry a headword, in the readers' order, its
  // text where the data will hold it (write_data lays it out in the same
  // order).  Counts the data's size.
  bool write_index() {
    output_file& index = setup_.files[idx];
    output_sink sink;
    start_sink(sink, stream_of(index), index.name, setup_.buffers.sink, setup_.failure);
    const std::string_view join = html_ ? html_join : text_join;
    std::string headword, line;
    std::uint64_t entry_size = 0;
    long long terms = 0;
    // Writes the entry of `headword` gathered so far.
    auto put_entry = [&]() {
      if (data_size_ + entry_size > stardict_most_data) {
        too_large();
        return false;
      }
      line.assign(headword);
      line += '\0';
      put_big_endian(line, static_cast<std::uint32_t>(data_size_));
      put_big_endian(line, static_cast<std::uint32_t>(entry_size));
      data_size_ += entry_size;
      index_size_ += line.size();
      ++word_count_;
      joined_ += terms > 1;
      return put(sink, line);
    };
    const bool written = each_sorted(sorter_, [&](const sort_entry& entry) {
      std::uint64_t size = 0;
      if (!size_of(value_of<definition_place>(entry), &size))
        return false;
      if (terms > 0 && entry.key == headword) {
        entry_size += join.size() + size;
        ++terms;
        return true;
      }
      if (terms > 0 && !put_entry())
        return false;
      headword.assign(entry.key);
      entry_size = size;
      terms = 1;
      return true;
    });
    return written && (terms == 0 || put_entry()) && flush_sink(sink);
  }

  // Writes the data: each entry's definitions, in the index's order, read
  // back from the spill.
  bool write_data() {
    if (!start_data(data_, setup_.files[dict_dz], setup_.files[dict], data_size_,
                    setup_.buffers.sink, setup_.failure, setup_.threads))
      return false;
    const std::string_view join = html_ ? html_join : text_join;
    std::string headword;
    auto put_bytes = [this](std::string_view bytes) { return put_data(data_, bytes); };
    const bool written = each_sorted(sorter_, [&](const sort_entry& entry) {
      const definition_place place = value_of<definition_place>(entry);
      if (!headword.empty() && entry.key == headword && !put_bytes(join))
        return false;
      headword.assign(entry.key);
      std::string_view definition;
      if (!read_spilled(spill_, place.offset, place.size, &definition))
        return false;
      return html_ ? put_html_text(definition, !place.html, put_bytes) : put_bytes(definition);
    });
    abandon_sort(sorter_);
    remove_spill(spill_);
    return written && finish_data(data_);
  }

  // Writes the .ifo, LF ended, the last line too.
  bool write_description() {
    output_file& file = setup_.files[ifo];
    std::string title = description_.fields[title_field];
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
    text += html_ ? "sametypesequence=h\n" : "sametypesequence=m\n";
    output_sink sink;
    start_sink(sink, stream_of(file), file.name, setup_.buffers.sink, setup_.failure);
    return put(sink, text) && flush_sink(sink);
  }

  writer_setup setup_;
  glossary_description description_;
  text_spill spill_;
  term_sorter sorter_;
  dictionary_data data_;
  bool html_ = false;               // a definition is HTML
  long long cut_headwords_ = 0;
  long long joined_ = 0;            // headwords of more than one term
  std::uint64_t data_size_ = 0;     // the data's bytes, once indexed
  std::uint64_t index_size_ = 0;
  long long word_count_ = 0;
};

std::unique_ptr<term_writer> make_writer(const writer_setup& setup) {
  return std::make_unique<stardict_writer>(setup);
}

constexpr format_info row() {
  format_info f;
  f.name = "stardict";
  f.label = "StarDict";
  f.title = "StarDict";
  f.words = "StarDict dictionary, for GoldenDict, KOReader and sdcv";
  set_files(f, files);
  f.utf8_text = true;
  f.line_breaks = true;
  f.asks_questions = true;
  f.left_out_reason = "empty headwords";
  f.default_encoding = auto_encoding;
  set_send_to(f, send_to);
  f.make_writer = make_writer;
  return f;
}

}  // namespace

constexpr format_info stardict_format = row();

int stardict_order(std::string_view a, std::string_view b) {
  const std::size_t common = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < common; ++i) {
    const auto x = static_cast<unsigned char>(lower_ascii(a[i]));
    const auto y = static_cast<unsigned char>(lower_ascii(b[i]));
    if (x != y)
      return x < y ? -1 : 1;
  }
  if (a.size() != b.size())
    return a.size() < b.size() ? -1 : 1;
  const int bytes = a.compare(b);
  return bytes < 0 ? -1 : bytes > 0 ? 1 : 0;
}
