// The command line, the dialogue and the naming rules, end to end.
#include <sys/stat.h>
#include <unistd.h>

#include "e2e_support.h"

namespace {

using fixture::container;
using fixture::gzip;
using fixture::term;

// Each of the three argument lists ends up without a glossary: none at all, an option alone, and
// "--", which only ends the options. The usage line belongs on standard output and the pointer to
// --help on standard error, so a script reading one stream sees just its own part.
TEST_F(ConversionTest, UsageWhenNoGlossaryIsNamed) {
  for (const strings& args : {strings{}, strings{"-q"}, strings{"--"}}) {
    run_result result = run(args);
    // The first version's usage line, kept for scripts, and where to go
    // from there.
    EXPECT_EQ("usage: dareve.exe filename.qdx\n", result.out);
    EXPECT_EQ("Try 'dareve --help' for more information.\n", result.err);
    EXPECT_EQ(1, result.exit_status);
  }
}

TEST_F(ConversionTest, ConvertsAndReportsEachStep) {
  run_result result = convert("dict.qdx", one_term_glossary());
  EXPECT_EQ(success_console(0x40, "dict.gls", 0, 1), result.out);
  EXPECT_EQ("", result.err);
  EXPECT_EQ(0, result.exit_status);
  EXPECT_EQ(default_header() + term_block("cat", "a small feline"), read_file(path("dict.gls")));
  // The exact listing shows that no .dat work file stays beside the glossary, and the comparison
  // of dict.qdx below that the input is only read.
  EXPECT_EQ(strings({"dict.gls", "dict.qdx"}), list_dir(dir()));
  EXPECT_EQ(strings{}, temporary_payload_files());
  EXPECT_EQ(one_term_glossary(), read_file(path("dict.qdx")));
}

// Input lines come in the order the program asks: author, title, description. The struct lists
// title first, so "A1\nT1\nD1\n" expects title "T1" and author "A1". A CR before the line feed is
// no part of the answer, and input that ends early leaves the remaining answers empty. The last
// case gives the limits: 40 bytes of author and 31 of title are both cut to 30, 200 of description
// to 126.
TEST_F(ConversionTest, AnswersGoIntoTheHeaderAsTyped) {
  struct {
    std::string input;
    std::string title, author, description;
  } cases[] = {
      {"A1\nT1\nD1\n", "T1", "A1", "D1"},
      {"A1\r\nT1\r\nD1\r\n", "T1", "A1", "D1"},
      {"", "", "", ""},
      {"*Me*\nCaf\xE9 ~ list\n100% $5\n", "Caf\xE9 ~ list", "*Me*", "100% $5"},
      // Overlong answers are cut; the rest of their line never becomes
      // the next answer.
      {std::string(40, 'a') + "\n" + std::string(31, 't') + "\n" + std::string(200, 'd'),
       std::string(30, 't'), std::string(30, 'a'), std::string(126, 'd')},
  };
  for (const auto& c : cases) {
    run_result result = convert("dict.qdx", one_term_glossary(), c.input);
    EXPECT_EQ(0, result.exit_status) << c.input;
    EXPECT_EQ(expected_header(c.title, c.author, c.description) +
                  term_block("cat", "a small feline"),
              read_file(path("dict.gls")))
        << c.input;
  }
}

TEST_F(ConversionTest, ClosedStandardInputGivesEmptyAnswers) {
  write_file(path("dict.qdx"), one_term_glossary());
  // A closed descriptor is not the same as empty input: on POSIX the next file opened may take the
  // free number 0. Empty header fields together with an intact term show that no answer was read
  // from such a file.
  run_options options;
  options.close_stdin = true;
  run_result result = run({"dict.qdx"}, "", options);
  EXPECT_EQ(0, result.exit_status);
  EXPECT_EQ(expected_header("", "", "") + term_block("cat", "a small feline"),
            read_file(path("dict.gls")));
}

// Only the final suffix is replaced, and only within the last path component. For
// "data.old/dict.v1.qdx" a cut at the first dot would give "data.gls", while the right stem is
// "data.old/dict.v1". The output name keeps the argument's spelling, a leading "./" included.
TEST_F(ConversionTest, StemEndsAtTheLastDotOfTheLastComponent) {
  ASSERT_EQ(0, mkdir(path("data.old").c_str(), 0755));
  struct {
    const char* argument;
    const char* output;
  } cases[] = {
      {"data.old/dict.v1.qdx", "data.old/dict.v1.gls"},
      {"./data.old/dict.v1.qdx", "./data.old/dict.v1.gls"},
      {"dict-1.2.qdx", "dict-1.2.gls"},
      {"freedict-eng-fra-0.1.3.qdx", "freedict-eng-fra-0.1.3.gls"},
      {".ru.qdx", ".ru.gls"},
      {"a.gls.qdx", "a.gls.gls"},
      {"data.old/noext.qdx", "data.old/noext.gls"},
  };
  // The first two cases name the same file, so the second run replaces the first one's output.
  for (const auto& c : cases) {
    write_file(path(c.argument), one_term_glossary());
    run_result result = run({c.argument});
    EXPECT_EQ(success_console(0x40, c.output, 0, 1), result.out) << c.argument;
    EXPECT_EQ(default_header() + one_term_block(), read_file(path(c.output))) << c.argument;
  }
  // Exact listings of both folders catch a misnamed output or a forgotten work file that the
  // checks in the loop would miss.
  EXPECT_EQ(strings({".ru.gls", ".ru.qdx", "a.gls.gls", "a.gls.qdx", "data.old", "dict-1.2.gls",
                     "dict-1.2.qdx", "freedict-eng-fra-0.1.3.gls",
                     "freedict-eng-fra-0.1.3.qdx"}),
            list_dir(dir()));
  EXPECT_EQ(strings({"dict.v1.gls", "dict.v1.qdx", "noext.gls", "noext.qdx"}),
            list_dir(path("data.old")));
}

// The only dot is the first character, so the stem is empty and the output name is the bare
// suffix.
TEST_F(ConversionTest, DotFileNamesItsOutputDotGls) {
  run_result result = convert(".qdx", one_term_glossary());
  EXPECT_EQ(success_console(0x40, ".gls", 0, 1), result.out);
  EXPECT_EQ(strings({".gls", ".qdx"}), list_dir(dir()));
}

// With dict.dat and dict.1.dat both taken, the run has to find another work name, leave the two
// files' contents alone and still remove its own file at the end.
TEST_F(ConversionTest, ExistingWorkFilesAreKept) {
  write_file(path("dict.dat"), "mine");
  write_file(path("dict.1.dat"), "mine too");
  run_result result = convert("dict.qdx", one_term_glossary());
  EXPECT_EQ(success_console(0x40, "dict.gls", 0, 1), result.out);
  EXPECT_EQ(0, result.exit_status);
  EXPECT_EQ("mine", read_file(path("dict.dat")));
  EXPECT_EQ("mine too", read_file(path("dict.1.dat")));
  EXPECT_EQ(strings({"dict.1.dat", "dict.dat", "dict.gls", "dict.qdx"}), list_dir(dir()));
}

TEST_F(ConversionTest, WhenEveryWorkNameIsTakenTheRunSaysSo) {
  write_file(path("dict.dat"), "mine");
  // Together with dict.dat this occupies 10000 names, the plain one and the numbers 1 to 9999.
  for (unsigned number = 1; number <= 9999; ++number)
    write_file(path("dict." + std::to_string(number) + ".dat"), "");
  run_result result = convert("dict.qdx", one_term_glossary());
  // The header line comes before the error: the payload has already been found when the search for
  // a work name fails.
  EXPECT_EQ(std::string(prompts) + "zlib header@0x40\nerror uncompressing QDX.\n", result.out);
  expect_cause_line(result.err, "dict.qdx", "no free name for a new file", true);
  EXPECT_EQ(1, result.exit_status);
  EXPECT_EQ("mine", read_file(path("dict.dat")));
  EXPECT_FALSE(file_exists(path("dict.gls")));
  // 10000 occupied names and dict.qdx itself: the failed run neither adds nor removes a file.
  EXPECT_EQ(10001u, list_dir(dir()).size());
  EXPECT_EQ(strings{}, temporary_payload_files());
}

TEST_F(ConversionTest, EarlierOutputIsReplaced) {
  // Any 'x' left behind the new text would fail the comparison of the whole file below.
  write_file(path("dict.gls"), std::string(5000, 'x'));
  run_result result = convert("dict.qdx", one_term_glossary());
  EXPECT_EQ(0, result.exit_status);
  EXPECT_EQ(default_header() + term_block("cat", "a small feline"), read_file(path("dict.gls")));
}

}  // namespace

