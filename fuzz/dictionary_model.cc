/*
 * Works out from a list of terms what a dictionary's files must hold, reads the written files back
 * with small parsers, and stops the run where the two differ. The StarDict and dictd checks build
 * headwords, keys and joined texts first, then compare them with the index and with the data that
 * dictionary_data unpacks. The TBX and spreadsheet checks parse XML into a tree of xml_node and
 * walk it beside the terms. Text rules work on whole code points, split by code_points and put
 * back by utf8. Nothing is kept between calls, and the files must be on disk before a check runs.
 */
#include "dictionary_model.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <set>

#include "dictionary_files.h"
#include "formats/stardict_writer.h"
#include "formats/xlsx_writer.h"
#include "fuzz_support.h"
#include "html_model.h"
#include "output/dictzip.h"
#include "text/unicode_tables.h"

namespace {

// --- Characters ---

// The code points of the UTF-8 `text` (valid: the model decoded it), each
// with its bytes.
std::vector<std::pair<char32_t, std::string>> code_points(const std::string& text) {
  std::vector<std::pair<char32_t, std::string>> points;
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    // The lead byte alone gives the length, which holds only for valid UTF-8. The mask then keeps
    // the lead's payload bits: for C3 A9 the length is 2, C3 & 1F is 3, and 3 * 64 + 29 (hex)
    // gives U+00E9.
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t point = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length && i + k < text.size(); ++k)
      point = point * 64 + (static_cast<unsigned char>(text[i + k]) & 0x3F);
    points.emplace_back(point, text.substr(i, length));
    i += length;
  }
  return points;
}

// The inverse of code_points for one character: U+FFFD, for one, becomes EF BF BD. The value is
// not checked, so a surrogate would be encoded like any other three-byte character.
std::string utf8(char32_t point) {
  std::string out;
  if (point < 0x80) {
    out += static_cast<char>(point);
  } else if (point < 0x800) {
    out += static_cast<char>(0xC0 | (point >> 6));
    out += static_cast<char>(0x80 | (point & 0x3F));
  } else if (point < 0x10000) {
    out += static_cast<char>(0xE0 | (point >> 12));
    out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (point >> 18));
    out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
  }
  return out;
}

// Unicode's class of `point`: the range of the table's sorted ranges
// that holds it.
unicode_tables::character_kind kind(char32_t point) {
  const auto* end = unicode_tables::kinds + unicode_tables::kind_count;
  // Finds the first range that begins past the point, so the range just before it is the only one
  // that can hold the point. A point before the first range, or in a gap between two, is of kind
  // other.
  const auto* after = std::partition_point(
      unicode_tables::kinds, end,
      [point](const unicode_tables::character_range& range) { return range.first <= point; });
  if (after == unicode_tables::kinds || (after - 1)->last < point)
    return unicode_tables::character_kind::other;
  return (after - 1)->kind;
}

char32_t lower(char32_t point) {
  const auto* end = unicode_tables::lower_cases + unicode_tables::lower_case_count;
  // Stops at the first mapping whose source is not below the point. Unless that source is the
  // point itself there is no mapping, and the point comes back unchanged.
  const auto* found = std::partition_point(
      unicode_tables::lower_cases, end,
      [point](const unicode_tables::case_mapping& mapping) { return mapping.from < point; });
  return found != end && found->from == point ? found->to : point;
}

// --- Dictzip ---

std::uint32_t little(const std::string& bytes, std::size_t at, int width) {
  // Reads from the highest byte down, as gzip stores the lowest first: the bytes CB E3 give E3 *
  // 256 + CB (hex), which is 58315. The caller must have checked that the bytes are there.
  std::uint32_t value = 0;
  for (int i = width - 1; i >= 0; --i)
    value = value * 256 + static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  return value;
}

// Highest byte first, the order of the offsets and sizes in a StarDict .idx, where gzip's own
// fields go the other way.
std::uint32_t big(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i)
    value = value * 256 + static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// The data of the dictzip file `bytes`, each chunk inflated alone
