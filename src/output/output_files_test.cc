/*
 * Checks how a finished set of output files replaces an earlier one, using real files in a scratch
 * folder. Each test first writes the earlier files, then open_set takes a new set through
 * resolving, checking, opening, filling and closing. Only after that does the test commit the set
 * and compare the folder's names and contents with what should remain. One test lets the commit
 * succeed, the other makes its last rename fail and expects the earlier files back.
 */
#include "output/output_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/platform.h"
#include "output/output_set.h"
#include "scratch_file.h"

namespace {

namespace fs = std::filesystem;

class OutputFilesTest : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return folder_.path(name); }
  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream(fs::u8path(path(name)), std::ios::binary) << bytes;
  }
  std::string read(const std::string& name) const {
    std::ifstream in(fs::u8path(path(name)), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // The names in the folder, sorted because directory iteration gives them in no fixed order.
  std::vector<std::string> left() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(fs::u8path(folder_.name())))
      names.push_back(entry.path().filename().u8string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // A set of three files and a stale one, checked and opened, each fresh
  // file holding "new " and its name.
  std::vector<output_file> open_set(failure_note& failure) {
    std::vector<output_file> files;
    for (const char* name : {"d.ifo", "d.idx", "d.dict.dz"})
      add_output_file(files, path(name), false);
    add_output_file(files, path("d.idx.oft"), false, true);
    EXPECT_TRUE(resolve_output_targets(files, failure));
    EXPECT_TRUE(check_output_files(files, failure));
    EXPECT_TRUE(open_output_files(files, failure));
    for (output_file& file : files) {
      // file.name is the whole path, so the expected contents are "new " and path(name), not the
      // short name.
      if (!file.stale)
        std::fputs(("new " + file.name).c_str(), file.file.get());
    }
    // Closing brings the bytes stdio still holds into the files, so the tests can read them back
    // after the commit.
    EXPECT_TRUE(close_output_files(files, failure));
    return files;
  }
  scratch_folder folder_{"dareve-outputs-"};
};

TEST_F(OutputFilesTest, ASetTakesTheEarlierSetsPlaceAsAWhole) {
  write("d.ifo", "earlier ifo");
  write("d.dict.dz", "earlier data");
  write("d.idx.oft", "a reader's cache");
  failure_note failure;
  std::vector<output_file> files = open_set(failure);
  EXPECT_TRUE(any_earlier(files));
  EXPECT_TRUE(commit_output_files(files, failure));
  EXPECT_FALSE(failure.noted);
  for (const char* name : {"d.ifo", "d.idx", "d.dict.dz"})
    EXPECT_EQ("new " + path(name), read(name)) << name;
  // The stale d.idx.oft is gone, and no temporary file is left beside the three members.
  EXPECT_EQ(std::vector<std::string>({"d.dict.dz", "d.idx", "d.ifo"}), left());
}

TEST_F(OutputFilesTest, WhenTheLastRenameFailsTheEarlierSetStays) {
  // Earlier members and their contents; a new member without an earlier
  // one is taken back too.
  const std::vector<std::vector<std::pair<std::string, std::string>>> earlier_sets = {
      {{"d.idx", "earlier idx"}, {"d.dict.dz", "earlier data"}, {"d.idx.oft", "a reader's cache"}},
      {{"d.dict.dz", "earlier data"}},
      {},
  };
  for (const auto& earlier : earlier_sets) {
    // Emptied, never removed: another test may take a free name meanwhile.
    for (const auto& entry : fs::directory_iterator(fs::u8path(folder_.name())))
      fs::remove_all(entry.path());
    // d.ifo is expected in each round because a folder of that name is put there below; none of
    // the earlier sets has such a file.
    std::vector<std::string> expected = {"d.ifo"};
    for (const auto& file : earlier) {
      write(file.first, file.second);
      expected.push_back(file.first);
    }
    std::sort(expected.begin(), expected.end());
    failure_note failure;
    std::vector<output_file> files = open_set(failure);
    // The main file goes in last: a folder that came where it goes since
    // the check makes that rename fail.
    fs::create_directories(fs::u8path(path("d.ifo") + "/inside"));
    EXPECT_FALSE(commit_output_files(files, failure));
    EXPECT_TRUE(failure.noted);
    EXPECT_EQ(path("d.ifo"), failure.name);
    for (const auto& file : earlier)
      EXPECT_EQ(file.second, read(file.first)) << file.first;
    // Comparing the whole listing also shows leftovers: in the last round, with no earlier files,
    // only d.ifo may remain.
    EXPECT_EQ(expected, left()) << earlier.size();
  }
}

}  // namespace
