// The writing stage, end to end: which terms are written, how they are
// cut, the progress line, and a failing output.
#include <unistd.h>

#include <stdexcept>

#include "e2e_support.h"

namespace {

using fixture::container;
using fixture::gzip;
using fixture::length_form;
using fixture::record;
using fixture::record_head;
using fixture::term;
using fixture::term_payload;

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
  EXPECT_EQ("dareve: warning: dict.qdx: no term written\n", result.err);
  EXPECT_EQ(2, result.exit_status);
  EXPECT_EQ(default_header(), read_file(path("dict.gls")));
  EXPECT_EQ(strings({"dict.gls", "dict.qdx"}), list_dir(dir()));
}

TEST_F(ConversionTest, OutputOnAFullDiskFailsAndRemovesTheWorkFile) {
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
  expect_cause_line(result.err, "dict.gls", "No space left on device");
  EXPECT_EQ(1, result.exit_status);
  EXPECT_EQ(input, read_file(path("dict.qdx")));
  EXPECT_EQ(strings({"dict.gls", "dict.qdx"}), list_dir(dir()));
}

}  // namespace

namespace {

using fixture::container;
using fixture::gzip;
using fixture::gzip_options;
using fixture::length_form;
using fixture::record;
using fixture::term;

// Builds a record stream and, beside it, the term blocks it must give,
// from the terms put in: independent of the program's reader and writer.
class edge_glossary {
 public:
  // Adds a term; `headword` and `definition` are what is stored, the
  // `kept_` texts what the glossary source must show of them.
  void add_term(const std::string& headword, const std::string& definition,
                const std::string& kept_headword, const std::string& kept_definition) {
    records_ += term(headword, definition);
    blocks_ += term_block(kept_headword, kept_definition);
    ++count_;
  }
  // Adds a term that is all permitted text.
  void add_plain_term(const std::string& headword, const std::string& definition) {
    add_term(headword, definition, headword, definition.substr(0, 1019));
  }
  // Adds records of another type, `size` bytes in all (any size >= 1).
  void pad(std::size_t size) {
    while (size > 257) {
      records_ += record(2, std::string(255, 'p'), length_form::one_byte);
      size -= 257;
    }
    if (size == 13) {
      records_ += record(2, "");
      size = 12;
    }
    if (size >= 14)
      records_ += record(2, std::string(size - 2, 'p'), length_form::one_byte);
    else if (size >= 1)
      records_ += record(2, std::string(size - 1, 'p'), length_form::inline_code);
  }
  // Pads so that the record added next begins `before` bytes before
  // offset `edge` of the stream.
  void pad_to(std::size_t edge, std::size_t before) {
    if (records_.size() + before > edge)
      throw std::logic_error("the stream is already past the edge");
    pad(edge - before - records_.size());
  }
  const std::string& records() const { return records_; }
  const std::string& blocks() const { return blocks_; }
  long count() const { return count_; }

 private:
  std::string records_, blocks_;
  long count_ = 0;
};

// Permitted text of `length` bytes that varies with `seed`.
std::string plain_text(std::size_t length, unsigned seed) {
  static const char alphabet[] = "abcdefghij klmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789 .,;:()<>/";
  std::string out(length, ' ');
  for (std::size_t i = 0; i < length; ++i) {
    seed = seed * 1103515245u + 12345u;
    out[i] = alphabet[(seed >> 16) % (sizeof alphabet - 1)];
  }
  return out;
}

TEST_F(ConversionTest, LargeGlossaryAcrossEveryBufferEdge) {
  // Payload, work file and glossary source each outgrow every buffer on
  // their way: the 128 KiB copy chunk, the 64 KiB record reader, the
  // 128 KiB output buffer.  At each 64 KiB edge of the work file a
  // different part of a record straddles it.
  edge_glossary glossary;
  const std::size_t edge = 64 * 1024;
  unsigned seed = 1;
  for (std::size_t k = 1; k <= 9; ++k) {
    while (glossary.records().size() + 4000 < k * edge) {
      seed = seed * 69069u + 1u;
      std::size_t definition_length = (seed >> 8) % 1200;  // some over 1019
      glossary.add_plain_term("w" + std::to_string(seed % 100000),
                              plain_text(definition_length, seed));
    }
    std::string headword = "Edge" + std::to_string(k) + plain_text(40, seed);
    std::string definition = plain_text(600, seed + 7);
    // The term record: lead, 2 length bytes, headword length, headword,
    // definition length, definition.
    std::size_t into_headword = 4, into_definition = 4 + headword.size() + 2;
    switch (k) {
      case 1: glossary.pad_to(k * edge, into_headword + 10); break;  // headword
      case 2: glossary.pad_to(k * edge, into_definition + 100); break;  // definition
      case 3: glossary.pad_to(k * edge, 1); break;  // length bytes
      case 4: glossary.pad_to(k * edge, 0); break;  // lead byte on the edge
      case 5: glossary.pad_to(k * edge, into_definition - 1); break;  // definition length
      case 7: {
        // Cut texts: a '$' in the headword, a refused byte in the definition.
        glossary.pad_to(k * edge, into_headword + 3);
        glossary.add_term("Cut$here" + headword, definition + "*rest", "Cut",
                          definition);
        continue;
      }
      default: break;
    }
    glossary.add_plain_term(headword, definition);
  }
  // A record far larger than the reader's buffer, stepped over, and a
  // term after it.
  glossary.pad(200000);
  glossary.add_plain_term("after", plain_text(300, 5));
  gzip_options stored;  // a payload as large as the records
  stored.level = 0;
  std::string input = container(gzip(glossary.records(), stored));
  ASSERT_GT(input.size(), 3 * 128 * 1024u);
  run_result result = convert("dict.qdx", input);
  long dots = glossary.count() > 100 ? (glossary.count() - 1) / 100 : 0;
  EXPECT_EQ(success_console(0x40, "dict.gls", static_cast<int>(dots), glossary.count()),
            result.out);
  std::string source = read_file(path("dict.gls"));
  EXPECT_GT(source.size(), 3 * 128 * 1024u);
  EXPECT_TRUE(source == default_header() + glossary.blocks())
      << "the glossary source differs from the terms put in";
  EXPECT_EQ(strings({"dict.gls", "dict.qdx"}), list_dir(dir()));
}

}  // namespace
