// Failing disks and hostile inputs, end to end: every failure ends with
// its message and status 1, and the input is left exactly as it was.
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "e2e_support.h"

namespace {

using fixture::container;
using fixture::gzip;
using fixture::gzip_options;
using fixture::term;

const std::string failed_unpacking = "error uncompressing QDX.\n";
const std::string failed_writing = "error writing GLS.\n";

// Bytes that do not compress.
std::string noise(std::size_t size) {
  std::string out(size, '\0');
  unsigned state = 12345;
  for (char& ch : out) {
    state = state * 1103515245u + 12345u;
    ch = static_cast<char>(state >> 16);
  }
  return out;
}

class FaultTest : public ConversionTest {
 protected:
  // Converts `input` under a file size limit and checks the failure.
  void expect_failure_under_limit(const std::string& input, long long limit,
                                  const std::string& message) {
    write_file(path("dict.qdx"), input);
    run_options options;
    options.file_size_limit = limit;
    run_result result = run({"dict.qdx"}, default_answers, options);
    EXPECT_TRUE(ends_with(result.out, message)) << result.out;
    EXPECT_EQ(1, result.exit_status);
    EXPECT_EQ(0, result.signal);
    EXPECT_EQ(input, read_file(path("dict.qdx")));
  }
};

TEST_F(FaultTest, TemporaryPayloadFileOverTheFileSizeLimit) {
  gzip_options stored;
  stored.level = 0;
  expect_failure_under_limit(container(gzip(noise(100000), stored)), 20000, failed_unpacking);
}

TEST_F(FaultTest, WorkFileOverTheFileSizeLimit) {
  // Compresses to a few hundred bytes, decompresses to 100000.
  expect_failure_under_limit(container(gzip(tiny_terms(20000))), 20000, failed_unpacking);
  EXPECT_EQ(strings({"dict.qdx"}), list_dir(dir()));
}

TEST_F(FaultTest, OutputOverTheFileSizeLimitRemovesTheWorkFile) {
  std::string records = tiny_terms(10000);  // 50000 bytes, output 70305
  expect_failure_under_limit(container(gzip(records)), 60000, failed_writing);
  EXPECT_EQ(strings({"dict.qdx"}), list_dir(dir()));
}

TEST_F(FaultTest, TemporaryDirectoryOnAFullFilesystem) {
  if (testing_windows_program())
    GTEST_SKIP() << "a Windows program under wine takes wine's temporary folder, not TMPDIR";
  std::string small = dir() + "/../small";
  ASSERT_EQ(0, mkdir(small.c_str(), 0700));
  if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=16k") != 0)
    GTEST_SKIP() << "cannot mount a small tmpfs here (needs root and mount rights)";
  gzip_options stored;
  stored.level = 0;
  std::string input = container(gzip(noise(100000), stored));
  write_file(path("dict.qdx"), input);
  run_options options;
  options.tmpdir = small;
  run_result result = run({"dict.qdx"}, default_answers, options);
  umount(small.c_str());
  EXPECT_TRUE(ends_with(result.out, failed_unpacking)) << result.out;
  EXPECT_EQ(1, result.exit_status);
  EXPECT_EQ(input, read_file(path("dict.qdx")));
}

TEST_F(FaultTest, RunReadsNoMoreThanItsThreeAnswers) {
  // Standard input stays open after the answers: a fourth read would
  // wait until the test's timeout.
  write_file(path("dict.qdx"), container(gzip(term("cat", "a small feline"))));
  run_options options;
  options.hold_stdin_open = true;
  run_result result = run({"dict.qdx"}, default_answers, options);
  EXPECT_EQ(0, result.exit_status);
  EXPECT_EQ(success_console(0x40, "dict.gls", 0, 1), result.out);
}

TEST_F(FaultTest, EveryCutOfAPayloadIsWarnedOf) {
  std::string member = gzip(term("apple", "a fruit") + term("Bread", "baked dough"));
  const std::string cut = "dareve: warning: dict.qdx: payload cut short, terms may be missing\n";
  const std::string none = "dareve: warning: dict.qdx: no term written\n";
  for (std::size_t kept = 0; kept <= member.size(); ++kept) {
    std::string input = container(member.substr(0, kept));
    run_result result = convert("dict.qdx", input);
    // Fewer than two bytes carry no gzip signature: they are taken as
    // they are stored, a record stream without a term.  The second
    // warning must agree with the glossary source written.
    bool cut_short = kept >= 2 && kept < member.size();
    bool no_term = read_file(path("dict.gls")) == default_header();
    EXPECT_EQ(kept < 2, no_term && !cut_short) << kept;
    std::string expected = (cut_short ? cut : "") + (no_term ? none : "");
    EXPECT_EQ(expected, result.err) << kept;
    EXPECT_EQ(expected.empty() ? 0 : 2, result.exit_status) << kept;
    EXPECT_EQ(0, result.signal) << kept;
    EXPECT_EQ(input, read_file(path("dict.qdx")));
    EXPECT_EQ(strings({"dict.gls", "dict.qdx"}), list_dir(dir())) << kept;
  }
}

TEST_F(FaultTest, EveryFlippedByteOfAPayloadEndsCleanly) {
  std::string member = gzip(term("apple", "a fruit") + term("Bread", "baked dough"));
  for (std::size_t at = 0; at < member.size(); ++at) {
    std::string damaged = member;
    damaged[at] = static_cast<char>(damaged[at] ^ 0xA5);
    std::string input = container(damaged);
    run_result result = convert("dict.qdx", input);
    // A flipped byte is caught as damage; or (in the header's time stamp,
    // extra flags or system byte) changes nothing that is read; or (in the
    // signature) makes the payload one taken as stored, without a term.
    if (result.exit_status == 0) {
      EXPECT_EQ("", result.err) << at;
    } else if (at < 2) {
      EXPECT_EQ(2, result.exit_status) << at;
      EXPECT_EQ("dareve: warning: dict.qdx: no term written\n", result.err) << at;
    } else {
      EXPECT_EQ(1, result.exit_status) << at;
      EXPECT_TRUE(ends_with(result.out, failed_unpacking)) << at << ": " << result.out;
      EXPECT_EQ("dareve: dict.qdx: damaged compressed data\n", result.err) << at;
      EXPECT_FALSE(file_exists(path("dict.dat"))) << at;
    }
    EXPECT_EQ(0, result.signal) << at;
    EXPECT_EQ(input, read_file(path("dict.qdx")));
  }
}

}  // namespace
