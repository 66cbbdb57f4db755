// Nothing lost, nothing left behind: failures and interrupts keep the
// user's files and remove every file the run began.
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "e2e_support.h"

namespace {

using fixture::container;
using fixture::gzip;
using fixture::gzip_options;
using fixture::term;

using strings = std::vector<std::string>;

const std::string earlier_source = "### an earlier glossary source, kept byte for byte\r\n";

// A glossary that keeps the converter busy for a while in each stage:
// about 60 MB of records.
const std::string& busy_glossary() {
  static const std::string glossary = [] {
    std::string records;
    std::string definition(180, 'd');
    for (int i = 0; i < 300000; ++i)
      records += term("word" + std::to_string(i), definition);
    gzip_options fast;
    fast.level = 1;
    return container(gzip(records, fast));
  }();
  return glossary;
}

class SafetyTest : public ConversionTest {
 protected:
  // The files the run must leave in the folder and the temporary folder.
  void expect_only(const strings& names) {
    EXPECT_EQ(names, list_dir(dir()));
    EXPECT_EQ(strings{}, temporary_payload_files());
  }
};

TEST_F(SafetyTest, FailedWriteKeepsTheEarlierSource) {
  std::string records = tiny_terms(10000);  // 50000 bytes, output 70305
  std::string input = container(gzip(records));
  write_file(path("dict.qdx"), input);
  write_file(path("dict.gls"), earlier_source);
  run_options options;
  options.file_size_limit = 60000;
  run_result result = run({"dict.qdx"}, default_answers, options);
  EXPECT_TRUE(ends_with(result.out, "error writing GLS.\n")) << result.out;
  EXPECT_EQ(1, result.exit_status);
  EXPECT_EQ(earlier_source, read_file(path("dict.gls")));
  EXPECT_EQ(records, read_file(path("dict.dat")));
  expect_only({"dict.dat", "dict.gls", "dict.qdx"});
}

TEST_F(SafetyTest, FullDiskDuringTheWriteKeepsTheEarlierSource) {
  // A small filesystem that holds the input and the work file but not the
  // new glossary source beside them.
  std::string folder = dir() + "/small";
  ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
  if (mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=100k") != 0)
    GTEST_SKIP() << "cannot mount a small tmpfs here (needs root and mount rights)";
  std::string records = tiny_terms(10000);  // 50000 bytes, output 70305
  std::string input = container(gzip(records));
  write_file(folder + "/dict.qdx", input);
  write_file(folder + "/dict.gls", earlier_source);
  run_result result = run({"small/dict.qdx"});
  std::string kept_source = read_file(folder + "/dict.gls");
  std::string kept_input = read_file(folder + "/dict.qdx");
  std::string work = read_file(folder + "/dict.dat");
  strings left = list_dir(folder);
  umount(folder.c_str());
  EXPECT_TRUE(ends_with(result.out, "error writing GLS.\n")) << result.out;
  EXPECT_EQ(1, result.exit_status);
  EXPECT_EQ(earlier_source, kept_source);
  EXPECT_EQ(input, kept_input);
  EXPECT_EQ(records, work);
  EXPECT_EQ(strings({"dict.dat", "dict.gls", "dict.qdx"}), left);
  EXPECT_EQ(strings{}, temporary_payload_files());
}

TEST_F(SafetyTest, SourceThatCannotBeOverwrittenStaysAsItIs) {
  write_file(path("dict.qdx"), container(gzip(term("cat", "a small feline"))));
  ASSERT_EQ(0, mkdir(path("folder.gls").c_str(), 0755));
  write_file(path("folder.qdx"), container(gzip(term("cat", "a small feline"))));
  write_file(path("dict.gls"), earlier_source);
  ASSERT_EQ(0, chmod(path("dict.gls").c_str(), 0444));
  for (const char* name : {"folder.qdx", "dict.qdx"}) {
    if (std::string(name) == "dict.qdx" && geteuid() == 0 && !testing_windows_program())
      continue;  // root may write any file
    run_result result = run({name});
    EXPECT_TRUE(ends_with(result.out, "error writing GLS.\n")) << name << ": " << result.out;
    EXPECT_EQ(1, result.exit_status) << name;
  }
  EXPECT_EQ(earlier_source, read_file(path("dict.gls")));
  EXPECT_TRUE(std::filesystem::is_directory(path("folder.gls")));
  EXPECT_EQ(strings{}, list_dir(path("folder.gls")));
  EXPECT_EQ(strings{}, temporary_payload_files());
}

TEST_F(SafetyTest, LinkedSourceGetsTheContentAndModeIsKept) {
  if (testing_windows_program())
    GTEST_SKIP() << "links and permission bits are POSIX matters";
  std::string input = container(gzip(term("cat", "a small feline")));
  std::string expected = default_header() + term_block("cat", "a small feline");
  write_file(path("dict.qdx"), input);
  ASSERT_EQ(0, mkdir(path("real").c_str(), 0755));
  write_file(path("real/target.gls"), earlier_source);
  ASSERT_EQ(0, chmod(path("real/target.gls").c_str(), 0640));
  ASSERT_EQ(0, symlink("real/target.gls", path("dict.gls").c_str()));
  run_result result = run({"dict.qdx"});
  EXPECT_EQ(0, result.exit_status) << result.out;
  struct stat info;
  ASSERT_EQ(0, lstat(path("dict.gls").c_str(), &info));
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_EQ(expected, read_file(path("real/target.gls")));
  ASSERT_EQ(0, stat(path("real/target.gls").c_str(), &info));
  EXPECT_EQ(0640u, info.st_mode & 07777u);
  EXPECT_EQ(strings({"target.gls"}), list_dir(path("real")));

  write_file(path("own.qdx"), input);
  write_file(path("own.gls"), earlier_source);
  ASSERT_EQ(0, chmod(path("own.gls").c_str(), 0600));
  result = run({"own.qdx"});
  EXPECT_EQ(0, result.exit_status) << result.out;
  EXPECT_EQ(expected, read_file(path("own.gls")));
  ASSERT_EQ(0, stat(path("own.gls").c_str(), &info));
  EXPECT_EQ(0600u, info.st_mode & 07777u);
  expect_only({"dict.gls", "dict.qdx", "own.gls", "own.qdx", "real"});
}

TEST_F(SafetyTest, FailedUnpackingLeavesNoTemporaryFile) {
  std::string member = gzip(term("apple", "a fruit"));
  std::string damaged = member;
  damaged[damaged.size() - 5] ^= 0x55;  // the CRC-32 in the trailer
  ASSERT_EQ(0, mkdir(path("folder.qdx").c_str(), 0755));
  write_file(path("empty.qdx"), "");
  write_file(path("damaged.qdx"), container(damaged));
  write_file(path("huge.qdx"), container(gzip(tiny_terms(20000))));
  run_options limited;
  limited.file_size_limit = 20000;  // the work file outgrows it
  struct {
    const char* name;
    run_options options;
  } cases[] = {
      {"missing.qdx", {}}, {"folder.qdx", {}}, {"empty.qdx", {}},
      {"damaged.qdx", {}}, {"huge.qdx", limited},
  };
  for (const auto& c : cases) {
    run_result result = run({c.name}, default_answers, c.options);
    EXPECT_TRUE(ends_with(result.out, "error uncompressing QDX.\n")) << c.name << result.out;
    EXPECT_EQ(1, result.exit_status) << c.name;
    EXPECT_EQ(strings{}, temporary_payload_files()) << c.name;
  }
}

TEST_F(SafetyTest, WorkFileThatCannotBeCreatedLeavesNoTemporaryFile) {
  std::string folder = dir() + "/readonly";
  ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
  if (mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here (needs root and mount rights)";
  std::string input = container(gzip(term("apple", "a fruit")));
  write_file(folder + "/dict.qdx", input);
  ASSERT_EQ(0, mount("tmpfs", folder.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=64k"));
  run_result result = run({"readonly/dict.qdx"});
  strings left = list_dir(folder);
  umount(folder.c_str());
  EXPECT_EQ(std::string(prompts) + "zlib header@0x40\nerror uncompressing QDX.\n", result.out);
  EXPECT_EQ(1, result.exit_status);
  EXPECT_EQ(strings({"dict.qdx"}), left);
  EXPECT_EQ(strings{}, temporary_payload_files());
}

TEST_F(SafetyTest, InterruptRemovesEverythingTheRunBegan) {
  struct {
    const char* stage_line;  // printed when the stage begins
    int signal_number;
  } cases[] = {
      {"zlib header@", SIGINT},
      {"writing GLS", SIGINT},
      {"writing GLS", SIGTERM},
      {"writing GLS", SIGHUP},
  };
  write_file(path("dict.qdx"), busy_glossary());
  write_file(path("dict.gls"), earlier_source);
  write_file(path("dict.dat"), "the user's own file");
  for (const auto& c : cases) {
    if (testing_windows_program() && c.signal_number != SIGINT)
      continue;  // wine turns only SIGINT into a console event
    running_program program = start_dareve(dir(), {"dict.qdx"}, default_answers);
    bool seen = wait_for_output(program, c.stage_line);
    send_signal(program, c.signal_number);
    run_result result = finish(program);
    ASSERT_TRUE(seen) << c.stage_line << ": " << result.out;
    if (testing_windows_program()) {
      // 0xC000013A, the status of a Ctrl-C exit, as wine reports it.
      EXPECT_EQ(0x3A, result.exit_status) << result.out;
    } else {
      EXPECT_EQ(c.signal_number, result.signal) << c.stage_line << ": " << result.out;
    }
    EXPECT_EQ(std::string::npos, result.out.find("error")) << result.out;
    EXPECT_EQ(earlier_source, read_file(path("dict.gls"))) << c.stage_line;
    EXPECT_EQ("the user's own file", read_file(path("dict.dat")));
    EXPECT_EQ(busy_glossary(), read_file(path("dict.qdx")));
    expect_only({"dict.dat", "dict.gls", "dict.qdx"});
  }
}

TEST_F(SafetyTest, InterruptDuringTheQuestionsCreatesNothing) {
  write_file(path("dict.qdx"), busy_glossary());
  run_options options;
  options.hold_stdin_open = true;  // the program waits for its first answer
  running_program program = start_dareve(dir(), {"dict.qdx"}, "", options);
  bool seen = wait_for_output(program, "gls Author:");
  send_signal(program, SIGINT);
  run_result result = finish(program);
  ASSERT_TRUE(seen) << result.out;
  if (!testing_windows_program()) {
    EXPECT_EQ(SIGINT, result.signal);
  }
  EXPECT_EQ("gls Author:", result.out);
  expect_only({"dict.qdx"});
}

TEST_F(SafetyTest, ConsoleReaderThatGoesAwayDoesNotStopTheConversion) {
  std::string records;
  std::string blocks;
  for (int i = 0; i < 5000; ++i) {
    records += term("term" + std::to_string(i), "meaning " + std::to_string(i));
    blocks += term_block("term" + std::to_string(i), "meaning " + std::to_string(i));
  }
  write_file(path("dict.qdx"), container(gzip(records)));
  run_options options;
  options.reader_leaves_early = true;
  run_result result = run({"dict.qdx"}, default_answers, options);
  EXPECT_EQ(std::string(prompts) + "zlib header@0x40\n", result.out);
  EXPECT_EQ(0, result.exit_status);
  EXPECT_EQ(0, result.signal);
  EXPECT_EQ(default_header() + blocks, read_file(path("dict.gls")));
  expect_only({"dict.gls", "dict.qdx"});
}

}  // namespace