namespace {

TEST_F(ConversionTest, BundledSampleConverts) {
  std::string sample = read_file(std::string(DAREVE_SAMPLE_DIR) + "/sample.qdx");
  run_result result = convert("sample.qdx", sample, "Me\nSample\nThe bundled sample\n");
  EXPECT_EQ(success_console(0x40, "sample.gls", 3, 315), result.out);
  EXPECT_EQ(0, result.exit_status);
  std::string output = read_file(path("sample.gls"));
  // A position of 0 means the output begins with this header and first term.
  EXPECT_EQ(0u, output.find(expected_header("Sample", "Me", "The bundled sample") +
                            term_block("abacus", "a frame of beads on rods used for counting by hand")));
  for (const std::string& block :
       {term_block("caf", "a small restaurant; the "), term_block("Dollar", "a headword is cut "
                                                                 "at its first $ after the first letter"),
        term_block("emphasis", "a word set "), term_block("two lines", "the first line")})
    EXPECT_NE(std::string::npos, output.find(block)) << block;
  // The word may not appear anywhere in the output, not even as part of a cut text.
  EXPECT_EQ(std::string::npos, output.find("summer"));
  EXPECT_EQ(sample, read_file(path("sample.qdx")));
}

}  // namespace

namespace {

using fixture::container;
using fixture::gzip;
using fixture::term;

TEST_F(ConversionTest, PathsLongerThanAFewHundredBytesWork) {
  std::string folder = std::string(200, 'f') + "/" + std::string(200, 'g');
  // mkdir makes one level at a time, so the outer folder, the first 200 bytes of the path, has to
  // come first. The glossary's relative path is then 200 + 1 + 200 + 9 = 410 bytes long, though no
  // single component exceeds 200.
  ASSERT_EQ(0, mkdir(path(folder.substr(0, 200)).c_str(), 0755));
  ASSERT_EQ(0, mkdir(path(folder).c_str(), 0755));
  write_file(path(folder + "/dict.qdx"), container(gzip(term("cat", "a small feline"))));
  run_result result = run({folder + "/dict.qdx"});
  EXPECT_EQ(success_console(0x40, folder + "/dict.gls", 0, 1), result.out);
  EXPECT_EQ(strings({"dict.gls", "dict.qdx"}), list_dir(path(folder)));
}

}  // namespace