// through the header's table, the trailer checked.
std::string dictzip_data(const std::string& bytes) {
  // 22 bytes reach from the gzip header to the end of the chunk count, so the fixed fields read
  // below lie within the file.
  FUZZ_CHECK(bytes.size() >= 22 && bytes.compare(0, 4, "\x1f\x8b\x08\x04") == 0,
             "dictzip: a gzip header with FEXTRA alone");
  FUZZ_CHECK(little(bytes, 4, 4) == 0, "dictzip: MTIME 0");
  const std::size_t extra = little(bytes, 10, 2);
  FUZZ_CHECK(bytes.compare(12, 2, "RA") == 0 && little(bytes, 16, 2) == 1,
             "dictzip: the RA subfield first, version 1");
  const std::uint32_t chunk_length = little(bytes, 18, 2), chunks = little(bytes, 20, 2);
  // The two lengths must agree with the chunk count. With 2 chunks the subfield holds 6 + 4 = 10
  // bytes and the extra field 14, its 4-byte subfield head included, so the first chunk begins at
  // byte 26.
  FUZZ_CHECK(chunk_length == 58315 && little(bytes, 14, 2) == 6 + 2 * chunks &&
                 extra == 4 + 6 + 2 * chunks,
             "dictzip: the chunk table's lengths");
  std::size_t at = 12 + extra;
  std::string data;
  for (std::uint32_t i = 0; i < chunks; ++i) {
    const std::uint32_t size = little(bytes, 22 + 2 * i, 2);
    FUZZ_CHECK(at + size <= bytes.size(), "dictzip: each chunk within the file");
    z_stream z{};
    // Negative window bits make zlib expect raw deflate, without a header of its own. A fresh
    // stream for each chunk means that a reference back into an earlier chunk fails here, which is
    // what shows that a reader can start at any chunk.
    FUZZ_CHECK(inflateInit2(&z, -MAX_WBITS) == Z_OK, "inflateInit2");
    std::string chunk(chunk_length, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data() + at));
    z.avail_in = size;
    z.next_out = reinterpret_cast<Bytef*>(&chunk[0]);
    z.avail_out = chunk_length;
    const int status = inflate(&z, Z_SYNC_FLUSH);
    // Z_STREAM_END is refused too: no chunk may hold the stream's final block, which comes alone
    // after the last one. Z_BUF_ERROR says only that zlib could go no further, so the input left
    // over decides.
    FUZZ_CHECK((status == Z_OK || status == Z_BUF_ERROR) && z.avail_in == 0,
               "dictzip: a chunk inflates alone, its bytes all used");
    chunk.resize(chunk_length - z.avail_out);
    inflateEnd(&z);
    // A reader finds a chunk by dividing the offset by the chunk length, so a short chunk in the
    // middle would shift all that follows. Offset 60000, for example, must lie in the second chunk
    // at 1685.
    FUZZ_CHECK(i + 1 == chunks || chunk.size() == chunk_length, "dictzip: whole chunks but the last");
    data += chunk;
    at += size;
  }
  // The stream's end, an empty last block, then the trailer.
  FUZZ_CHECK(bytes.size() == at + 2 + 8 && bytes.compare(at, 2, "\x03\x00", 2) == 0,
             "dictzip: the stream's end and the trailer follow the last chunk");
  // The CRC is taken over the joined chunks, not the compressed bytes, so it also catches chunks
  // that inflate well but in the wrong order.
  const uLong crc = crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(data.data()),
                          static_cast<uInt>(data.size()));
  FUZZ_CHECK(little(bytes, at + 2, 4) == static_cast<std::uint32_t>(crc) &&
                 little(bytes, at + 6, 4) == static_cast<std::uint32_t>(data.size()),
             "dictzip: the trailer's CRC and size");
  return data;
}

// The data of `size` bytes of the dictionary at `base`: compressed while
// it fits dictzip's index, past that uncompressed, never both.
std::string dictionary_data(const std::string& base, std::uint64_t size) {
  // The size comes from the model's own texts, so which of the two files must exist is settled
  // before the disk is looked at.
  if (fits_dictzip(size)) {
    FUZZ_CHECK(!path_exists(base + ".dict"), "dictzip: data that fits is compressed alone");
    return dictzip_data(read_whole_file(base + ".dict.dz"));
  }
  FUZZ_CHECK(!path_exists(base + ".dict.dz"), "past dictzip's limit the data is not compressed");
  return read_whole_file(base + ".dict");
}

