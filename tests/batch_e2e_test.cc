// Several glossaries in one run: each converted in turn as a run of its
// own would convert it, the worst status for the run, no glossary source
// written twice (interrupts: interrupt_e2e_test.cc).
#include <algorithm>
#include <filesystem>

#include "e2e_support.h"

namespace {

using fixture::container;
using fixture::gzip;
using fixture::gzip_options;
using fixture::term;

// A glossary of one term whose headword and definition tell it apart.
std::string glossary(const std::string& word) {
  return container(gzip(term(word, "the " + word)));
}

std::string source(const std::string& word, const std::string& title = "A Title",
                   const std::string& author = "Ann Author",
                   const std::string& description = "About it") {
  return expected_header(title, author, description) + term_block(word, "the " + word);
}

// The console of one glossary's successful conversion, after its prompts.
std::string progress(const std::string& output, long count = 1) {
  return success_console(0x40, output, 0, count).substr(std::string(prompts).size());
}

using BatchTest = ConversionTest;

TEST_F(BatchTest, EachGlossaryAsARunOfItsOwn) {
  for (const char* word : {"ant", "bee", "cat"})
    write_file(path(std::string(word) + ".qdx"), glossary(word));
  run_result result = run({"ant.qdx", "bee.qdx"}, "A1\nT1\nD1\nA2\nT2\nD2\n");
  EXPECT_EQ(std::string(prompts) + progress("ant.gls") + prompts + progress("bee.gls"),
            result.out);
  EXPECT_EQ("", result.err);
  EXPECT_EQ(0, result.exit_status);
  EXPECT_EQ(source("ant", "T1", "A1", "D1"), read_file(path("ant.gls")));
  EXPECT_EQ(source("bee", "T2", "A2", "D2"), read_file(path("bee.gls")));

  // Answers as options serve every glossary; the rest is asked of each.
  result = run({"-a", "Me", "-d", "", "ant.qdx", "bee.qdx", "cat.qdx"}, "X\nY\nZ\n");
  std::string asked = "gls Title:";
  EXPECT_EQ(asked + progress("ant.gls") + asked + progress("bee.gls") + asked + progress("cat.gls"),
            result.out);
  EXPECT_EQ(0, result.exit_status);
  EXPECT_EQ(source("ant", "X", "Me", ""), read_file(path("ant.gls")));
  EXPECT_EQ(source("bee", "Y", "Me", ""), read_file(path("bee.gls")));
  EXPECT_EQ(source("cat", "Z", "Me", ""), read_file(path("cat.gls")));
  EXPECT_EQ(strings({"ant.gls", "ant.qdx", "bee.gls", "bee.qdx", "cat.gls", "cat.qdx"}),
            list_dir(dir()));
}

TEST_F(BatchTest, TheWorstStatusIsTheRuns) {
  gzip_options stored;
  stored.level = 0;
  std::string member = gzip(term("bee", "the bee") + term("bird", "the bird"), stored);
  write_file(path("ant.qdx"), glossary("ant"));
  write_file(path("cut.qdx"), container(member.substr(0, member.size() - 4)));
  write_file(path("cat.qdx"), glossary("cat"));
  // A missing input in the middle: the others are written.
  run_result result = run({"-q", "-a", "A", "-t", "T", "-d", "D", "ant.qdx", "missing.qdx",
                           "cat.qdx"});
  EXPECT_EQ("error uncompressing QDX.\n", result.out);
  expect_cause_line(result.err, "missing.qdx", "No such file or directory");
  EXPECT_EQ(1, result.exit_status);
  EXPECT_EQ(source("ant", "T", "A", "D"), read_file(path("ant.gls")));
  EXPECT_EQ(source("cat", "T", "A", "D"), read_file(path("cat.gls")));
  // A cut payload in the middle: a warning, status 2.
  result = run({"-q", "ant.qdx", "cut.qdx", "cat.qdx"}, std::string(default_answers) +
                                                            default_answers + default_answers);
  EXPECT_EQ(std::string(prompts) + prompts + prompts, result.out);
  EXPECT_EQ("dareve: warning: cut.qdx: payload cut short, terms may be missing\n", result.err);
  EXPECT_EQ(2, result.exit_status);
  EXPECT_EQ(default_header() + term_block("bee", "the bee") + term_block("bird", "the bird"),
            read_file(path("cut.gls")));
  // A failure outweighs a warning, whatever their order.
  result = run({"-q", "-a", "A", "-t", "T", "-d", "D", "missing.qdx", "cut.qdx"});
  EXPECT_EQ(1, result.exit_status);
  EXPECT_EQ(strings({"ant.gls", "ant.qdx", "cat.gls", "cat.qdx", "cut.gls", "cut.qdx"}),
            list_dir(dir()));
}

TEST_F(BatchTest, NoGlossarySourceIsWrittenTwice) {
  std::filesystem::create_directory(path("sub"));
  write_file(path("d.qdx"), glossary("ant"));
  write_file(path("d.bak"), glossary("bee"));
  write_file(path("sub/d.qdx"), glossary("cat"));
  const strings all = {"d.bak", "d.gls", "d.qdx", "sub"};
  struct {
    strings names;
    std::string refused;  // the glossary source refused
  } cases[] = {
      {{"d.qdx", "d.bak"}, "d.gls"},
      {{"d.qdx", "d.qdx"}, "d.gls"},
      {{"d.qdx", "./d.bak"}, "./d.gls"},
      {{"d.qdx", "sub/../d.bak"}, "sub/../d.gls"},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(path("d.gls"));
    strings args = {"-q", "-a", "A", "-t", "T", "-d", "D"};
    args.insert(args.end(), c.names.begin(), c.names.end());
    run_result result = run(args);
    EXPECT_EQ("invalid filename\n", result.out) << c.names[1];
    expect_cause_line(result.err, c.refused, "written earlier in this run", true);
    EXPECT_EQ(1, result.exit_status) << c.names[1];
    EXPECT_EQ(source("ant", "T", "A", "D"), read_file(path("d.gls"))) << c.names[1];
    EXPECT_EQ(all, list_dir(dir())) << c.names[1];
  }
  // Another folder's d.gls is another file.
  std::filesystem::remove(path("d.gls"));
  run_result result = run({"-q", "-a", "A", "-t", "T", "-d", "D", "sub/d.qdx", "d.qdx"});
  EXPECT_EQ(0, result.exit_status) << result.err;
  EXPECT_EQ(source("cat", "T", "A", "D"), read_file(path("sub/d.gls")));
  EXPECT_EQ(source("ant", "T", "A", "D"), read_file(path("d.gls")));
  // A glossary that failed wrote nothing: a later one of the same stem
  // replaces the earlier d.gls.
  write_file(path("d.gls"), "earlier\r\n");
  write_file(path("d.qdx"), "QDX");
  result = run({"-q", "-a", "A", "-t", "T", "-d", "D", "d.qdx", "d.bak"});
  EXPECT_EQ(1, result.exit_status);
  expect_cause_line(result.err, "d.qdx", "too short to be a compiled glossary", true);
  EXPECT_EQ(source("bee", "T", "A", "D"), read_file(path("d.gls")));
}

TEST_F(BatchTest, MoreGlossariesThanTheRunHoldsFilesAtOnce) {
  // Each conversion gives back the places of the files it made: the
  // twelfth converts as the first did.
  strings args = {"-q", "-a", "A", "-t", "T", "-d", "D"};
  strings expected;
  for (int i = 0; i < 12; ++i) {
    const std::string word = "w" + std::to_string(i);
    write_file(path(word + ".qdx"), glossary(word));
    args.push_back(word + ".qdx");
    expected.push_back(word + ".gls");
    expected.push_back(word + ".qdx");
  }
  run_result result = run(args, "");
  EXPECT_EQ("", result.err);
  EXPECT_EQ(0, result.exit_status);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(expected, list_dir(dir()));
  EXPECT_EQ(source("w11", "T", "A", "D"), read_file(path("w11.gls")));
}

TEST_F(BatchTest, OutputDirTakesEverySourceUnderItsStem) {
  std::filesystem::create_directories(path("in"));
  std::filesystem::create_directories(path("sub"));
  write_file(path("a.qdx"), glossary("ant"));
  write_file(path("in/b.v2.qdx"), glossary("bee"));
  write_file(path("noext"), glossary("cat"));
  write_file(path("sub/a.qdx"), glossary("dog"));
  // The program's own separator joins the folder and the name.
  const std::string sep = testing_windows_program() ? "\\" : "/";
  const strings args = {"-a", "A", "-t", "T", "-d", "D"};
  auto with = [&args](const strings& more) {
    strings all = args;
    all.insert(all.end(), more.begin(), more.end());
    return all;
  };
  const strings inputs = {"a.qdx", "in", "noext", "sub"};
  for (const char* form : {"out", "--output-dir=out/"}) {
    strings given = form[0] == '-' ? strings{form} : strings{"--output-dir", form};
    given.insert(given.end(), {"a.qdx", "in/b.v2.qdx", "noext"});
    // Made by the first glossary, there the second time.
    run_result result = run(with(given), "");
    const std::string folder = form[0] == '-' ? "out/" : "out" + sep;
    EXPECT_EQ(progress(folder + "a.gls") + progress(folder + "b.v2.gls") +
                  progress(folder + "noext.gls"),
              result.out)
        << form;
    EXPECT_EQ("", result.err) << form;
    EXPECT_EQ(0, result.exit_status) << form;
    EXPECT_EQ(source("ant", "T", "A", "D"), read_file(path("out/a.gls"))) << form;
    EXPECT_EQ(source("bee", "T", "A", "D"), read_file(path("out/b.v2.gls"))) << form;
    EXPECT_EQ(source("cat", "T", "A", "D"), read_file(path("out/noext.gls"))) << form;
    // Nothing beside the inputs.
    EXPECT_EQ(strings({"a.qdx", "in", "noext", "out", "sub"}), list_dir(dir())) << form;
    EXPECT_EQ(strings({"b.v2.qdx"}), list_dir(path("in"))) << form;
    EXPECT_EQ(strings({"a.gls", "b.v2.gls", "noext.gls"}), list_dir(path("out"))) << form;
  }
  // Two inputs of one stem: the second would write the first's source.
  run_result twice = run(with({"-q", "--output-dir", "out", "sub/a.qdx", "a.qdx"}), "");
  EXPECT_EQ("invalid filename\n", twice.out);
  expect_cause_line(twice.err, "out" + sep + "a.gls", "written earlier in this run", true);
  EXPECT_EQ(1, twice.exit_status);
  EXPECT_EQ(source("dog", "T", "A", "D"), read_file(path("out/a.gls")));
  // A folder that cannot be made fails that glossary, after its
  // questions; the run goes on.
  write_file(path("file"), "not a folder");
  for (const char* folder : {"missing/out", "file"}) {
    run_result failed = run({"--output-dir", folder, "a.qdx"});
    EXPECT_EQ(std::string(prompts) + "zlib header@0x40\ngls filename:" + folder + sep +
                  "a.gls\nerror writing GLS.\n",
              failed.out)
        << folder;
    expect_cause_line(failed.err, std::string("a.qdx: ") + folder,
                      folder[0] == 'm' ? "No such file or directory" : "Not a directory");
    EXPECT_EQ(1, failed.exit_status) << folder;
  }
  EXPECT_EQ(strings({"a.qdx", "file", "in", "noext", "out", "sub"}), list_dir(dir()));
  EXPECT_EQ(strings{}, temporary_payload_files());
}

TEST_F(BatchTest, ADroppedBatchPausesOnceAtTheEnd) {
  if (!testing_windows_program())
    GTEST_SKIP() << "a console window made for the run is a Windows matter";
  write_file(path("ant.qdx"), glossary("ant"));
  write_file(path("bee.qdx"), glossary("bee"));
  // Under wine a terminal becomes the console window, which serves this
  // run alone, as a window opened for files dropped on the program does.
  run_options options;
  options.console = true;
  running_program program = start({"ant.qdx", "bee.qdx"}, "", options);
  // The answers are typed once the window shows its first question (wine
  // drops what is typed before its console is up), then both glossaries
  // are converted.
  bool asked = wait_for_first_question(program);
  send_input(program, "A1\rT1\rD1\rA2\rT2\rD2\r");
  bool both_written = wait_for_files(program, {path("ant.gls"), path("bee.gls")});
  // Both are written, and the window waits for Enter.
  bool waits = both_written && !wait_for_end(program, 2.0);
  send_input(program, "\r");
  bool ended = wait_for_end(program, 30.0);
  if (!ended)
    kill(program.pid, SIGKILL);
  run_result result = finish(program);
  ASSERT_TRUE(asked) << result.out;
  ASSERT_TRUE(both_written);
  EXPECT_TRUE(waits) << "no pause before the window closes";
  EXPECT_TRUE(ended) << "still waiting after Enter";
  EXPECT_EQ(0, result.exit_status);
  EXPECT_EQ(source("ant", "T1", "A1", "D1"), read_file(path("ant.gls")));
  EXPECT_EQ(source("bee", "T2", "A2", "D2"), read_file(path("bee.gls")));
}

TEST_F(BatchTest, WildcardsAreExpandedAsAShellWould) {
  if (!testing_windows_program())
    GTEST_SKIP() << "a POSIX shell expands wildcards before the program starts";
  // In byte order B, C, a, aB; a shell lists them a, aB, B, C.
  for (const char* name : {"B.qdx", "a.qdx", "C.QDX", "aB.qdx"})
    write_file(path(name), glossary(std::string(name).substr(0, std::string(name).find('.'))));
  write_file(path("d.txt"), "not a glossary");
  std::filesystem::create_directory(path("folder.qdx"));
  struct {
    strings patterns;
    strings written;  // in the order converted
    std::string errors;
  } cases[] = {
      // Sorted by name, letter case ignored; folders left out.
      {{"*.qdx"}, {"a.gls", "aB.gls", "B.gls", "C.gls"}, ""},
      {{"?.qdx"}, {"a.gls", "B.gls", "C.gls"}, ""},
      {{"A*.QDX", "b.qdx"}, {"a.gls", "aB.gls", "b.gls"}, ""},
      {{"z*.qdx", "?b.qdx"}, {"aB.gls"}, "dareve: z*.qdx: no file matches\n"},
  };
  for (const auto& c : cases) {
    for (const char* name : {"a.gls", "aB.gls", "B.gls", "b.gls", "C.gls"})
      std::filesystem::remove(path(name));
    // An option's value is never expanded: the title stays "?".
    strings args = {"-a", "A", "-t", "?", "-d", "D"};
    args.insert(args.end(), c.patterns.begin(), c.patterns.end());
    run_result result = run(args, "");
    std::string shown;
    for (std::size_t at = result.out.find("gls filename:"); at != std::string::npos;
         at = result.out.find("gls filename:", at + 1))
      shown += result.out.substr(at + 13, result.out.find('\n', at) - at - 13) + " ";
    std::string expected;
    for (const std::string& name : c.written)
      expected += name + " ";
    EXPECT_EQ(expected, shown) << c.patterns[0];
    EXPECT_EQ(c.errors, result.err) << c.patterns[0];
    EXPECT_EQ(c.errors.empty() ? 0 : 1, result.exit_status) << c.patterns[0];
    EXPECT_EQ(0u, read_file(path(c.written[0])).rfind(expected_header("?", "A", "D"), 0))
        << c.patterns[0];
  }
}

}  // namespace
