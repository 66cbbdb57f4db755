// Nothing lost without a word: what the plain rules leave out or cut is
// told, and a result without a term never takes a good source's place.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "e2e_support.h"

namespace {

using fixture::container;
using fixture::gzip;
using fixture::record;
using fixture::term;

// A glossary of `records` in a compressed payload at offset 0x40.
std::string glossary_of(const std::string& records) {
  return container(gzip(records));
}

// The note the plain rules give for `name`.
std::string note(const std::string& name, long left_out, long records, long cut) {
  return "dareve: " + name + ": terms left out: " + std::to_string(left_out) + " of " +
         std::to_string(records) + "; texts cut: " + std::to_string(cut) +
         " (--full-text keeps them)\n";
}

// The note for `name` when what the plain rules dropped is past ASCII:
// it names what makes such text readable.
std::string past_ascii_note(const std::string& name, long left_out, long records, long cut) {
  return "dareve: " + name + ": terms left out: " + std::to_string(left_out) + " of " +
         std::to_string(records) + "; texts cut: " + std::to_string(cut) +
         "; --encoding auto writes them as UTF-8 (--full-text keeps the bytes as stored, for the "
         "old compiler)\n";
}

// A Russian glossary in UTF-8 of eleven terms, one of them English.
std::string russian_records() {
  std::string records;
  const char* words[] = {"\xD0\xBA\xD0\xBE\xD1\x82", "\xD0\xB4\xD0\xBE\xD0\xBC",
                         "\xD0\xBB\xD0\xB5\xD1\x81", "\xD0\xBC\xD0\xB8\xD1\x80",
                         "\xD1\x81\xD0\xBE\xD0\xBA", "\xD1\x87\xD0\xB0\xD0\xB9",
                         "\xD1\x81\xD1\x8B\xD1\x80", "\xD0\xBB\xD1\x83\xD0\xB3",
                         "\xD0\xB3\xD0\xBE\xD0\xB4", "\xD0\xB4\xD0\xB5\xD0\xBD\xD1\x8C"};
  for (const char* word : words)
    records += term(word, word);
  return records + term("OK", "\xD0\xBB\xD0\xB0\xD0\xB4\xD0\xBD\xD0\xBE");
}

// Terms of every kind the plain rules meet: 10 records, 2 left out (a
// digit and a '$' first), 3 texts cut (an accented headword, a tab in a
// definition, a definition past 1019 bytes); a '$' in a headword, a zero
// byte in a definition (also one long before 1019 bytes of a longer
// definition) and a definition of exactly 1019 bytes (or ended by a zero
// byte there) cut nothing.
std::string mixed_records() {
  return term("caf\xC3\xA9", "a small restaurant") + term("tab", "one\ttwo") +
         term("long", std::string(1500, 'x')) + term("2nd", "second") + term("$x", "dollar") +
         term("Dollar$2", "costs $5") + term("zero", std::string("ends\0here", 9)) +
         term("early", std::string("ends\0", 5) + std::string(1500, 'w')) +
         term("exact", std::string(1019, 'y')) +
         term("ended", std::string(1019, 'z') + std::string("\0more", 5));
}

class DroppedTest : public ConversionTest {};

TEST_F(DroppedTest, ThePlainRulesSayWhatTheyDropped) {
  write_file(path("ru.qdx"), glossary_of(russian_records()));
  write_file(path("mixed.qdx"), glossary_of(mixed_records()));
  write_file(path("en.qdx"), glossary_of(term("apple", "a fruit") + term("Bread", "dough")));
  const strings answers = {"-a", "A", "-t", "T", "-d", "D"};
  struct {
    const char* what;
    strings args;
    std::string errors;
    int status;
  } cases[] = {
      // Only "OK" is written, its definition cut to nothing: what was
      // dropped is past ASCII, and the note says what reads it.
      {"a Russian glossary", {"ru.qdx"}, past_ascii_note("ru.qdx", 10, 11, 1), 0},
      {"every kind of drop, an accent among them", {"mixed.qdx"},
       past_ascii_note("mixed.qdx", 2, 10, 3), 0},
      {"drops within ASCII alone", {"ascii.qdx"}, note("ascii.qdx", 2, 9, 2), 0},
      {"plain English: nothing dropped, nothing said", {"en.qdx"}, "", 0},
      {"no term left out, but a text cut", {"onecut.qdx"}, note("onecut.qdx", 0, 2, 1), 0},
      {"-q keeps it", {"-q", "mixed.qdx"}, past_ascii_note("mixed.qdx", 2, 10, 3), 0},
      {"a batch: a note for each glossary",
       {"ru.qdx", "en.qdx", "mixed.qdx"},
       past_ascii_note("ru.qdx", 10, 11, 1) + past_ascii_note("mixed.qdx", 2, 10, 3), 0},
      {"the full text drops nothing of these", {"--full-text", "ru.qdx", "mixed.qdx"}, "", 0},
      {"the full text says what it leaves out",
       {"--full-text", "hash.qdx"},
       "dareve: hash.qdx: terms left out: 4 of 5 (their headwords are empty or begin with a "
       "space, a control byte, '#' or ';')\n",
       0},
  };
  write_file(path("onecut.qdx"), glossary_of(term("apple", "a fruit") + term("tea", "hot\x01")));
  // The mixed glossary but its accented headword.
  write_file(path("ascii.qdx"),
             glossary_of(mixed_records().substr(term("caf\xC3\xA9", "a small restaurant").size())));
  // A Russian hashtag, a space, nothing and ';' first; one term kept.
  write_file(path("hash.qdx"),
             glossary_of(term("#\xD1\x85\xD1\x8D\xD1\x88\xD1\x82\xD0\xB5\xD0\xB3", "tag") +
                         term(" ago", "past") + term("", "none") + term(";x", "comment") +
                         term("ok", "fine")));
  for (const auto& c : cases) {
    strings args = answers;
    args.insert(args.end(), c.args.begin(), c.args.end());
    run_result result = run(args, "");
    EXPECT_EQ(c.errors, result.err) << c.what;
    EXPECT_EQ(c.status, result.exit_status) << c.what;
  }
  // After the count line and any warning.
  std::string cut = gzip(term("2nd", "x") + term("cat", "a small feline"));
  cut.resize(cut.size() - 4);
  write_file(path("cut.qdx"), container(cut));
  run_options together;
  together.errors_with_output = true;
  run_result ordered = run({"-a", "A", "-t", "T", "-d", "D", "cut.qdx"}, "", together);
  EXPECT_EQ("zlib header@0x40\ngls filename:cut.gls\nwriting GLS1 terms written to file!\n"
            "dareve: warning: cut.qdx: payload cut short, terms may be missing\n" +
                note("cut.qdx", 1, 2, 0),
            ordered.out);
  EXPECT_EQ(2, ordered.exit_status);
}

TEST_F(DroppedTest, AResultWithoutATermKeepsTheEarlierSource) {
  const std::string earlier = "### a good glossary source, edited by hand\r\n";
  // (A web page saved as the glossary is refused: UnpackTest.)
  struct {
    const char* what;
    std::string glossary;
    std::string errors;  // after the kept source's warning
  } cases[] = {
      {"a record stream without a term", glossary_of(record(2, "other")), ""},
      {"terms the plain rules all leave out", glossary_of(term("2nd", "x") + term("#3", "y")),
       note("dict.qdx", 2, 2, 0)},
  };
  const std::string kept =
      "dareve: warning: dict.qdx: no term written; the earlier dict.gls is kept\n";
  for (const auto& c : cases) {
    std::filesystem::remove_all(dir());
    std::filesystem::create_directory(dir());
    write_file(path("dict.qdx"), c.glossary);
    write_file(path("dict.gls"), earlier);
    run_result result = convert("dict.qdx", c.glossary);
    // Standard output is as ever, the count line included.
    EXPECT_TRUE(ends_with(result.out, "gls filename:dict.gls\nwriting GLS0 terms written to file!\n"))
        << c.what << ": " << result.out;
    EXPECT_EQ(earlier, read_file(path("dict.gls"))) << c.what;
    EXPECT_EQ(kept + c.errors, result.err) << c.what;
    EXPECT_EQ(2, result.exit_status) << c.what;
    EXPECT_EQ(strings({"dict.gls", "dict.qdx"}), list_dir(dir())) << c.what;
    EXPECT_EQ(strings{}, temporary_payload_files()) << c.what;
  }
  // Without an earlier source the header-only source is written, as ever.
  std::filesystem::remove(path("dict.gls"));
  run_result fresh = convert("dict.qdx", glossary_of(record(2, "other")));
  EXPECT_EQ(default_header(), read_file(path("dict.gls")));
  EXPECT_EQ("dareve: warning: dict.qdx: no term written\n", fresh.err);
  EXPECT_EQ(2, fresh.exit_status);
}

// A payload cut `cut` bytes before its end.
std::string cut_payload(const std::string& records, std::size_t cut) {
  std::string payload = gzip(records);
  payload.resize(payload.size() - cut);
  return container(payload);
}

// Bytes that look like a Windows program: no gzip signature where a
// container's payload would be.
std::string program_file() {
  std::string bytes = "MZ\x90\x00\x03\x00\x00\x00";
  unsigned state = 7;
  while (bytes.size() < 4096) {
    state = state * 1103515245u + 12345u;
    bytes += static_cast<char>(state >> 16);
  }
  return bytes;
}

TEST_F(DroppedTest, ADamagedResultNeverReplacesAnEarlierSource) {
  const std::string earlier = "### a good glossary source, edited by hand\r\n";
  const std::string terms = term("cat", "a small feline") + term("dog", "a loyal friend");
  const std::string cut_warning =
      "dareve: warning: dict.qdx: payload cut short, terms may be missing\n";
  const std::string stored_warning =
      "dareve: warning: dict.qdx: payload not compressed, may not be a compiled glossary\n";
  const std::string kept =
      "dareve: warning: dict.qdx: the earlier dict.gls is kept; --force replaces it\n";
  struct {
    const char* what;
    std::string glossary;
    std::string warning;  // the damage
    std::string blocks;   // what the fresh source holds after the header
  } cases[] = {
      {"a payload cut inside its compressed data", cut_payload(terms, 12), cut_warning,
       term_block("cat", "a small feline") + term_block("dog", "a loyal fr")},
      {"a payload cut inside its trailer", cut_payload(terms, 4), cut_warning,
       term_block("cat", "a small feline") + term_block("dog", "a loyal friend")},
      {"a payload stored without compression", container(terms), stored_warning,
       term_block("cat", "a small feline") + term_block("dog", "a loyal friend")},
      {"a program file", program_file(), stored_warning, ""},
  };
  for (const auto& c : cases) {
    for (bool force : {false, true}) {
      for (bool through_link : {false, true}) {
        if (through_link && testing_windows_program())
          continue;  // wine makes no symbolic links a Windows program sees
        std::string what = std::string(c.what) + (force ? ", --force" : "") +
                           (through_link ? ", through a link" : "");
        std::filesystem::remove_all(dir());
        std::filesystem::create_directories(path("real"));
        const std::string target = through_link ? "real/target.gls" : "dict.gls";
        write_file(path(target), earlier);
        if (through_link) {
          ASSERT_EQ(0, symlink("real/target.gls", path("dict.gls").c_str()));
        }
        strings args = {"-a", "A", "-t", "T", "-d", "D", "dict.qdx"};
        if (force)
          args.insert(args.begin(), "--force");
        write_file(path("dict.qdx"), c.glossary);
        run_result result = run(args, "");
        EXPECT_EQ(2, result.exit_status) << what;
        EXPECT_EQ(0u, result.out.rfind("zlib header@0x", 0)) << what << ": " << result.out;
        EXPECT_EQ(0u, result.err.rfind(c.warning, 0)) << what << ": " << result.err;
        if (c.blocks.empty()) {
          // What a program file gives is its own affair: kept or replaced
          // as a whole, with a word on it.
          EXPECT_NE(std::string::npos, result.err.find(force ? "dict.qdx: " : "is kept")) << what;
          EXPECT_EQ(!force, earlier == read_file(path(target))) << what;
        } else if (force) {
          EXPECT_EQ(c.warning, result.err) << what;
          EXPECT_EQ(expected_header("T", "A", "D") + c.blocks, read_file(path(target))) << what;
        } else {
          EXPECT_EQ(c.warning + kept, result.err) << what;
          EXPECT_EQ(earlier, read_file(path(target))) << what;
        }
        // Nothing else: no fresh file left beside the earlier one.
        EXPECT_EQ(strings({"dict.gls", "dict.qdx", "real"}), list_dir(dir())) << what;
        EXPECT_EQ(through_link ? strings({"target.gls"}) : strings{}, list_dir(path("real")))
            << what;
        EXPECT_EQ(strings{}, temporary_payload_files()) << what;
      }
    }
  }
}

TEST_F(DroppedTest, ForceWritesAResultWithoutATermAsOnceItDid) {
  write_file(path("dict.gls"), "earlier\r\n");
  write_file(path("dict.qdx"), glossary_of(record(2, "other")));
  run_result result = run({"-f", "-q", "-a", "A", "-t", "T", "-d", "D", "dict.qdx"}, "");
  EXPECT_EQ("dareve: warning: dict.qdx: no term written\n", result.err);
  EXPECT_EQ(2, result.exit_status);
  EXPECT_EQ(expected_header("T", "A", "D"), read_file(path("dict.gls")));
  // A cut payload without a term: the no-term line alone tells of the keep.
  write_file(path("dict.gls"), "earlier\r\n");
  write_file(path("dict.qdx"), cut_payload(record(2, "other"), 4));
  result = run({"-q", "-a", "A", "-t", "T", "-d", "D", "dict.qdx"}, "");
  EXPECT_EQ("dareve: warning: dict.qdx: payload cut short, terms may be missing\n"
            "dareve: warning: dict.qdx: no term written; the earlier dict.gls is kept\n",
            result.err);
  EXPECT_EQ("earlier\r\n", read_file(path("dict.gls")));
}

TEST_F(DroppedTest, AKeptSourceIsNoSourceOfTheBatch) {
  // d.qdx gives no term and keeps d.gls; d.bak may then write it.
  write_file(path("d.gls"), "earlier\r\n");
  write_file(path("d.qdx"), glossary_of(record(2, "other")));
  write_file(path("d.bak"), glossary_of(term("chat", "cat")));
  run_result result = run({"-q", "-a", "A", "-t", "T", "-d", "D", "d.qdx", "d.bak"}, "");
  EXPECT_EQ("dareve: warning: d.qdx: no term written; the earlier d.gls is kept\n",
            result.err);
  EXPECT_EQ(2, result.exit_status);
  EXPECT_EQ(expected_header("T", "A", "D") + term_block("chat", "cat"), read_file(path("d.gls")));
  // So with a damaged one: cut.qdx keeps cut.gls, cut.bak writes it.
  write_file(path("cut.gls"), "earlier\r\n");
  write_file(path("cut.qdx"), cut_payload(term("cat", "a small feline"), 4));
  write_file(path("cut.bak"), glossary_of(term("chat", "cat")));
  result = run({"-q", "-a", "A", "-t", "T", "-d", "D", "cut.qdx", "cut.bak"}, "");
  EXPECT_EQ("dareve: warning: cut.qdx: payload cut short, terms may be missing\n"
            "dareve: warning: cut.qdx: the earlier cut.gls is kept; --force replaces it\n",
            result.err);
  EXPECT_EQ(2, result.exit_status);
  EXPECT_EQ(expected_header("T", "A", "D") + term_block("chat", "cat"),
            read_file(path("cut.gls")));
}

TEST_F(DroppedTest, AnEarlierSourceBehindALinkIsKept) {
  if (testing_windows_program())
    GTEST_SKIP() << "wine makes no symbolic links a Windows program sees";
  std::filesystem::create_directory(path("real"));
  write_file(path("real/target.gls"), "the real source\r\n");
  ASSERT_EQ(0, symlink("real/target.gls", path("dict.gls").c_str()));
  run_result result = convert("dict.qdx", glossary_of(record(2, "other")));
  EXPECT_EQ("dareve: warning: dict.qdx: no term written; the earlier dict.gls is kept\n",
            result.err);
  EXPECT_EQ("the real source\r\n", read_file(path("real/target.gls")));
  struct stat info;
  ASSERT_EQ(0, lstat(path("dict.gls").c_str(), &info));
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_EQ(strings({"target.gls"}), list_dir(path("real")));
}

}  // namespace