// --- StarDict ---

// StarDict's order: ASCII letters folded, bytes unsigned, then the bytes.
bool readers_before(const std::string& a, const std::string& b) {
  auto folded = [](char ch) {
    unsigned char byte = static_cast<unsigned char>(ch);
    return byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte + 32) : byte;
  };
  // The first pair of bytes that differs after folding decides, so "apple" comes before "Banana"
  // although 'B' is the lower byte.
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (folded(a[i]) != folded(b[i]))
      return folded(a[i]) < folded(b[i]);
  }
  if (a.size() != b.size())
    return a.size() < b.size();
  // Reached only when the two are equal but for ASCII case: "Abc" then comes before "abc". Only
  // identical headwords compare as equal, so after sorting they stand side by side, which the
  // joining in check_stardict needs.
  return std::memcmp(a.data(), b.data(), a.size()) < 0;
}

// Trims spaces, and no other white space, then cuts to at most 255 bytes. A headword of spaces
// alone gives "", which makes check_stardict leave the term out.
std::string stardict_headword(const std::string& headword) {
  std::size_t first = headword.find_first_not_of(' ');
  if (first == std::string::npos)
    return "";
  std::string trimmed = headword.substr(first, headword.find_last_not_of(' ') + 1 - first);
  if (trimmed.size() > 255) {
    std::size_t end = 255;
    // Looks at the first byte that would be dropped, and steps back while it continues a
    // character. With 254 letters and then a two-byte character, byte 255 is a continuation, so
    // the cut moves to 254 and the whole character goes.
    while (end > 0 && (static_cast<unsigned char>(trimmed[end]) & 0xC0) == 0x80)
      --end;
    trimmed.resize(end);
  }
  return trimmed;
}

// The value of `key` in the .ifo `text`, or "" when it has none.
std::string ifo_value(const std::string& text, const std::string& key) {
  // The newline before the key ties the match to the start of a line, so a key is not found inside
  // a longer one. It also means that a key on the very first line is not seen.
  const std::size_t at = text.find("\n" + key + "=");
  if (at == std::string::npos)
    return "";
  const std::size_t start = at + key.size() + 2;
  // When no newline follows, the count is still larger than what is left, and substr gives the
  // rest of the text.
  return text.substr(start, text.find('\n', start) - start);
}

// --- dictd ---

std::string base64_number(std::uint64_t value) {
  const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // The body runs once even for 0, which must be written "A" and not as nothing. Digits are put in
  // front, the lowest first: 100 gives 'k' for 36, then 'B' for 1, so "Bk", with no padding.
  do {
    out = digits[value % 64] + out;
    value /= 64;
  } while (value > 0);
  return out;
}

// --- TBX ---

// `text` as XML character data stands for it: U+FFFE and U+FFFF, which
// XML cannot hold, as U+FFFD.
std::string xml_held(const std::string& text) {
  std::string out;
  for (const auto& point : code_points(text))
    out += point.first == 0xFFFE || point.first == 0xFFFF ? utf8(0xFFFD) : point.second;
  return out;
}

// A node of the tree an XML writer makes (TBX's, the spreadsheet's): an element, its attributes as
// written, its children and its text.
struct xml_node {
  std::string name;
  // Everything after the first space of the tag, unparsed, so the checks compare order and quoting
  // as well as values.
  std::string attributes;
  std::vector<xml_node> children;
  // Filled only when the element closes without children; otherwise it stays empty.
  std::string text;
};

// Accepts just the three named references; a numeric one or &quot; stops the run. Each is decoded
// once and not read again, so "&amp;lt;" gives "&lt;".
std::string unescaped(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '&') {
      out += text[i];
      continue;
    }
    const std::size_t end = text.find(';', i);
    FUZZ_CHECK(end != std::string::npos, "XML: a reference ends with ';'");
    const std::string name = text.substr(i + 1, end - i - 1);
    FUZZ_CHECK(name == "amp" || name == "lt" || name == "gt", "XML: only &amp; &lt; &gt;");
    out += name == "amp" ? '&' : name == "lt" ? '<' : '>';
    // Lands on the ';', which the loop's own step then passes.
    i = end;
  }
  return out;
}