namespace {

// Splits `text` into its lines.
strings lines_of(const std::string& text) {
  // A final line feed adds no empty line: "a\nb" and "a\nb\n" both give two lines, while "a\n\nb"
  // gives three, the middle one empty. Empty text gives none.
  strings lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    // The last line may lack its line feed; moving the end to the text's size takes what remains
    // and stops the loop.
    if (end == std::string::npos)
      end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

TEST_F(ConversionTest, HelpAndVersionAnswerAtOnce) {
  strings words = {"--help", "-h", "--version", "-V"};
  if (testing_windows_program())
    words.push_back("/?");
  for (const std::string& word : words) {
    // Standard input stays open: a question would wait until the timeout.
    run_options options;
    options.hold_stdin_open = true;
    run_result result = run({word}, "", options);
    EXPECT_EQ(0, result.exit_status) << word;
    EXPECT_EQ("", result.err) << word;
    EXPECT_EQ(strings{}, list_dir(dir())) << word;
    bool version = word == "--version" || word == "-V";
    // The version is compared whole, so the checks on the help's layout and contents are skipped
    // for it.
    if (version) {
      EXPECT_EQ("dareve " DAREVE_VERSION "\n", result.out);
      continue;
    }
    strings lines = lines_of(result.out);
    // The help has to fit 40 lines of 80 bytes each.
    EXPECT_LE(lines.size(), 40u) << result.out;
    for (const std::string& line : lines)
      EXPECT_LE(line.size(), 80u) << line;
    ASSERT_FALSE(lines.empty());
    // rfind with position 0 tries the start of the line only, so this tests a prefix.
    EXPECT_EQ(0u, lines[0].rfind("usage: dareve", 0)) << lines[0];
    for (const char* mention :
         {"gls Author:", "gls Title:", "gls Description:", ".gls", "Exit status", "--version",
          "--author", "--title", "--description", "--source-language", "--target-language",
          "--output", "--quiet"})
      EXPECT_NE(std::string::npos, result.out.find(mention)) << mention;
    // Where the rest is told: the manual page, or on Windows README.txt.
    const char* reference = testing_windows_program() ? "README.txt" : "dareve(1)";
    EXPECT_NE(std::string::npos, result.out.find(reference)) << result.out;
  }
}

TEST_F(ConversionTest, NamesThatLookLikeOptionsAreNames) {
  // Only the whole word "--help" is the option; with a suffix it is an ordinary file name and
  // needs no "--" before it.
  run_result result = convert("--help.qdx", container(gzip(term("cat", "a small feline"))));
  EXPECT_EQ(success_console(0x40, "--help.gls", 0, 1), result.out);
  EXPECT_EQ(0, result.exit_status);
  EXPECT_TRUE(file_exists(path("--help.gls")));
  // After "--" a word like an option is a name, refused for want of a '.'
  // (words like options elsewhere: OptionsTest.CommandLineMistakes...).
  run_result after_dashes = run({"--", "--help"});
  // The prompts appear even here, so the questions are put before the name is refused.
  EXPECT_EQ(std::string(prompts) + "invalid filename\n", after_dashes.out);
  EXPECT_EQ("dareve: --help: no '.' in the name\n", after_dashes.err);
  EXPECT_EQ(1, after_dashes.exit_status);
}

TEST_F(ConversionTest, RunReadsNoMoreThanItsThreeAnswers) {
  // Standard input stays open after the answers: a fourth read would
  // wait until the test's timeout.
  write_file(path("dict.qdx"), container(gzip(term("cat", "a small feline"))));
  run_options options;
  options.hold_stdin_open = true;
  run_result result = run({"dict.qdx"}, default_answers, options);
  EXPECT_EQ(0, result.exit_status);
  EXPECT_EQ(success_console(0x40, "dict.gls", 0, 1), result.out);
}

}  // namespace
