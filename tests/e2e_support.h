// Shared scaffolding of the end-to-end tests: a private folder per test
// with its own temporary directory, and the console and file texts a
// successful run produces.
#ifndef DAREVE_TESTS_E2E_SUPPORT_H_
#define DAREVE_TESTS_E2E_SUPPORT_H_

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expected_header.h"
#include "fixture_builder.h"
#include "program_runner.h"

// Names as the tests list and compare them.
using strings = std::vector<std::string>;

// Answers used unless a test gives its own.
constexpr char default_answers[] = "Ann Author\nA Title\nAbout it\n";
constexpr char prompts[] = "gls Author:gls Title:gls Description:";

// The header block for default_answers.
std::string default_header();

// One term block.
std::string term_block(const std::string& headword, const std::string& definition);

// A compiled glossary of the one term "cat", "a small feline", and the
// term block it gives.
std::string one_term_glossary();
std::string one_term_block();

// True when `text` ends with `tail`.
bool ends_with(const std::string& text, const std::string& tail);

// Records of `count` terms "a" with empty definitions: each 5-byte record
// becomes a 7-byte block, so the output outgrows the work file.
std::string tiny_terms(int count);

// The console of a successful run.
std::string success_console(unsigned offset, const std::string& output_name, int dots,
                            long count);

// Checks that `err` is the one cause line "dareve: NAME: CAUSE" of a
// failure.  `cause` is compared where it is our own phrase or the
// program is a POSIX one; a Windows program describes the system's errors
// in its own words.
void expect_cause_line(const std::string& err, const std::string& name, const std::string& cause,
                       bool own_phrase = false);

// Under wine a terminal becomes a console window made for the run (see
// run_options::console).  Waits until it shows its first question: what
// is typed before wine's console is up is lost.  Returns false when
// `seconds` pass first.
bool wait_for_first_question(running_program& program, double seconds = 60);

// Waits, reading the console meanwhile, until every file of `paths`
// exists.  Returns false when `seconds` pass first.
bool wait_for_files(running_program& program, const std::vector<std::string>& paths,
                    double seconds = 60);

class ConversionTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs the converter in the test's folder with TMPDIR set to tmp_dir().
  run_result run(const std::vector<std::string>& args, const std::string& input = default_answers,
                 run_options options = {});
  // Starts the converter as run does and returns at once.
  running_program start(const std::vector<std::string>& args, const std::string& input,
                        run_options options = {});
  // Writes `bytes` to `name` in the test's folder and converts it.
  run_result convert(const std::string& name, const std::string& bytes,
                     const std::string& input = default_answers);

  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  const std::string& dir() const { return dir_; }
  // The temporary folder the program uses: TMPDIR for a POSIX program,
  // wine's own temporary folder for a Windows one.
  const std::string& tmp_dir() const { return tmp_; }
  // Gives the test's folder and temporary folder to the user an
  // unprivileged run takes (see unprivileged_ids).  Returns false, and
  // gives nothing, when there is no such user.
  bool hand_folders_to_unprivileged_user();
  // The temporary payload files ("qdx...") in tmp_dir(), sorted.
  std::vector<std::string> temporary_payload_files() const;

 private:
  void remove_temporary_payload_files() const;

  std::string root_, dir_, tmp_;
};

#endif  // DAREVE_TESTS_E2E_SUPPORT_H_