// Reads the element that begins at `text[*at]` (after white space), into
// `node`.
void read_element(const std::string& text, std::size_t* at, xml_node& node) {
  std::size_t i = text.find('<', *at);
  FUZZ_CHECK(i != std::string::npos && text[i + 1] != '/', "XML: an element begins");
  // The first '>' is taken as the tag's end, so the reader relies on attribute values that hold no
  // '>' of their own.
  std::size_t end = text.find('>', i);
  FUZZ_CHECK(end != std::string::npos, "XML: a start tag ends");
  std::string tag = text.substr(i + 1, end - i - 1);
  // The slash of an empty element is removed before the tag is split, so that it ends up in
  // neither the name nor the attributes.
  const bool empty = !tag.empty() && tag.back() == '/';
  if (empty)
    tag.pop_back();
  const std::size_t space = tag.find(' ');
  node.name = tag.substr(0, space);
  node.attributes = space == std::string::npos ? "" : tag.substr(space + 1);
  *at = end + 1;
  if (empty)
    return;
  // Each turn looks at the next tag: a closing one ends this element, and any other is read as a
  // child by recursion, which leaves *at just past that child.
  for (;;) {
    const std::size_t next = text.find('<', *at);
    FUZZ_CHECK(next != std::string::npos, "XML: an element ends");
    const std::string between = text.substr(*at, next - *at);
    if (text[next + 1] == '/') {
      const std::size_t close = text.find('>', next);
      FUZZ_CHECK(text.substr(next + 2, close - next - 2) == node.name, "XML: tags nest");
      // An element holds either text or children. A leaf's text is kept whole, blanks and newlines
      // included, while between children only spaces and newlines may stand.
      if (node.children.empty())
        node.text = unescaped(between);
      else
        FUZZ_CHECK(between.find_first_not_of(" \n") == std::string::npos,
                   "XML: no text between elements");
      *at = close + 1;
      return;
    }
    FUZZ_CHECK(between.find_first_not_of(" \n") == std::string::npos,
               "XML: no text before an element");
    node.children.emplace_back();
    // The reference to the new child stays valid during the call, since the recursion adds to the
    // child's own list and not to this one.
    read_element(text, at, node.children.back());
  }
}

const xml_node& child(const xml_node& node, const std::string& name, std::size_t index = 0) {
  std::size_t seen = 0;
  for (const xml_node& c : node.children) {
    // The count grows only on children of the right name, so index 1 means the second "p",
    // whatever stands between the two.
    if (c.name == name && seen++ == index)
      return c;
  }
  FUZZ_CHECK(false, "XML: an element the tree must hold");
  return node;
}

}  // namespace

// Wraps each line by itself at 72 code points, not bytes. Blank lines inside the text stay, those
// at its end go, and a text that is not empty after that ends with exactly one newline.
std::string model_dictd_wrapped(const std::string& text) {
  std::string trimmed = text;
  while (!trimmed.empty() && trimmed.back() == '\n')
    trimmed.pop_back();
  if (trimmed.empty())
    return "";
  std::string out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = trimmed.find('\n', start);
    auto points = code_points(trimmed.substr(start, end == std::string::npos ? std::string::npos
                                                                             : end - start));
    // More than 72 points are left here, so points[72] exists. Looking at it lets a line of
    // exactly 72 characters end before its space.
    while (points.size() > 72) {
      // The last space among the first 72 characters or right after them.
      std::size_t cut = 72, skip = 0;
      for (std::size_t k = 0; k <= 72; ++k) {
        if (points[k].first == ' ') {
          cut = k;
          skip = 1;
        }
      }
      for (std::size_t k = 0; k < cut; ++k)
        out += points[k].second;
      out += '\n';
      // Drops the space at the cut along with the written part. With 80 characters and the last
      // usable space at index 70, 70 are written and 9 remain. Without a space, 72 are written and
      // none is lost; either way at least one point goes, so the loop ends.
      points.erase(points.begin(), points.begin() + static_cast<std::ptrdiff_t>(cut + skip));
    }
    for (const auto& point : points)
      out += point.second;
    out += '\n';
    if (end == std::string::npos)
      return out;
    start = end + 1;
  }
}

