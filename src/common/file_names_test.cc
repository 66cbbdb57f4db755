#include "common/file_names.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const char posix[] = "/";
const char windows[] = "\\/:";

std::string work_name(const char* path, unsigned number, const char* separators) {
  char out[64];
  if (!make_work_name(out, sizeof out, path, number, separators))
    return "<refused>";
  return out;
}

std::string output_name(const char* work_path, const char* separators) {
  char out[64];
  if (!make_output_name(out, sizeof out, work_path, separators))
    return "<refused>";
  return out;
}

TEST(FileNames, StemComesFromTheLastComponent) {
  struct {
    const char* path;
    const char* separators;
    unsigned number;
    const char* work;
    const char* output;
  } cases[] = {
      {"dict.qdx", posix, 0, "dict.dat", "dict.gls"},
      {"./dict.qdx", posix, 0, "./dict.dat", "./dict.gls"},
      {"a.b/dict.v2.qdx", posix, 0, "a.b/dict.dat", "a.b/dict.gls"},
      {".qdx", posix, 0, ".dat", ".gls"},
      {"dir/.qdx", posix, 0, "dir/.dat", "dir/.gls"},
      {"dict.qdx", posix, 1, "dict.1.dat", "dict.gls"},
      {"dict.qdx", posix, 9999, "dict.9999.dat", "dict.gls"},
      {"C:\\data.old\\dict.qdx", windows, 0, "C:\\data.old\\dict.dat",
       "C:\\data.old\\dict.gls"},
      {"C:dict.qdx", windows, 2, "C:dict.2.dat", "C:dict.gls"},
      {"x.y/dict.qdx", windows, 0, "x.y/dict.dat", "x.y/dict.gls"},
      // On POSIX a backslash is an ordinary byte of a name.
      {"a.b\\dict.qdx", posix, 0, "a.dat", "a.gls"},
  };
  for (const auto& c : cases) {
    std::string work = work_name(c.path, c.number, c.separators);
    EXPECT_EQ(c.work, work) << c.path;
    EXPECT_EQ(c.output, output_name(work.c_str(), c.separators)) << c.path;
  }
}

TEST(FileNames, NamesWithoutStemOrRoomAreRefused) {
  EXPECT_EQ("<refused>", work_name("dict", 0, posix));
  EXPECT_EQ("<refused>", work_name("a.b/dict", 0, posix));
  EXPECT_EQ("<refused>", work_name("", 0, posix));
  EXPECT_EQ("<refused>", work_name("dict.qdx", max_name_number + 1, posix));
  EXPECT_EQ("<refused>", work_name("0123456789012345678901234567890123456789"
                                   "0123456789012345678.qdx", 1, posix));
  EXPECT_EQ("<refused>", output_name("no-dot", posix));
}

TEST(FileNames, InputNameRules) {
  const std::string fine = "";
  const std::string no_dot = "no '.' in the name";
  const std::string kept = "a name ending in .dat or .gls would be overwritten";
  struct {
    const char* path;
    const char* separators;
    std::string problem;
  } cases[] = {
      {"dict.qdx", posix, fine},     {".qdx", posix, fine},
      {"dict.1.dat", posix, fine},   {"dict.dat.qdx", posix, fine},
      {"", posix, "empty name"},     {"dict", posix, no_dot},
      {"dir.x/dict", posix, no_dot}, {"dict.dat", posix, kept},
      {"dict.DAT", posix, kept},     {"dict.Gls", posix, kept},
      {".gls", posix, kept},         {"x/y.gls", posix, kept},
      {"C:\\a.dat", windows, kept}, {"C:\\a.qdx\\b", windows, no_dot},
  };
  for (const auto& c : cases) {
    const char* problem = input_name_problem(c.path, c.separators, 4096);
    EXPECT_EQ(c.problem, problem ? problem : "") << c.path;
  }
}

TEST(FileNames, InputNameMustLeaveRoomForEveryBuiltName) {
  // "ab.qdx" with the longest work name "ab.9999.dat" needs 12 bytes.
  EXPECT_EQ(nullptr, input_name_problem("ab.qdx", posix, 12));
  EXPECT_STREQ("name too long", input_name_problem("ab.qdx", posix, 11));
}

}  // namespace
