// File names in every script, folders named likewise, spaces, absolute
// Windows forms, a temporary folder with a non-ASCII name and paths past
// 260 characters: each converts to the same bytes on every build.
#include <sys/stat.h>

#include <filesystem>

#include "e2e_support.h"

namespace {

using fixture::container;
using fixture::gzip;
using fixture::term;

std::string glossary() {
  return container(gzip(term("cat", "a small feline") + term("Dog", "a loyal friend")));
}

std::string expected_source() {
  return default_header() + term_block("cat", "a small feline") +
         term_block("Dog", "a loyal friend");
}

// The temporary payload files ("qdx...") in `folder`; wine's own command
// interpreter may leave a folder of its own there.
strings payload_files_in(const std::string& folder) {
  strings names;
  for (const std::string& name : list_dir(folder))
    if (name.compare(0, 3, "qdx") == 0 || name.compare(0, 3, "QDX") == 0)
      names.push_back(name);
  return names;
}

// `name` with its ".qdx" made ".gls".
std::string output_of(const std::string& name) {
  return name.substr(0, name.size() - 4) + ".gls";
}

class NamesTest : public ConversionTest {
 protected:
  // Converts `folder`/`file` (folder may be empty), given as the program
  // sees it in `argument`, and checks console, output and what is left.
  void expect_conversion(const std::string& folder, const std::string& file,
                         const std::string& argument, const run_options& options = {}) {
    std::string where = folder.empty() ? dir() : path(folder);
    std::filesystem::create_directories(where);
    write_file(where + "/" + file, glossary());
    run_result result = run({argument}, default_answers, options);
    // Redirected, the console carries the name in UTF-8, as given.
    EXPECT_EQ(success_console(0x40, output_of(argument), 0, 2), result.out) << argument;
    EXPECT_EQ(0, result.exit_status) << argument;
    EXPECT_EQ(expected_source(), read_file(where + "/" + output_of(file))) << argument;
    EXPECT_EQ(strings({output_of(file), file}), list_dir(where)) << argument;
    EXPECT_EQ(strings{}, temporary_payload_files()) << argument;
    std::filesystem::remove(where + "/" + file);
    std::filesystem::remove(where + "/" + output_of(file));
  }

  // The argument naming `relative` (inside the test's folder) absolutely,
  // as the program's own system writes it.
  std::string absolute(const std::string& relative) {
    std::string full = path(relative);
    return testing_windows_program() ? windows_path(full) : full;
  }
};

TEST_F(NamesTest, NamesInEveryScriptConvert) {
  struct {
    const char* folder;
    const char* file;
  } cases[] = {
      {"", "Глоссарий.qdx"},
      {"", "用語集.qdx"},
      {"", "my glossary.qdx"},
      {"", "Wörterbuch.qdx"},
      {"Папка с пробелом", "Wörterbuch.qdx"},
      {"資料 フォルダ", "用語集.qdx"},
  };
  for (const auto& c : cases) {
    std::string relative = c.folder[0] ? std::string(c.folder) + "/" + c.file : c.file;
    expect_conversion(c.folder, c.file, relative);
    expect_conversion(c.folder, c.file, absolute(relative));
  }
}

TEST_F(NamesTest, TemporaryFolderWithANonAsciiName) {
  std::string temp = dir() + "/../Временные";
  ASSERT_EQ(0, mkdir(temp.c_str(), 0700));
  run_options options;
  options.tmpdir = temp;
  options.temp_env = windows_path(temp);
  expect_conversion("", "Глоссарий.qdx", "Глоссарий.qdx", options);
  EXPECT_EQ(strings{}, payload_files_in(temp));

  // The folder is really the one used: without it the first stage fails.
  // (Under wine the command interpreter that sets TEMP needs it too.)
  if (testing_windows_program())
    return;
  std::filesystem::remove_all(temp);
  write_file(path("dict.qdx"), glossary());
  run_result result = run({"dict.qdx"}, default_answers, options);
  EXPECT_EQ(std::string(prompts) + "zlib header@0x40\nerror uncompressing QDX.\n", result.out);
  EXPECT_EQ(1, result.exit_status);
}

TEST_F(NamesTest, PathsPastTwoHundredSixtyCharacters) {
  // Input, work file, output and temporary payload file all lie past 260
  // characters, as relative and as absolute names.
  std::string folder = std::string(150, 'd') + "/" + std::string(120, 'e') + " Папка";
  std::string file = "Словарь " + std::string(40, 'f') + ".qdx";
  std::string temp = path(std::string(150, 't') + "/" + std::string(140, 'u'));
  std::filesystem::create_directories(temp);
  run_options options;
  options.tmpdir = temp;
  options.temp_env = windows_path(temp);
  ASSERT_GT(absolute(folder + "/" + file).size(), 300u);
  expect_conversion(folder, file, folder + "/" + file, options);
  expect_conversion(folder, file, absolute(folder + "/" + file), options);
  EXPECT_EQ(strings{}, payload_files_in(temp));
}

}  // namespace