// A run of white space is only remembered, and written as one space when another character
// follows. Leading and trailing runs thus vanish: "  ice   cream " becomes "ice cream".
std::string model_dictd_headword(const std::string& headword) {
  std::string out;
  bool space = false;
  for (const auto& point : code_points(headword)) {
    if (kind(point.first) == unicode_tables::character_kind::space) {
      space = !out.empty();
      continue;
    }
    if (space)
      out += ' ';
    space = false;
    out += point.second;
  }
  return out;
}

// Characters that are neither letters, digits nor space vanish without leaving a gap: "Don't"
// gives "dont". The spaces around a dropped one still merge, so "A - B" gives "a b".
std::string model_dictd_key(const std::string& headword) {
  std::string key;
  for (const auto& point : code_points(headword)) {
    const unicode_tables::character_kind k = kind(point.first);
    if (k == unicode_tables::character_kind::letter_or_digit)
      key += utf8(lower(point.first));
    else if (k == unicode_tables::character_kind::space && (key.empty() || key.back() != ' '))
      key += ' ';
  }
  return key;
}

long check_stardict(const std::string& base, const std::vector<model_term>& terms) {
  std::vector<model_term> kept;
  // The .ifo names one type for all entries, so a single HTML definition among the kept terms
  // turns the whole dictionary to HTML. The flag must be final before any text is made, hence the
  // separate pass.
  bool html = false;
  for (const model_term& term : terms) {
    const std::string headword = stardict_headword(term.headword);
    if (headword.empty())
      continue;
    kept.push_back({headword, term.definition});
    html = html || model_is_html(term.definition);
  }
  if (kept.empty()) {
    FUZZ_CHECK(!path_exists(base + ".ifo"), "StarDict: no term, no dictionary");
    return 0;
  }
  // Stable, so terms that share a headword keep the glossary's order and their definitions are
  // joined in that order.
  std::stable_sort(kept.begin(), kept.end(), [](const model_term& a, const model_term& b) {
    return readers_before(a.headword, b.headword);
  });
  std::vector<model_term> entries;
  for (const model_term& term : kept) {
    const std::string text =
        html ? model_html_text(term.definition, !model_is_html(term.definition)) : term.definition;
    // Terms are joined by the headword as trimmed and cut, so two that differ only past the cut
    // also share an entry. In a plain dictionary the definitions "x" and "y" become "x\n\ny".
    if (!entries.empty() && entries.back().headword == term.headword)
      entries.back().definition += (html ? "<hr>" : "\n\n") + text;
    else
      entries.push_back({term.headword, text});
  }
  // Summed after joining, so that the separators count towards the limit too.
  std::uint64_t data_size = 0;
  for (const model_term& entry : entries)
    data_size += entry.definition.size();
  if (data_size > stardict_most_data) {
    FUZZ_CHECK(!path_exists(base + ".ifo") && !path_exists(base + ".idx"),
               "StarDict: no dictionary past its offsets' reach");
    return format_refused;
  }
  const std::string index = read_whole_file(base + ".idx");
  const std::string data = dictionary_data(base, data_size);
  std::size_t at = 0;
  for (const model_term& entry : entries) {
    const std::size_t end = index.find('\0', at);
    // The headword's zero byte, a 4-byte offset and a 4-byte size make the 9 bytes that must
    // follow the headword.
    FUZZ_CHECK(end != std::string::npos && end + 9 <= index.size(), "StarDict: a whole .idx entry");
    FUZZ_CHECK(index.substr(at, end - at) == entry.headword,
               "StarDict: the .idx holds the model's headwords in the readers' order");
    const std::uint32_t offset = big(index, end + 1), size = big(index, end + 5);
    // Added in 64 bits, since two large 32-bit numbers could wrap and pass the bound. The text is
    // looked up at the file's own offset, so the order in which the data lies is left open.
    FUZZ_CHECK(std::uint64_t(offset) + size <= data.size() &&
                   data.compare(offset, size, entry.definition) == 0,
               "StarDict: each entry's text is the model's, its definitions joined");
    at = end + 9;
  }
  FUZZ_CHECK(at == index.size(), "StarDict: no .idx entry past the model's");
  const std::string ifo = read_whole_file(base + ".ifo");
  FUZZ_CHECK(ifo.compare(0, 39, "StarDict's dict ifo file\nversion=2.4.2\n") == 0 &&
                 ifo_value(ifo, "bookname") == "T" && ifo_value(ifo, "author") == "A" &&
                 ifo_value(ifo, "description") == "D",
             "StarDict: the .ifo's head and answers");
  // The word count is that of the joined entries, not of the terms.
  FUZZ_CHECK(ifo_value(ifo, "wordcount") == std::to_string(entries.size()) &&
                 ifo_value(ifo, "idxfilesize") == std::to_string(index.size()) &&
                 ifo_value(ifo, "sametypesequence") == (html ? "h" : "m"),
             "StarDict: the .ifo's counts and type");
  // Terms are counted before joining: three terms under two headwords return 3, while the .ifo
  // says 2.
  return static_cast<long>(kept.size());
}

