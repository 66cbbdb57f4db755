#include "formats/dictd_writer.h"

#include <algorithm>
#include <iterator>

#include "output/dictionary_data.h"
#include "text/byte_scan.h"
#include "text/utf8.h"
#include "output/output_sink.h"
#include "text/encoding.h"
#include "output/term_sorter.h"
#include "text/unicode_tables.h"

namespace {

// The pair, the .index first as -o names it; the .dict holds the data
// instead of the .dict.dz past dictzip's limit.
enum member { index_file, dict_dz, dict, member_count };
constexpr format_file files[] = {{index_file, ".index"}, {dict_dz, ".dict.dz"}, {dict, ".dict"}};
static_assert(files_follow_members(files, member_count), "a file a member, in order");

// The widest line of a definition, in characters.
constexpr std::size_t line_width = 72;

using unicode_tables::character_kind;

character_kind kind_of(char32_t point) {
  const unicode_tables::character_range* end = unicode_tables::kinds + unicode_tables::kind_count;
  const auto* range = std::upper_bound(
      unicode_tables::kinds, end, point,
      [](char32_t p, const unicode_tables::character_range& r) { return p < r.first; });
  if (range == unicode_tables::kinds || point > (range - 1)->last)
    return character_kind::other;
  return (range - 1)->kind;
}

char32_t lower_case(char32_t point) {
  const unicode_tables::case_mapping* end =
      unicode_tables::lower_cases + unicode_tables::lower_case_count;
  const auto* mapping = std::lower_bound(
      unicode_tables::lower_cases, end, point,
      [](const unicode_tables::case_mapping& m, char32_t p) { return m.from < p; });
  return mapping != end && mapping->from == point ? mapping->to : point;
}

// The keys of the database's own entries, and what the server reads from
// them (laid out as dictfmt lays them out).
struct own_entry {
  const char* key;
  std::string text;
};

// `text` wrapped as a definition, or an empty line when empty.
std::string wrapped_or_empty(const std::string& text) {
  std::string wrapped = dictd_wrapped(text);
  return wrapped.empty() ? "\n" : wrapped;
}

// Where an entry's text lies in the data, which keeps the glossary's order.
struct entry_place {
  std::uint64_t offset;
  std::uint32_t size;
};

class dictd_writer : public term_writer {
 public:
  explicit dictd_writer(const writer_setup& setup) : setup_(setup) {
    start_sort(sorter_, by_bytes, sizeof(entry_place), setup.failure, setup.input);
  }

  // The database's own entries come first: before any term of an equal
  // key, and first in the data.
  bool begin(const glossary_description& description) override {
    // The data is in the glossary's order: compressed as the terms come.
    if (!start_streamed_data(data_, setup_.files[dict_dz], setup_.files[dict], setup_.buffers.sink,
                             setup_.failure, setup_.threads, setup_.input))
      return false;
    std::string info = description.fields[description_field];
    const std::string& author = description.fields[author_field];
    if (!author.empty())
      info += (info.empty() ? "" : "\n") + author;
    const own_entry entries[] = {
        {"00databaseutf8", "\n"},
        {"00databaseshort", "00-database-short\n     " +
                                dictd_headword(description.fields[title_field]) + "\n"},
        {"00databaseinfo", wrapped_or_empty(info)},
    };
    for (const own_entry& entry : entries) {
      if (!add(entry.key, std::string_view(), entry.text))
        return false;
    }
    return true;
  }

  term_result add_term(const term_text& text) override {
    const std::string headword = dictd_headword(text.headword);
    const std::string key = dictd_key(headword);
    if (key.empty())
      return term_result::left_out;
    const std::string entry = headword + "\n" + dictd_wrapped(text.definition);
    return add(key, headword != key ? std::string_view(headword) : std::string_view(), entry)
               ? term_result::written
               : term_result::failed;
  }

  bool finish() override { return finish_data(data_) && write_index(); }

  std::vector<std::string> notes() const override {
    std::vector<std::string> notes;
    add_data_notes(data_, notes);
    return notes;
  }

 private:
  static int by_bytes(std::string_view a, std::string_view b) {
    const int order = a.compare(b);
    return order < 0 ? -1 : order > 0 ? 1 : 0;
  }

  // Puts `entry` in the data and its index line, under `key` with
  // `shown` as the fourth field when not empty, in the sort.
  bool add(std::string_view key, std::string_view shown, std::string_view entry) {
    const entry_place place{data_size_, static_cast<std::uint32_t>(entry.size())};
    data_size_ += entry.size();
    return put_data(data_, entry) && add_entry(sorter_, {key, shown, sort_value(place)});
  }

