/*
 * Builds the texts that a correct run should produce, and gives each test a folder of its own to
 * run the converter in. SetUp makes a root with work and temporary folders below it. The run
 * methods start the program in the work folder, and TearDown deletes the root. For a Windows
 * program the temporary folder that tests inspect lies in wine's prefix, outside the root, so it
 * is cleared separately.
 */
#include "e2e_support.h"

#include <pwd.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

std::string default_header() {
  return expected_header("A Title", "Ann Author", "About it");
}

std::string term_block(const std::string& headword, const std::string& definition) {
  return headword + "\r\n" + definition + "\r\n\r\n";
}

std::string one_term_glossary() {
  return fixture::container(fixture::gzip(fixture::term("cat", "a small feline")));
}

// Headword and definition must stay the same as in one_term_glossary, whose output this is
// compared with.
std::string one_term_block() {
  return term_block("cat", "a small feline");
}

bool ends_with(const std::string& text, const std::string& tail) {
  // The size check comes first because the subtraction is unsigned: a 2-byte text with a 3-byte
  // tail would wrap to a huge position, and compare would throw.
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::string tiny_terms(int count) {
  std::string records;
  for (int i = 0; i < count; ++i)
    records += fixture::term("a", "");
  return records;
}

std::string success_console(unsigned offset, const std::string& output_name, int dots,
                            long count) {
  char offset_line[32];
  std::snprintf(offset_line, sizeof offset_line, "zlib header@0x%X\n", offset);
  // Nothing separates the dots from the count: 0 dots and 1 term give "writing GLS1 terms written
  // to file!".
  return std::string(prompts) + offset_line + "gls filename:" + output_name +
         "\nwriting GLS" + std::string(dots, '.') + std::to_string(count) +
         " terms written to file!\n";
}

void expect_cause_line(const std::string& err, const std::string& name, const std::string& cause,
                       bool own_phrase) {
  std::string head = "dareve: " + name + ": ";
  if (!testing_windows_program() || own_phrase) {
    EXPECT_EQ(head + cause + "\n", err);
    return;
  }
  EXPECT_EQ(0u, err.rfind(head, 0)) << err;
  // One byte more than the head and its line break, so an empty cause fails.
  EXPECT_GT(err.size(), head.size() + 1) << err;
  EXPECT_TRUE(ends_with(err, "\n")) << err;
  EXPECT_EQ(1, std::count(err.begin(), err.end(), '\n')) << err;
}

bool wait_for_first_question(running_program& program, double seconds) {
  // Time is counted in sleeps of 10 ms, not by a clock, so the real wait is somewhat longer than
  // `seconds`.
  for (double waited = 0; waited < seconds; waited += 0.01) {
    // Wine's console takes the terminal raw once it is up: typed before,
    // a line break would be the terminal's own, which it reads as Ctrl+J.
    termios modes{};
    bool raw = tcgetattr(program.stdin_feed, &modes) == 0 && (modes.c_lflag & ICANON) == 0;
    if (raw && read_screen(program).find(':') != std::string::npos)
      return true;
    usleep(10000);
  }
  return false;
}

bool wait_for_files(running_program& program, const std::vector<std::string>& paths,
                    double seconds) {
  for (double waited = 0; waited < seconds; waited += 0.01) {
    read_screen(program);
    // This shows only that the files exist; the program may still be writing them. An empty list
    // succeeds at the first look.
    if (std::all_of(paths.begin(), paths.end(), file_exists))
      return true;
    usleep(10000);
  }
  return false;
}

namespace {

// Wine's temporary folder: C:\users\NAME\Temp inside its prefix.
std::string wine_temp_folder() {
  const char* prefix = std::getenv("WINEPREFIX");
  const char* home = std::getenv("HOME");
  // "/.wine" is added only to the fallback: a WINEPREFIX of /w and a user ann give
  // /w/drive_c/users/ann/Temp.
  std::string base = prefix && *prefix ? prefix : std::string(home ? home : "") + "/.wine";
  const passwd* user = getpwuid(getuid());
  return base + "/drive_c/users/" + (user ? user->pw_name : "root") + "/Temp";
}

}  // namespace

std::vector<std::string> ConversionTest::temporary_payload_files() const {
  std::vector<std::string> names;
  for (const std::string& name : list_dir(tmp_))
    if (name.size() >= 3 && (name.compare(0, 3, "qdx") == 0 || name.compare(0, 3, "QDX") == 0))
      names.push_back(name);
  return names;
}

void ConversionTest::remove_temporary_payload_files() const {
  std::error_code ignored;
  for (const std::string& name : temporary_payload_files())
    fs::remove(tmp_ + "/" + name, ignored);
}

// mkdtemp leaves the root open to its owner alone, so without the added execute bits the other
// user could not reach the folders below it. Also returns false when a chown fails, and the first
// folder may have changed hands by then.
bool ConversionTest::hand_folders_to_unprivileged_user() {
  unsigned uid = 0, gid = 0;
  if (!unprivileged_ids(&uid, &gid))
    return false;
  // The test's root stays the tests' own, open to be passed through.
  fs::permissions(root_, fs::perms::others_exec | fs::perms::group_exec, fs::perm_options::add);
  for (const std::string& folder : {dir_, tmp_}) {
    // Changes the folder itself, not the files already in it.
    if (chown(folder.c_str(), uid, gid) != 0)
      return false;
  }
  return true;
}

void ConversionTest::SetUp() {
  fs::path base = fs::temp_directory_path();
  std::string pattern = (base / "dareve-e2e-XXXXXX").string();
  // mkdtemp puts the name it chose into `pattern` itself, which is why root_ is taken from it
  // afterwards.
  ASSERT_NE(nullptr, mkdtemp(&pattern[0]));
  root_ = pattern;
  dir_ = root_ + "/work";
  tmp_ = root_ + "/tmp";
  fs::create_directory(dir_);
  fs::create_directory(tmp_);
  if (testing_windows_program()) {
    // Windows programs under wine take wine's temporary folder, whatever
    // TMPDIR says; these tests run one at a time and clear it.
    tmp_ = wine_temp_folder();
    fs::create_directories(tmp_);
    // Leftovers of an earlier run would otherwise show up in temporary_payload_files.
    remove_temporary_payload_files();
  }
}

void ConversionTest::TearDown() {
  if (testing_windows_program())
    remove_temporary_payload_files();
  std::error_code ignored;
  // Entries cannot be deleted from a folder without write permission, so the owner's rights are
  // restored before remove_all.
  fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(root_, ignored);
}

run_result ConversionTest::run(const std::vector<std::string>& args, const std::string& input,
                               run_options options) {
  // An empty tmpdir means the test's own folder. It is spelled out from root_ because tmp_ may
  // point into wine's prefix.
  if (options.tmpdir.empty())
    options.tmpdir = root_ + "/tmp";
  return run_dareve(dir_, args, input, options);
}

running_program ConversionTest::start(const std::vector<std::string>& args,
                                      const std::string& input, run_options options) {
  if (options.tmpdir.empty())
    options.tmpdir = root_ + "/tmp";
  return start_dareve(dir_, args, input, options);
}

run_result ConversionTest::convert(const std::string& name, const std::string& bytes,
                                   const std::string& input) {
  write_file(path(name), bytes);
  return run({name}, input);
}
