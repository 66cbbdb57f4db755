#include "driver/writing_stage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/platform.h"
#include "output/formats.h"

namespace {

namespace fs = std::filesystem;

// A private folder in the temporary directory, removed afterwards.
class WriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char temp[path_capacity];
    ASSERT_EQ(1, temp_directory(temp, sizeof temp));
    for (int i = 0; folder_.empty() && i < 1000; ++i) {
      fs::path candidate = fs::u8path(temp) / ("dareve-writer-" + std::to_string(i));
      if (fs::create_directory(candidate))
        folder_ = candidate.u8string();
    }
    ASSERT_FALSE(folder_.empty());
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(fs::u8path(folder_), ignored);
  }
  std::string path(const std::string& name) const { return folder_ + "/" + name; }
  static std::string contents(const std::string& name) {
    std::ifstream in(fs::u8path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::string folder_;
};

TEST_F(WriterTest, UnreadableWorkFileFailsAndKeepsTheEarlierSource) {
  // A folder where the work file should be: opening or reading it fails.
  fs::create_directory(fs::u8path(path("dict.dat")));
  {
    std::ofstream earlier(fs::u8path(path("dict.gls")), std::ios::binary);
    earlier << "earlier";
  }
  conversion_options options;
  options.format = &glossary_source_format();
  options.quiet = true;
  conversion c;
  start_conversion(c, path("dict.qdx"), options);
  c.work_file = path("dict.dat");
  add_output_file(c.outputs, path("dict.gls"), false);
  auto buffers = std::make_unique<run_buffers>();
  EXPECT_EQ(0, write_output(c, *buffers));
  EXPECT_TRUE(c.failure.noted);
  EXPECT_EQ("earlier", contents(path("dict.gls")));
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(fs::u8path(folder_)))
    left.push_back(entry.path().filename().u8string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(std::vector<std::string>({"dict.dat", "dict.gls"}), left);
}

}  // namespace