  bool write_index() {
    output_file& file = setup_.files[index_file];
    output_sink sink;
    start_sink(sink, stream_of(file), file.name, setup_.buffers.sink, setup_.failure);
    std::string line;
    const bool written = each_sorted(sorter_, [&](const sort_entry& entry) {
      const entry_place place = value_of<entry_place>(entry);
      line.assign(entry.key.data(), entry.key.size());
      line += '\t' + dictd_number(place.offset) + '\t' + dictd_number(place.size);
      if (!entry.text.empty()) {
        line += '\t';
        line.append(entry.text.data(), entry.text.size());
      }
      line += '\n';
      return put(sink, line);
    });
    abandon_sort(sorter_);
    return written && flush_sink(sink);
  }

  writer_setup setup_;
  term_sorter sorter_;
  dictionary_data data_;
  std::uint64_t data_size_ = 0;  // the data's bytes so far
};

std::unique_ptr<term_writer> make_writer(const writer_setup& setup) {
  return std::make_unique<dictd_writer>(setup);
}

constexpr format_info row() {
  format_info f;
  f.name = "dictd";
  f.label = "dictd";
  f.title = "dictd";
  f.words = "dictd database, for dictd servers and their clients (dict, GoldenDict)";
  set_files(f, files);
  f.utf8_text = true;
  f.line_breaks = true;
  f.asks_questions = true;
  f.left_out_reason = "empty headwords or keys";
  f.default_encoding = auto_encoding;
  f.make_writer = make_writer;
  return f;
}

}  // namespace

constexpr format_info dictd_format = row();

std::string dictd_headword(std::string_view headword) {
  std::string out;
  bool space = false;
  for_each_character(headword, [&](char32_t point, std::string_view bytes) {
    if (kind_of(point) == character_kind::space) {
      space = !out.empty();
      return;
    }
    if (space)
      out += ' ';
    space = false;
    out.append(bytes.data(), bytes.size());
  });
  return out;
}

std::string dictd_key(std::string_view headword) {
  std::string key;
  for_each_character(headword, [&](char32_t point, std::string_view) {
    switch (kind_of(point)) {
      case character_kind::letter_or_digit:
        append_utf8(key, lower_case(point));
        break;
      case character_kind::space:
        if (key.empty() || key.back() != ' ')
          key += ' ';
        break;
      case character_kind::other:
        break;
    }
  });
  return key;
}

std::string dictd_number(std::uint64_t value) {
  static constexpr char digits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  do {
    out.insert(out.begin(), digits[value % 64]);
    value /= 64;
  } while (value != 0);
  return out;
}

namespace {

// Appends `line` (no line break in it) to `out` in pieces of at most
// line_width characters, each cut at its last space when it has one (the
// space becomes the line break), else after its last character; each
// piece ended by a line break.
void append_wrapped_line(std::string& out, std::string_view line) {
  for (;;) {
    // A run of ASCII is a character a byte, found eight bytes a step; its
    // last space is found from its end.
    const auto* bytes = reinterpret_cast<const unsigned char*>(line.data());
    const std::size_t ascii = run_within(bytes, std::min(line.size(), line_width), 0, 0x7F, "");
    std::size_t characters = ascii, at = ascii, last_space = std::string_view::npos;
    for (std::size_t i = ascii; i > 0 && last_space == std::string_view::npos; --i) {
      if (bytes[i - 1] == ' ')
        last_space = i - 1;
    }
    while (at > 0 && at < line.size() && is_continuation(bytes[at]))
      ++at;
    while (at < line.size() && characters < line_width) {
      if (line[at] == ' ')
        last_space = at;
      ++at;
      while (at < line.size() && is_continuation(static_cast<unsigned char>(line[at])))
        ++at;
      ++characters;
    }
    if (at >= line.size()) {
      out.append(line.data(), line.size());
      out += '\n';
      return;
    }
    // A space right after a full piece ends it as well.
    if (line[at] == ' ')
      last_space = at;
    const bool at_space = last_space != std::string_view::npos;
    out.append(line.data(), at_space ? last_space : at);
    out += '\n';
    line.remove_prefix(at_space ? last_space + 1 : at);
  }
}

}  // namespace

std::string dictd_wrapped(std::string_view definition) {
  while (!definition.empty() && definition.back() == '\n')
    definition.remove_suffix(1);
  std::string out;
  if (definition.empty())
    return out;
  for (std::size_t start = 0;;) {
    const std::size_t end = definition.find('\n', start);
    append_wrapped_line(out, definition.substr(start, end == std::string_view::npos
                                                          ? std::string_view::npos
                                                          : end - start));
    if (end == std::string_view::npos)
      return out;
    start = end + 1;
  }
}