long check_dictd(const std::string& base, const std::vector<model_term>& terms) {
  struct entry {
    std::string key, shown, text;
  };
  // These three entries describe the database and take up data like any other. Their texts are 1,
  // 25 and 4 bytes long, so the first term's text begins at offset 30, written "e" in the index.
  std::vector<entry> entries = {
      {"00databaseutf8", "", "\n"},
      {"00databaseshort", "", "00-database-short\n     T\n"},
      {"00databaseinfo", "", "D\nA\n"},
  };
  long written = 0;
  for (const model_term& term : terms) {
    const std::string shown = model_dictd_headword(term.headword);
    const std::string key = model_dictd_key(shown);
    if (key.empty())
      continue;
    // The shown form is kept only where it differs from the key; the index line then gets it as a
    // fourth column.
    entries.push_back({key, shown != key ? shown : "",
                       shown + "\n" + model_dictd_wrapped(term.definition)});
    ++written;
  }
  // Counted apart from the entries, which are never empty because of the three above.
  if (written == 0) {
    FUZZ_CHECK(!path_exists(base + ".index"), "dictd: no term, no database");
    return 0;
  }
  // The data in the glossary's order; the index by the keys' bytes.
  std::string expected_data;
  // Each offset is fixed here, before sorting: the index is reordered by key, but the data stays
  // in the glossary's order.
  std::vector<std::pair<entry, std::uint64_t>> placed;
  for (const entry& e : entries) {
    placed.emplace_back(e, expected_data.size());
    expected_data += e.text;
  }
  // Entries with equal keys are not joined as in StarDict; each keeps its own index line, in the
  // glossary's order.
  std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) {
    return a.first.key < b.first.key;
  });
  std::string expected_index;
  for (const auto& p : placed) {
    expected_index += p.first.key + "\t" + base64_number(p.second) + "\t" +
                      base64_number(p.first.text.size());
    if (!p.first.shown.empty())
      expected_index += "\t" + p.first.shown;
    expected_index += "\n";
  }
  FUZZ_CHECK(read_whole_file(base + ".index") == expected_index,
             "dictd: the index's keys, order and numbers are the model's");
  FUZZ_CHECK(dictionary_data(base, expected_data.size()) == expected_data,
             "dictd: each entry's text is the model's, in the glossary's order");
  return written;
}

