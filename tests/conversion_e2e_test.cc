// The writing stage, end to end: which terms are written, how they are
// cut, the progress line, and a failing output.
#include <unistd.h>

#include "e2e_support.h"

namespace {

using fixture::container;
using fixture::gzip;
using fixture::length_form;
using fixture::record;
using fixture::record_head;
using fixture::term;
using fixture::term_payload;

using strings = std::vector<std::string>;

// `count` terms with letter headwords, and their blocks.
std::string letter_terms(int count, std::string* blocks) {
  std::string records;
  for (int i = 0; i < count; ++i) {
    std::string headword = "term" + std::to_string(i);
    std::string definition = "definition of term " + std::to_string(i);
    records += term(headword, definition);
    *blocks += term_block(headword, definition);
  }
  return records;
}

TEST_F(ConversionTest, ProgressDotsAndCount) {
  struct {
    int terms;
    int dots;
  } cases[] = {{0, 0}, {99, 0}, {100, 0}, {101, 1}, {200, 1}, {201, 2}, {250, 2}};
  for (const auto& c : cases) {
    std::string blocks;
    run_result result = convert("dict.qdx", container(gzip(letter_terms(c.terms, &blocks))));
    EXPECT_EQ(success_console(0x40, "dict.gls", c.dots, c.terms), result.out) << c.terms;
    EXPECT_EQ(default_header() + blocks, read_file(path("dict.gls"))) << c.terms;
    EXPECT_EQ(strings({"dict.gls", "dict.qdx"}), list_dir(dir()));
  }
}

TEST_F(ConversionTest, RecordFormsAndOtherTypes) {
  std::string payload = term_payload("Form", "every length code");
  std::string records =
      record(1, payload, length_form::one_byte) + record(2, "skipped") +
      record(1, payload, length_form::two_bytes) + record(0, std::string(11, 'z')) +
      record(1, payload, length_form::three_bytes) +
      record(15, term_payload("hidden", "not a term"), length_form::four_bytes) +
      record(1, payload, length_form::four_bytes) + record(7, std::string(70000, 'q')) +
      // A term record whose payload carries more than its fields.
      record(1, payload + "trailing bytes") + record(1, term_payload("Last", "one"));
  run_result result = convert("dict.qdx", container(gzip(records)));
  EXPECT_EQ(success_console(0x40, "dict.gls", 0, 6), result.out);
  std::string form = term_block("Form", "every length code");
  EXPECT_EQ(default_header() + form + form + form + form + form + term_block("Last", "one"),
            read_file(path("dict.gls")));
}

TEST_F(ConversionTest, FilterCutsHeadwordsAndDefinitions) {
  std::string records = term("Apple$2", "cost $5 at <b>most</b>") +
                        term("X-ray (med.)", "a *bold* claim") +
                        term("caf\xE9", "coffee\there") + term("line", "first\nsecond") +
                        term("x$", "caf\xE9") + term("Ground", "");
  run_result result = convert("dict.qdx", container(gzip(records)));
  EXPECT_EQ(success_console(0x40, "dict.gls", 0, 6), result.out);
  EXPECT_EQ(default_header() + term_block("Apple", "cost $5 at <b>most</b>") +
                term_block("X-ray (med.)", "a ") + term_block("caf", "coffee") +
                term_block("line", "first") + term_block("x", "caf") + term_block("Ground", ""),
            read_file(path("dict.gls")));
}

TEST_F(ConversionTest, HeadwordsNotStartingWithALetterAreSkippedAndNotCounted) {
  std::string records;
  for (const char* headword : {"2nd", "$x", "\xC9tude", "", " space", "*star"})
    records += term(headword, "skipped");
  records += term(std::string("\0abc", 4), "skipped");
  records += term("kept", "yes");
  run_result result = convert("dict.qdx", container(gzip(records)));
  EXPECT_EQ(success_console(0x40, "dict.gls", 0, 1), result.out);
  EXPECT_EQ(default_header() + term_block("kept", "yes"), read_file(path("dict.gls")));
}

TEST_F(ConversionTest, TermReadingCorners) {
  std::string records =
      term("long", std::string(1280, 'd')) +
      record(1, term_payload("max", std::string(70000, 'm'), 0xFFFF)) +
      // A lead byte claiming no payload: its headword length is the next
      // record's lead byte (01), its headword the length byte after it
      // (not a letter: skipped), and the next record starts right after it.
      record_head(1, 0, length_form::inline_code) + term("inner", "read once") +
      term("end", "cut");
  records.resize(records.size() - 1);  // the stream ends inside the last term
  run_result result = convert("dict.qdx", container(gzip(records)));
  EXPECT_EQ(success_console(0x40, "dict.gls", 0, 4), result.out);
  EXPECT_EQ(default_header() + term_block("long", std::string(1019, 'd')) +
                term_block("max", std::string(1019, 'm')) + term_block("inner", "read once") +
                term_block("end", "cu"),
            read_file(path("dict.gls")));
}

TEST_F(ConversionTest, EmptyRecordStream) {
  run_result result = convert("dict.qdx", container(gzip("")));
  EXPECT_EQ(std::string(prompts) + "zlib header@0x40\ngls filename:dict.gls\nwriting GLS0 terms "
                                   "written to file!\n",
            result.out);
  EXPECT_EQ(default_header(), read_file(path("dict.gls")));
  EXPECT_EQ(strings({"dict.gls", "dict.qdx"}), list_dir(dir()));
}

TEST_F(ConversionTest, OutputOnAFullDiskFailsAndKeepsTheWorkFile) {
  if (access("/dev/full", W_OK) != 0)
    GTEST_SKIP() << "/dev/full is not available";
  std::string blocks;
  std::string input = container(gzip(letter_terms(5000, &blocks)));
  write_file(path("dict.qdx"), input);
  ASSERT_EQ(0, symlink("/dev/full", path("dict.gls").c_str()));
  run_result result = run({"dict.qdx"});
  // Dots for the terms written before the failure showed may come first.
  std::string console = std::string(prompts) + "zlib header@0x40\ngls filename:dict.gls\nwriting GLS";
  std::string message = "error writing GLS.\n";
  ASSERT_EQ(0u, result.out.rfind(console, 0)) << result.out;
  ASSERT_GE(result.out.size(), console.size() + message.size());
  EXPECT_EQ(message, result.out.substr(result.out.size() - message.size()));
  EXPECT_EQ(std::string::npos,
            result.out.substr(console.size(), result.out.size() - console.size() - message.size())
                .find_first_not_of('.'));
  EXPECT_EQ(1, result.exit_status);
  EXPECT_EQ(input, read_file(path("dict.qdx")));
  EXPECT_TRUE(file_exists(path("dict.dat")));
  EXPECT_EQ(letter_terms(5000, &blocks), read_file(path("dict.dat")));
}

}  // namespace
