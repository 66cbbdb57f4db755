// --format dictd, end to end: the index as dictfmt lays it out, the
// entries wrapped, the pair replacing an earlier one.  The server and
// dictfmt themselves check the same databases in
// readers/dictd_readers_test.cc.
#include <algorithm>
#include <filesystem>
#include <sstream>

#include "dictionary_files.h"
#include "e2e_support.h"
#include "term_tables.h"

namespace {

using fixture::container;
using fixture::gzip;
using term_tables::records_of;
using term_tables::stored_term;

// A line of a dictd index, taken apart.
struct index_line {
  std::string key;
  // Both numbers are decoded from the index's base64 digits and count bytes of the uncompressed
  // database, so they are applied to read_dictzip's data and not to the .dict.dz file itself.
  std::uint64_t offset, length;
  std::string shown;  // the fourth field, or empty
  // Tells a line of three fields from one whose fourth field is there but empty; `shown` is empty
  // in both cases.
  bool has_shown;
};

// Splits on tabs by hand so that an empty field, even at the end of a line, still counts. A line
// with fewer than three fields fails the test and is skipped, because its offset and length could
// not be read.
std::vector<index_line> read_index(const std::string& text) {
  std::vector<index_line> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
      fields.push_back(line.substr(start, tab - start));
    // What follows the last tab is a field too: a plain line has two tabs and three fields.
    fields.push_back(line.substr(start));
    EXPECT_TRUE(fields.size() == 3 || fields.size() == 4) << line;
    if (fields.size() < 3)
      continue;
    lines.push_back({fields[0], dictd_base64(fields[1]), dictd_base64(fields[2]),
                     fields.size() == 4 ? fields[3] : "", fields.size() == 4});
  }
  return lines;
}

// The number of characters (code points) of the UTF-8 `text`.
std::size_t characters(const std::string& text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char ch) {
    // UTF-8 continuation bytes have the form 10xxxxxx, so counting the others counts characters.
    // E4 B8 AD gives C0, 80, 80 under the mask and counts as one.
    return (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
  }));
}

class DictdTest : public ConversionTest {};