long check_tbx(const std::string& base, const std::vector<model_term>& terms) {
  if (terms.empty()) {
    FUZZ_CHECK(!path_exists(base + ".tbx"), "TBX: no term, no file");
    return 0;
  }
  const std::string text = read_whole_file(base + ".tbx");
  const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  FUZZ_CHECK(text.compare(0, declaration.size(), declaration) == 0, "TBX: the XML declaration");
  std::size_t at = declaration.size();
  xml_node martif;
  read_element(text, &at, martif);
  // read_element has moved the position past the root's closing tag, so just the final newline may
  // be left.
  FUZZ_CHECK(text.substr(at) == "\n", "TBX: nothing after the root");
  FUZZ_CHECK(martif.name == "martif" && martif.attributes == "type=\"TBX\" xml:lang=\"en\"",
             "TBX: the root");
  const xml_node& file = child(child(martif, "martifHeader"), "fileDesc");
  FUZZ_CHECK(child(child(file, "titleStmt"), "title").text == "T" &&
                 child(child(file, "sourceDesc"), "p", 0).text == "D" &&
                 child(child(file, "sourceDesc"), "p", 1).text == "Author: A",
             "TBX: the answers in the header");
  const xml_node& body = child(child(martif, "text"), "body");
  // Every term gets its own entry, even where headwords repeat, so the counts must match exactly.
  FUZZ_CHECK(body.children.size() == terms.size(), "TBX: one termEntry a term");
  for (std::size_t i = 0; i < terms.size(); ++i) {
    const xml_node& entry = body.children[i];
    FUZZ_CHECK(entry.name == "termEntry" &&
                   entry.attributes == "id=\"t" + std::to_string(i + 1) + "\"",
               "TBX: the entries numbered in order");
    const xml_node& language = child(entry, "langSet");
    FUZZ_CHECK(entry.children.size() == 1 && language.attributes == "xml:lang=\"en\"",
               "TBX: one langSet, in the source language");
    // An empty definition must leave out the descrip element altogether. Where there is one it
    // comes first, which the index 0 below relies on.
    const bool has_definition = !terms[i].definition.empty();
    FUZZ_CHECK(language.children.size() == (has_definition ? 2u : 1u),
               "TBX: a definition where there is one, and a tig");
    if (has_definition)
      FUZZ_CHECK(language.children[0].name == "descrip" &&
                     language.children[0].attributes == "type=\"definition\"" &&
                     language.children[0].text == xml_held(terms[i].definition),
                 "TBX: each definition is the model's");
    FUZZ_CHECK(child(child(language, "tig"), "term").text == xml_held(terms[i].headword),
               "TBX: each term is the model's");
  }
  return static_cast<long>(terms.size());
}

namespace {

// --- Spreadsheets ---

// `text` as a cell holds it, and as Excel shows it: U+FFFE and U+FFFF as
// U+FFFD; each '_' that begins _xHHHH_ written _x005F_ (Excel's escape of
// '_'), so that it shows as written; cut before the character that would
// take it past 32,767 characters shown (UTF-16 units) or past 32,767
// characters written, escapes and all.
struct model_cell {
  std::string written;
  std::string shown;
};

model_cell cell_of(const std::string& text) {
  auto hex = [](char ch) { return std::isxdigit(static_cast<unsigned char>(ch)) != 0; };
  // Looks at the original text from a byte position, and checks the length first so that all seven
  // bytes can be read.
  auto begins_escape = [&](std::size_t at) {
    return at + 7 <= text.size() && text[at] == '_' && text[at + 1] == 'x' && hex(text[at + 2]) &&
           hex(text[at + 3]) && hex(text[at + 4]) && hex(text[at + 5]) && text[at + 6] == '_';
  };
  model_cell cell;
  std::size_t shown = 0, written = 0, at = 0;
  for (const auto& point : code_points(text)) {
    // Asked before the position moves on, while it still points at the current character.
    // "_x0041_" is thus written "_x005F_x0041_" and shown as "_x0041_".
    const bool escape = begins_escape(at);
    at += point.second.size();
    const std::size_t units = point.first > 0xFFFF ? 2 : 1;
    const std::size_t chars = escape ? 7 : 1;
    // Both limits are tested before anything is added, so a character goes in whole or not at all.
    // With 32,766 units shown, one past U+FFFF needs two more and ends the cell there.
    if (shown + units > 32767 || written + chars > 32767)
      break;
    shown += units;
    written += chars;
    const std::string held = point.first == 0xFFFE || point.first == 0xFFFF ? utf8(0xFFFD)
                                                                            : point.second;
    cell.written += escape ? std::string("_x005F_") : held;
    cell.shown += held;
  }
  return cell;
}

// `written` as Excel shows it: each _xHHHH_ the character it names.
std::string excel_shown(const std::string& written) {
  std::string out;
  for (std::size_t i = 0; i < written.size();) {
    if (written.compare(i, 2, "_x") == 0 && i + 7 <= written.size() && written[i + 6] == '_' &&
        std::all_of(written.begin() + static_cast<std::ptrdiff_t>(i) + 2,
                    written.begin() + static_cast<std::ptrdiff_t>(i) + 6,
                    [](char ch) { return std::isxdigit(static_cast<unsigned char>(ch)) != 0; })) {
      // The decoded character is not looked at again: "_x005F_x0041_" gives '_', and the remaining
      // "x0041_" is copied as it stands.
      out += utf8(static_cast<char32_t>(std::stoul(written.substr(i + 2, 4), nullptr, 16)));
      i += 7;
    } else {
      out += written[i++];
    }
  }
  return out;
}

// The text of the cell `c` of a sheet: its inline string, or "" when the
// cell is blank.
std::string cell_text(const xml_node& c) {
  if (c.children.empty())
    return "";
  return child(child(c, "is"), "t").text;
}

}  // namespace

