// --encoding: a glossary's texts in any listed code page written as one
// UTF-8 glossary source, by tables that are the same on every system.
#include <fstream>
#include <sstream>

#include "e2e_support.h"

namespace {

using fixture::container;
using fixture::gzip;
using fixture::term;

// Bytes from hexadecimal digits.
std::string from_hex(const std::string& hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return bytes;
}

// The warning of `replaced` U+FFFD for dict.qdx in `encoding`.
std::string not_valid(const std::string& encoding, long replaced) {
  return "dareve: warning: dict.qdx: text not valid in " + encoding + ": " +
         std::to_string(replaced) + " replaced by U+FFFD\n";
}

const std::string fffd = "\xEF\xBF\xBD";

class EncodingTest : public ConversionTest {
 protected:
  // Converts a glossary of `records` with --encoding `encoding` and the
  // answers A, T and D.
  run_result convert_in(const std::string& encoding, const std::string& records,
                        const strings& extra = {}) {
    write_file(path("dict.qdx"), container(gzip(records)));
    strings args = {"-q", "-a", "A", "-t", "T", "-d", "D", "--encoding", encoding};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back("dict.qdx");
    return run(args, "");
  }
  std::string source() { return read_file(path("dict.gls")); }
};

TEST_F(EncodingTest, EverySingleByteEncodingAsAnIndependentSourceDecodesIt) {
  // Python's codecs decoded every byte from 0x20 to 0xFF of each encoding
  // (tools/encodings/expected_single_byte.py).
  std::ifstream expected(DAREVE_TEST_DATA_DIR "/single_byte_expected.txt");
  ASSERT_TRUE(expected) << "no expected table";
  std::string all_bytes;
  for (int byte = 0x20; byte <= 0xFF; ++byte)
    all_bytes += static_cast<char>(byte);
  int encodings = 0;
  for (std::string line; std::getline(expected, line);) {
    std::istringstream fields(line);
    std::string name, hex;
    long replaced = 0;
    fields >> name >> hex >> replaced;
    run_result result = convert_in(name, term("all", all_bytes));
    EXPECT_TRUE(expected_header("T", "A", "D") + term_block("all", from_hex(hex)) == source())
        << name << ": " << source().substr(expected_header("T", "A", "D").size());
    EXPECT_EQ(replaced > 0 ? not_valid(name, replaced) : "", result.err) << name;
    EXPECT_EQ(replaced > 0 ? 2 : 0, result.exit_status) << name;
    ++encodings;
  }
  EXPECT_EQ(31, encodings);
}

TEST_F(EncodingTest, MultiByteEncodingsAndTheirInvalidSequences) {
  const std::string nihongo = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E";  // 日本語
  const std::string zhongwen = "\xE4\xB8\xAD\xE6\x96\x87";              // 中文
  const std::string hangugeo = "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4";  // 한국어
  struct {
    const char* encoding;
    std::string stored;
    std::string utf8;
    long replaced;
  } cases[] = {
      {"cp932", "\x93\xFA\x96\x7B\x8C\xEA", nihongo, 0},
      {"CP932", "\xB6\xC5", "\xEF\xBD\xB6\xEF\xBE\x85", 0},  // half-width katakana
      {"windows-31j", "\x81\x5C", "\xE2\x80\x95", 0},           // Microsoft's, not Shift_JIS's
      {"cp936", "\xD6\xD0\xCE\xC4", zhongwen, 0},
      {"cp936", "\x80", "\xE2\x82\xAC", 0},  // the euro sign, as Microsoft's table has it
      {"cp949", "\xC7\xD1\xB1\xB9\xBE\xEE", hangugeo, 0},
      {"cp950", "\xA4\xA4\xA4\xE5", zhongwen, 0},
      // A byte that cannot begin a character; a lead byte whose next byte
      // cannot follow it (an ASCII one is read again); a lead byte at the
      // end of the text.
      {"cp932", "a\xA0" "b", "a" + fffd + "b", 1},
      // A hole among a lead byte's pairs: 0x81 0xAD is none of cp932's.
      {"cp932", "a\x81\xAD" "b", "a" + fffd + "b", 1},
      {"cp932", "\x93" "0\x93", fffd + "0" + fffd, 2},
      {"cp936", "\xD6\xFF" "x", fffd + "x", 1},
      {"cp949", "\xC7" "1", fffd + "1", 1},
      {"cp950", "\xA4\x30\xA4\xA4", fffd + "0" + "\xE4\xB8\xAD", 1},
      // UTF-8: a lone continuation byte, a cut sequence, an overlong form,
      // a surrogate, past U+10FFFF: one U+FFFD per maximal invalid subpart.
      {"utf-8", "a\x80" "b", "a" + fffd + "b", 1},
      {"utf8", "\xE6\x97" "x", fffd + "x", 1},
      {"UTF-8", "\xC0\xAF", fffd + fffd, 2},
      {"utf-8", "\xE0\x80\xAF", fffd + fffd + fffd, 3},
      {"utf-8", "\xED\xA0\x80", fffd + fffd + fffd, 3},
      {"utf-8", "\xF4\x90\x80\x80", fffd + fffd + fffd + fffd, 4},
      {"utf-8", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", 0},
      // Controls: a run is one space; a C1 control is no text.
      {"utf-8", "a\t\r\nb\xC2\x85", "a b" + fffd, 1},
  };
  for (const auto& c : cases) {
    run_result result = convert_in(c.encoding, term("x", c.stored));
    EXPECT_TRUE(expected_header("T", "A", "D") + term_block("x", c.utf8) == source())
        << c.encoding << ": " << source().substr(expected_header("T", "A", "D").size());
    EXPECT_EQ(c.replaced > 0 ? not_valid(c.encoding, c.replaced) : "", result.err) << c.encoding;
    EXPECT_EQ(c.replaced > 0 ? 2 : 0, result.exit_status) << c.encoding;
  }
}

TEST_F(EncodingTest, WholeDefinitionsHeadwordsCutOnTheStoredBytes) {
  // 60,000 Cyrillic letters: 120,000 bytes of UTF-8, none cut; a
  // headword ends at its '$'; a headword led by '#' stays out.
  const std::string letters(60000, '\xE0');  // а in windows-1251
  std::string utf8;
  for (int i = 0; i < 60000; ++i)
    utf8 += "\xD0\xB0";
  run_result result = convert_in("windows-1251", term("\xEA\xEE\xF2$x", letters) +
                                                     term("#x", "out") + term("1", "in"));
  EXPECT_TRUE(expected_header("T", "A", "D") + term_block("\xD0\xBA\xD0\xBE\xD1\x82", utf8) +
                  term_block("1", "in") ==
              source());
  EXPECT_EQ("dareve: dict.qdx: terms left out: 1 of 3 (their headwords are empty or begin "
            "with a space, a control byte, '#' or ';')\n",
            result.err);
  EXPECT_EQ(0, result.exit_status);
}

TEST_F(EncodingTest, LabelsDecodeAsTheEncodingTheyName) {
  // Every byte from 0x80 of a text, decoded by a label and by the name.
  std::string high;
  for (int byte = 0x80; byte <= 0xFF; ++byte)
    high += static_cast<char>(byte);
  struct {
    const char* label;
    const char* name;
  } cases[] = {
      {"shift_jis", "cp932"}, {"gbk", "cp936"},        {"big5", "cp950"},
      {"euc-kr", "cp949"},    {"latin1", "iso-8859-1"}, {"ascii", "windows-1252"},
      {"mac", "macintosh"},   {"KOI8", "koi8-r"},
  };
  for (const auto& c : cases) {
    run_result by_name = convert_in(c.name, term("x", high));
    const std::string expected = source();
    run_result by_label = convert_in(c.label, term("x", high));
    EXPECT_EQ(expected, source()) << c.label;
    EXPECT_EQ(by_name.exit_status, by_label.exit_status) << c.label;
  }
}

TEST_F(EncodingTest, NamesListedUnknownAndAnswersDecoded) {
  for (const char* list_word : {"list", "LIST"}) {
    run_result list = run({"--encoding", list_word}, "");
    EXPECT_EQ(0, list.exit_status);
    EXPECT_EQ(0u, list.out.rfind("auto\nutf-8: unicode-1-1-utf-8, ", 0)) << list.out;
    EXPECT_TRUE(ends_with(list.out, "cp950: big5, cn-big5, csbig5, x-x-big5\n")) << list.out;
    EXPECT_EQ("", list.err);
  }

  write_file(path("dict.qdx"), container(gzip(term("cat", "a cat"))));
  run_result unknown = run({"--encoding", "klingon", "dict.qdx"}, "");
  EXPECT_EQ("", unknown.out);
  EXPECT_EQ("dareve: unknown encoding klingon; 'dareve --encoding list' names them\n"
            "Try 'dareve --help' for more information.\n",
            unknown.err);
  EXPECT_EQ(1, unknown.exit_status);
  EXPECT_EQ(strings({"dict.qdx"}), list_dir(dir()));

  // Answers piped in windows-1251 are decoded like the terms; UTF-8 ones
  // stay as they are; both are cut to their limits after.
  const std::string ivan_1251 = "\xC8\xE2\xE0\xED", ivan = "\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD";
  run_result answered = run({"-q", "--encoding", "windows-1251", "dict.qdx"},
                            ivan_1251 + "\n" + std::string(20, '\xE0') + "\n" + ivan + "\n");
  std::string fifteen;  // 20 letters are 40 bytes of UTF-8: 15 fit in 30
  for (int i = 0; i < 15; ++i)
    fifteen += "\xD0\xB0";
  EXPECT_EQ(expected_header(fifteen, ivan, ivan) + term_block("cat", "a cat"),
            read_file(path("dict.gls")));
  EXPECT_EQ("dareve: dict.qdx: title cut to the glossary source's limit of 30 bytes\n",
            answered.err);
  EXPECT_EQ(0, answered.exit_status);
}

TEST_F(EncodingTest, TheFullTextSaysWhenItIsNotUtf8) {
  // Without --encoding, a windows-1251 text given to --full-text is told
  // of; a UTF-8 one is not.
  write_file(path("ru.qdx"), container(gzip(term("\xEA\xEE\xF2", "\xEA\xEE\xF8\xEA\xE0"))));
  write_file(path("utf.qdx"), container(gzip(term("\xD0\xBA\xD0\xBE\xD1\x82", "cat"))));
  run_result cp1251 = run({"-q", "-a", "A", "-t", "T", "-d", "D", "--full-text", "ru.qdx"}, "");
  EXPECT_EQ("dareve: ru.qdx: the text is not UTF-8; --encoding names its encoding\n", cp1251.err);
  EXPECT_EQ(0, cp1251.exit_status);
  run_result utf8 = run({"-q", "-a", "A", "-t", "T", "-d", "D", "--full-text", "utf.qdx"}, "");
  EXPECT_EQ("", utf8.err);
}

}  // namespace