TEST_F(DictdTest, AnIndexAsDictfmtLaysItOutAndWrappedEntries) {
  const std::string chinese_run =  // 中文 100 times: no space anywhere
      [] {
        // 200 characters in 600 bytes, so a limit counted in bytes would break the text far
        // earlier than one counted in characters.
        std::string text;
        for (int i = 0; i < 100; ++i)
          text += "\xE4\xB8\xAD\xE6\x96\x87";
        return text;
      }();
  std::string long_text;
  for (int i = 0; long_text.size() < 12000; ++i)
    long_text += "word" + std::to_string(i) + " ";
  // The loop leaves a space after its last word; the definition is to end in the word.
  long_text.pop_back();
  // Each row pairs a headword with the index line expected of it. Keys are in lower case, without
  // punctuation, and with runs of white space made one space: "ice-cream" becomes "icecream", but
  // "  ice \t cream " becomes "ice cream". An empty `shown` expects a line without a fourth field,
  // and an empty `key` expects the term to be left out, as "..." is.
  struct {
    std::string headword, definition;
    std::string key, shown;  // the index's key and fourth field
  } terms[] = {
      {"apple", "a fruit", "apple", ""},
      {"Apple", "a company", "apple", "Apple"},
      {"AT&T", "a company", "att", "AT&T"},
      {"o'clock", "of the clock", "oclock", "o'clock"},
      {"\xC3\xA9mile", "a name", "\xC3\xA9mile", ""},
      {"\xD0\x81\xD0\xB6", "a hedgehog", "\xD1\x91\xD0\xB6", "\xD0\x81\xD0\xB6"},
      {"\xE6\x9D\xB1\xE4\xBA\xAC", "Tokyo", "\xE6\x9D\xB1\xE4\xBA\xAC", ""},
      {"  ice \t cream ", "cold", "ice cream", ""},
      {"ice-cream", "cold too", "icecream", "ice-cream"},
      {"$dollar", "money", "dollar", "$dollar"},
      {"cat", "the first cat", "cat", ""},
      {"cat", "the second cat", "cat", ""},
      {"long", long_text, "long", ""},
      {"lines", "one\r\ntwo\n\nfour", "lines", ""},
      {"chinese", chinese_run, "chinese", ""},
      {"...", "no key at all", "", ""},
  };
  std::string records;
  for (const auto& t : terms)
    records += fixture::term(t.headword, t.definition);
  write_file(path("dict.qdx"), container(gzip(records)));
  run_result result = run({"--format", "dictd", "-a", "Ann Author", "-t", "Mixed terms", "-d",
                           "Every kind of headword", "dict.qdx"},
                          "");
  // 15 of the 16 terms are written, since "..." leaves no key. Leaving it out puts a note on the
  // error stream but keeps the exit status at 0.
  EXPECT_EQ("zlib header@0x40\ndictd filename:dict.index\nwriting dictd15 terms written to "
            "file!\n",
            result.out);
  EXPECT_EQ("dareve: dict.qdx: terms left out: 1 of 16 (empty headwords or keys)\n", result.err);
  EXPECT_EQ(0, result.exit_status);
  const dictzip_file data = read_dictzip(read_file(path("dict.dict.dz")));
  EXPECT_TRUE(data.random_access && data.chunks_alone && data.trailer_right);
  const std::vector<index_line> index = read_index(read_file(path("dict.index")));
  // The database's own entries, laid out as dictfmt lays them out.
  ASSERT_GE(index.size(), 3u);
  // These three are looked up by position: '0' sorts before the letters and the non-ASCII bytes
  // that begin the other keys, so they head the index.
  EXPECT_EQ("00databaseinfo", index[0].key);
  EXPECT_EQ("Every kind of headword\nAnn Author\n",
            data.data.substr(index[0].offset, index[0].length));
  EXPECT_EQ("00databaseshort", index[1].key);
  EXPECT_EQ("00-database-short\n     Mixed terms\n",
            data.data.substr(index[1].offset, index[1].length));
  EXPECT_EQ("00databaseutf8", index[2].key);
  EXPECT_EQ("\n", data.data.substr(index[2].offset, index[2].length));
  // The terms: sorted by their keys' bytes, equal keys in the glossary's
  // order; each entry its headword's line and its definition, wrapped.
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < sizeof terms / sizeof terms[0]; ++i)
    if (!terms[i].key.empty())
      order.push_back(i);
  // The sort has to be stable: "apple" and "Apple" share a key, as do the two "cat" terms, and
  // they must stay in table order. std::string compares bytes as unsigned, so the key beginning
  // with C3 comes after those beginning with ASCII letters.
  std::stable_sort(order.begin(), order.end(),
                   [&terms](std::size_t a, std::size_t b) { return terms[a].key < terms[b].key; });
  // 15 terms and 3 entries of the database make 18 lines. This must stop the test on a mismatch,
  // because the loop below indexes `index` at i + 3.
  ASSERT_EQ(order.size() + 3, index.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    const auto& t = terms[order[i]];
    const index_line& line = index[i + 3];
    EXPECT_EQ(t.key, line.key) << t.headword;
    EXPECT_EQ(!t.shown.empty(), line.has_shown) << t.headword;
    EXPECT_EQ(t.shown, line.shown) << t.headword;
    const std::string entry = data.data.substr(line.offset, line.length);
    const std::string first_line = entry.substr(0, entry.find('\n'));
    // An entry opens with the headword as shown, or with the key where the index has no fourth
    // field: "AT&T" for the key "att", but "ice cream" for the headword with stray white space.
    EXPECT_EQ(t.shown.empty() ? t.key : t.shown, first_line) << t.headword;
    // No line passes 72 characters; the text is all there, less the
    // spaces that became line breaks.
    std::istringstream lines(entry.substr(first_line.size() + 1));
    // The pieces are joined without their line breaks, and spaces are then taken out of both
    // sides. The comparison therefore holds both where a break replaced a space and where it split
    // a run without spaces.
    std::string joined;
    for (std::string piece; std::getline(lines, piece);) {
      EXPECT_LE(characters(piece), 72u) << t.headword << ": " << piece;
      joined += piece;
    }
    std::string expected = t.definition;
    // Carriage returns and line feeds go as well, since getline has already removed the breaks
    // from the entry's side.
    expected.erase(std::remove_if(expected.begin(), expected.end(),
                                  [](char ch) { return ch == ' ' || ch == '\r' || ch == '\n'; }),
                   expected.end());
    joined.erase(std::remove(joined.begin(), joined.end(), ' '), joined.end());
    EXPECT_EQ(expected, joined) << t.headword;
  }
  // A line break of the definition stays one; the Chinese text breaks at
  // 72 characters.
  for (const index_line& line : index) {
    const std::string entry = data.data.substr(line.offset, line.length);
    if (line.key == "lines") {
      // The exact bytes: \r\n becomes \n, the blank line stays, and a line break ends the entry.
      EXPECT_EQ("lines\none\ntwo\n\nfour\n", entry);
    }
    if (line.key == "chinese") {
      // "chinese\n" takes 8 bytes, so the first wrapped line runs from offset 8 to the next break.
      // It must be filled to exactly 72 characters, where the check above only sets an upper
      // bound.
      EXPECT_EQ(72u, characters(entry.substr(8, entry.find('\n', 8) - 8)));
    }
  }
  // The exact listing also shows that the run leaves no other file in the directory.
  EXPECT_EQ(strings({"dict.dict.dz", "dict.index", "dict.qdx"}), list_dir(dir()));
}

