/*
 * Runs write_output on a work file that cannot be read and checks both its answer and the disk
 * afterwards: the failure is noted, the earlier output keeps its bytes, and no new file stays
 * behind.
 */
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
#include "scratch_file.h"
#include "formats/formats.h"
#include "output/output_set.h"

namespace {

namespace fs = std::filesystem;

// A private folder in the temporary directory, removed afterwards.
class WriterTest : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return folder_.path(name); }
  static std::string contents(const std::string& name) {
    // Binary mode keeps line ends as they are on disk, so the comparison is byte for byte.
    std::ifstream in(fs::u8path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  scratch_folder folder_{"dareve-writer-"};
};

TEST_F(WriterTest, UnreadableWorkFileFailsAndKeepsTheEarlierSource) {
  // A folder where the work file should be: opening or reading it fails.
  fs::create_directory(fs::u8path(path("dict.dat")));
  {
    // The inner block closes this stream, so the bytes are in the file before the writing starts.
    std::ofstream earlier(fs::u8path(path("dict.gls")), std::ios::binary);
    earlier << "earlier";
  }
  failure_note failure;
  run_request request;
  request.format = &glossary_source_format();
  request.quiet = true;
  silent_status out;
  glossary_run run;
  start_glossary_run(run, path("dict.qdx"), request, out);
  add_output_file(run.outputs, path("dict.gls"), false);
  // The outputs are named and resolved before write_output, which checks and opens them as
  // run.outputs holds them.
  ASSERT_TRUE(resolve_output_targets(run.outputs, failure));
  unpacked_payload payload;
  payload.work_file = path("dict.dat");
  auto buffers = std::make_unique<run_buffers>();
  writing_outcome written;
  EXPECT_EQ(writing_result::failed, write_output(request, run, payload, *buffers, written, failure));
  EXPECT_TRUE(failure.noted);
  EXPECT_EQ("earlier", contents(path("dict.gls")));
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(fs::u8path(folder_.name())))
    left.push_back(entry.path().filename().u8string());
  // A directory is listed in no set order, so the names are sorted before they are compared.
  std::sort(left.begin(), left.end());
  // A fresh output not removed after the failure would show up as a third name.
  EXPECT_EQ(std::vector<std::string>({"dict.dat", "dict.gls"}), left);
}

}  // namespace