long check_xlsx(const std::string& base, const std::vector<model_term>& terms) {
  const std::map<std::string, std::string> files = read_zip(read_whole_file(base + ".xlsx"));
  FUZZ_CHECK(!files.empty(), "XLSX: a zip archive");
  // Rounds up, so one term more than a full sheet needs a second. No terms still give one sheet,
  // with only its header row.
  const std::size_t sheets = terms.empty() ? 1 : (terms.size() + xlsx_most_terms - 1) / xlsx_most_terms;
  const std::string& workbook = files.at("xl/workbook.xml");
  // Goes one past the last expected sheet, so that a surplus one is noticed as well as a missing
  // one.
  for (std::size_t n = 1; n <= sheets + 1; ++n) {
    const std::string name = "xl/worksheets/sheet" + std::to_string(n) + ".xml";
    FUZZ_CHECK((files.count(name) == 1) == (n <= sheets), "XLSX: a sheet a full sheet's terms");
    const std::string sheet_name = n == 1 ? "T" : "T " + std::to_string(n);
    // The closing quote is part of the search; without it "T" would also be found in "T 2".
    FUZZ_CHECK((workbook.find("<sheet name=\"" + sheet_name + "\"") != std::string::npos) ==
                   (n <= sheets),
               "XLSX: the sheets named after the title");
  }
  for (std::size_t n = 1; n <= sheets; ++n) {
    const std::string& xml = files.at("xl/worksheets/sheet" + std::to_string(n) + ".xml");
    // The declaration must be skipped, as read_element would take its '<' for the start of an
    // element.
    std::size_t at = xml.find("?>");
    FUZZ_CHECK(at != std::string::npos, "XLSX: the sheet's XML declaration");
    at += 2;
    xml_node worksheet;
    read_element(xml, &at, worksheet);
    const xml_node& data = child(worksheet, "sheetData");
    const std::size_t first = (n - 1) * xlsx_most_terms;
    // The inner min keeps the unsigned subtraction from wrapping below zero; the outer one limits
    // the count to a full sheet.
    const std::size_t count = std::min(terms.size() - std::min(terms.size(), first),
                                       xlsx_most_terms);
    FUZZ_CHECK(data.children.size() == count + 1, "XLSX: the header row and a row a term");
    const xml_node& header = data.children[0];
    FUZZ_CHECK(header.children.size() == 2 && cell_text(header.children[0]) == "English" &&
                   cell_text(header.children[1]) == "Definition",
               "XLSX: the header row names the languages");
    for (std::size_t row = 1; row <= count; ++row) {
      const xml_node& cells = data.children[row];
      // Row 1 is the header, so a sheet's first term stands in row 2, and the numbering starts
      // again on each sheet.
      FUZZ_CHECK(cells.attributes == "r=\"" + std::to_string(row + 1) + "\"" &&
                     cells.children.size() == 2,
                 "XLSX: two cells a row, the rows numbered");
      const model_term& term = terms[first + row - 1];
      const std::string texts[2] = {term.headword, term.definition};
      for (int column = 0; column < 2; ++column) {
        const model_cell expected = cell_of(texts[column]);
        const std::string held = cell_text(cells.children[static_cast<std::size_t>(column)]);
        // The stored text is compared first, escapes and all; decoding it then tests separately
        // that it reads back as the shown text.
        FUZZ_CHECK(held == expected.written, "XLSX: each cell holds the model's text, escaped");
        FUZZ_CHECK(excel_shown(held) == expected.shown,
                   "XLSX: each cell shows the model's text, cut at a character's end");
      }
    }
  }
  return static_cast<long>(terms.size());
}