TEST_F(DictdTest, EncodingsThePairAsAWholeAndStreamsRefused) {
  // windows-1251 by --encoding.
  write_file(path("ru.qdx"), container(gzip(fixture::term("\xC5\xE6", "\xEA\xEE\xF2"))));
  run_result result =
      run({"-q", "--format", "dictd", "--encoding", "windows-1251", "-a", "A", "-t", "T", "-d",
           "D", "ru.qdx"},
          "");
  EXPECT_EQ(0, result.exit_status) << result.err;
  const std::vector<index_line> index = read_index(read_file(path("ru.index")));
  // Three entries of the database and the one term; index[3] below relies on this count.
  ASSERT_EQ(4u, index.size());
  // The stored byte C5 is a capital letter, D0 95 in UTF-8. The key holds its lower case, D0 B5,
  // so the line needs a fourth field to keep the capital.
  EXPECT_EQ("\xD0\xB5\xD0\xB6", index[3].key);
  EXPECT_EQ("\xD0\x95\xD0\xB6", index[3].shown);
  EXPECT_EQ("\xD0\x95\xD0\xB6\n\xD0\xBA\xD0\xBE\xD1\x82\n",
            read_dictzip(read_file(path("ru.dict.dz"))).data.substr(index[3].offset,
                                                                     index[3].length));
  // An earlier pair, and its uncompressed variant, give way together.
  write_file(path("ru.dict"), "an earlier uncompressed database");
  // The first run's ru.dict.dz is still there too, so the next run meets both variants of the
  // database beside an index.
  write_file(path("ru.index"), "an earlier index");
  result = run({"-q", "--format", "dictd", "-a", "A", "-t", "T", "-d", "D", "-o", "ru",
                "--encoding", "windows-1251", "ru.qdx"},
               "");
  EXPECT_EQ(0, result.exit_status) << result.err;
  // ru.dict has to be gone: left behind, it would hold a database that the new index does not
  // describe.
  EXPECT_EQ(strings({"ru.dict.dz", "ru.index", "ru.qdx"}), list_dir(dir()));
  // Several files cannot go to a stream.
  for (const strings& stream : std::vector<strings>{{"-c", "ru.qdx"}, {"-"}}) {
    run_options options;
    options.hold_stdin_open = true;
    strings args = {"--format", "dictd", "-a", "A", "-t", "T", "-d", "D"};
    // One case asks for standard output with -c, the other names "-" as the input without -o; both
    // must be refused with the same message.
    args.insert(args.end(), stream.begin(), stream.end());
    run_result refused = run(args, "", options);
    EXPECT_EQ("dareve: dictd writes several files: give -o NAME or --output-dir\n"
              "Try 'dareve --help' for more information.\n",
              refused.err);
    // The refusal exits with 1, while a run that only warns, as the one below does, exits with 2.
    EXPECT_EQ(1, refused.exit_status);
  }
  // Without a term, no database.
  write_file(path("none.qdx"), container(gzip(fixture::record(2, "other"))));
  result = run({"-q", "--format", "dictd", "-a", "A", "-t", "T", "-d", "D", "none.qdx"}, "");
  EXPECT_EQ("dareve: warning: none.qdx: no term written\n", result.err);
  EXPECT_EQ(2, result.exit_status);
  // No none.index or none.dict.dz appears, and the earlier ru pair is untouched.
  EXPECT_EQ(strings({"none.qdx", "ru.dict.dz", "ru.index", "ru.qdx"}), list_dir(dir()));
}

}  // namespace
