// --full-text, end to end: every byte of headwords and definitions kept as
// stored, in any encoding, control runs made one space, definitions whole.
#include <filesystem>

#include "e2e_support.h"

namespace {

using fixture::container;
using fixture::gzip;
using fixture::length_form;
using fixture::record;
using fixture::term;
using fixture::term_payload;

// Text of `length` bytes that varies, all of it printable.
std::string long_text(std::size_t length, unsigned seed) {
  std::string out(length, ' ');
  for (std::size_t i = 0; i < length; ++i) {
    seed = seed * 1103515245u + 12345u;
    out[i] = static_cast<char>('!' + (seed >> 16) % 94);
  }
  return out;
}

class FullTextTest : public ConversionTest {
 protected:
  // Converts `records` with and without --full-text and checks both
  // glossary sources against the blocks expected of each.
  void expect_sources(const std::string& records, const std::string& full_blocks,
                      long full_count, const std::string& plain_blocks, long plain_count) {
    write_file(path("dict.qdx"), container(gzip(records)));
    run_result full = run({"--full-text", "dict.qdx"});
    EXPECT_EQ(success_console(0x40, "dict.gls", 0, full_count), full.out);
    EXPECT_FALSE(full.exit_status) << full.err;
    EXPECT_TRUE(default_header() + full_blocks == read_file(path("dict.gls")))
        << "the full text differs:\n" << read_file(path("dict.gls")).substr(0, 2000);
    run_result plain = run({"dict.qdx"});
    EXPECT_EQ(success_console(0x40, "dict.gls", 0, plain_count), plain.out);
    EXPECT_TRUE(default_header() + plain_blocks == read_file(path("dict.gls")))
        << "the plain text differs:\n" << read_file(path("dict.gls")).substr(0, 2000);
    EXPECT_EQ(strings({"dict.gls", "dict.qdx"}), list_dir(dir()));
  }
};

TEST_F(FullTextTest, EveryByteKeptControlRunsOneSpace) {
  struct {
    std::string headword, definition;
    std::string full_headword, full_definition;  // as --full-text writes them
    bool plain_term;  // written by the plain rules too (a letter first)
    std::string plain_headword, plain_definition;
  } terms[] = {
      // UTF-8: an accented letter, Cyrillic and Greek headwords.
      {"abandonn\xC3\xA9", "1. abandonn\xC3\xA9, d\xC3\xA9laiss\xC3\xA9",
       "abandonn\xC3\xA9", "1. abandonn\xC3\xA9, d\xC3\xA9laiss\xC3\xA9", true, "abandonn",
       "1. abandonn"},
      {"\xD0\xBA\xD0\xBE\xD1\x82", "\xD0\xB4\xD0\xBE\xD0\xBC\xD0\xB0\xD1\x88\xD0\xBD\xD0\xB5\xD0\xB5",
       "\xD0\xBA\xD0\xBE\xD1\x82",
       "\xD0\xB4\xD0\xBE\xD0\xBC\xD0\xB0\xD1\x88\xD0\xBD\xD0\xB5\xD0\xB5", false, "", ""},
      {"\xCE\xBB\xCF\x8C\xCE\xB3\xCE\xBF\xCF\x82", "word", "\xCE\xBB\xCF\x8C\xCE\xB3\xCE\xBF\xCF\x82",
       "word", false, "", ""},
      // Latin-1 bytes, kept as they are.
      {"caf\xE9", "petit restaurant o\xF9 l'on boit", "caf\xE9", "petit restaurant o\xF9 l'on boit",
       true, "caf", "petit restaurant o"},
      // The four refused ASCII marks.
      {"*star", "a *bold* ^up^ ~wave~ `grave`", "*star", "a *bold* ^up^ ~wave~ `grave`", false,
       "", ""},
      {"mark", "a *bold* ^up^ ~wave~ `grave`", "mark", "a *bold* ^up^ ~wave~ `grave`", true,
       "mark", "a "},
      // Control bytes: each run one space, line breaks and tabs included.
      {"senses", "1. one\r\n2. two\t(tab)\x7F\x01\x1Fthree\n", "senses",
       "1. one 2. two (tab) three ", true, "senses", "1. one"},
      {"two\tparts", "x", "two parts", "x", true, "two", "x"},
      // A zero byte ends a text; a headword ends at its first '$'.
      {std::string("zero\0byte", 9), std::string("ends\0here", 9), "zero", "ends", true, "zero",
       "ends"},
      {"Dollar$2", "costs $5", "Dollar", "costs $5", true, "Dollar", "costs $5"},
      {"\xC3\xA9t\xC3\xA9$x", "summer", "\xC3\xA9t\xC3\xA9", "summer", false, "", ""},
      // Digits and punctuation begin terms of the full text, '$' too.
      {"2nd", "second", "2nd", "second", false, "", ""},
      {"'tween", "between", "'tween", "between", false, "", ""},
      {".22 caliber", "a bore", ".22 caliber", "a bore", false, "", ""},
      {"$x", "dollar", "$x", "dollar", false, "", ""},
      // Still no term: a control byte, a space, '#' or ';' first (a header
      // or comment line), or an empty headword.
      {"\tx", "tab", "", "", false, "", ""},
      {"\x7Fx", "delete", "", "", false, "", ""},
      {" lead", "space", "", "", false, "", ""},
      {"#hash", "header?", "", "", false, "", ""},
      {";semi", "comment?", "", "", false, "", ""},
      {"", "empty", "", "", false, "", ""},
  };
  std::string records, full_blocks, plain_blocks;
  long full_count = 0, plain_count = 0;
  for (const auto& t : terms) {
    records += term(t.headword, t.definition);
    if (!t.full_headword.empty()) {
      full_blocks += term_block(t.full_headword, t.full_definition);
      ++full_count;
    }
    if (t.plain_term) {
      plain_blocks += term_block(t.plain_headword, t.plain_definition);
      ++plain_count;
    }
  }
  expect_sources(records, full_blocks, full_count, plain_blocks, plain_count);
}

TEST_F(FullTextTest, DefinitionsAreWhole) {
  std::string d3000 = long_text(3000, 1), d65535 = long_text(65535, 2);
  std::string edge = long_text(2000, 3);
  std::string records = term("three", d3000) + term("max", d65535);
  // A definition whose text begins 1000 bytes before a 64 KiB edge of the
  // work file, so that the record reader refills inside it.  Its record:
  // a lead and two length bytes, the headword's length and "edge", the
  // definition's two length bytes.
  const std::size_t edge_offset = (records.size() / 65536 + 1) * 65536;
  const std::size_t pad_record = 4;  // a lead and three length bytes
  records += record(2, std::string(edge_offset - 1000 - 10 - records.size() - pad_record, 'p'),
                    length_form::three_bytes);
  ASSERT_EQ(edge_offset - 1000 - 10, records.size());
  records += term("edge", edge);
  // A record that states less than its definition's length: the full
  // text ends with the record (13 bytes of it are the definition's), the
  // plain rules read on past its end; the next record is found inside it
  // ('x' makes records of another type, 4 bytes each).
  std::string short_record(1500, 'x');
  std::string payload = term_payload("past", short_record);
  records += record(1, payload.substr(0, 20), length_form::two_bytes) + payload.substr(20);
  std::string full = term_block("three", d3000) + term_block("max", d65535) +
                     term_block("edge", edge) + term_block("past", short_record.substr(0, 13));
  auto cut = [](const std::string& text) { return text.substr(0, 1019); };
  // The plain rules cut each at 1019 bytes, and at its first refused byte.
  auto plain = [&](const std::string& text) {
    std::string kept = cut(text);
    std::size_t refused = kept.find_first_of("*^~`");
    return refused == std::string::npos ? kept : kept.substr(0, refused);
  };
  std::string plain_blocks = term_block("three", plain(d3000)) + term_block("max", plain(d65535)) +
                             term_block("edge", plain(edge)) + term_block("past", plain(short_record));
  expect_sources(records, full, 4, plain_blocks, 4);
}

TEST_F(FullTextTest, ADefinitionEndsWithItsRecord) {
  // Records of five bytes that state definitions of 65,535: read from the
  // stream, each would take in the records after it, and a small glossary
  // would make a source of gigabytes.  Whole text and decoded text alike
  // end with the record: its one byte of definition.
  std::string records;
  std::string blocks;
  for (int i = 0; i < 2000; ++i) {
    std::string headword(1, static_cast<char>('a' + i % 26));
    records += record(1, std::string("\x01", 1) + headword + "\xFF\xFF" + "d");
    blocks += term_block(headword, "d");
  }
  write_file(path("dict.qdx"), container(gzip(records)));
  for (const char* rules : {"--full-text", "--encoding=utf-8"}) {
    run_result result = run({"-q", rules, "dict.qdx"});
    EXPECT_EQ(0, result.exit_status) << rules << ": " << result.err;
    EXPECT_EQ(default_header() + blocks, read_file(path("dict.gls"))) << rules;
  }
}

TEST_F(FullTextTest, AnEnglishFrenchGlossaryKeepsItsAccents) {
  write_file(path("eng-fra.qdx"),
             container(gzip(term("abandoned", "1. abandonn\xC3\xA9\n2. d\xC3\xA9laiss\xC3\xA9"))));
  run_result result = run({"-q", "-a", "A", "-t", "T", "-d", "D", "--full-text",
                           "--target-language", "Fran\xC3\xA7" "ais", "eng-fra.qdx"});
  EXPECT_EQ(0, result.exit_status) << result.err;
  EXPECT_EQ(expected_header("T", "A", "D", "English", "Fran\xC3\xA7" "ais") +
                term_block("abandoned", "1. abandonn\xC3\xA9 2. d\xC3\xA9laiss\xC3\xA9"),
            read_file(path("eng-fra.gls")));
}

}  // namespace
