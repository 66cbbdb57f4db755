/*
 * Checks the rules that accept or refuse an input name and those that build numbered names from
 * its stem. Two wrappers turn a refusal into the text "<refused>", so one table can hold good and
 * bad cases side by side. Separators are passed in with each case, so the rules for both kinds of
 * path are tested on either system.
 */
#include "common/file_names.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const char posix[] = "/";
const char windows[] = "\\/:";

// What a glossary source run refuses.
const std::vector<std::string> refused = {".dat", ".gls"};
// input_name_problem hands this text back as the reason for a refused ending; `kept` below spells
// it out again, so the two must change together.
constexpr char refused_phrase[] = "a name ending in .dat or .gls would be overwritten";

// The stem of `path` as the input rules find it, or "<refused>".
std::string stem(const char* path, const char* separators) {
  std::size_t length = 0;
  if (input_name_problem(path, separators, 4096, &length, refused, refused_phrase) != nullptr)
    return "<refused>";
  // `length` counts bytes from the start of the path, folder included: "a.b/dict.v2.qdx" gives 11,
  // hence "a.b/dict.v2".
  return std::string(path, length);
}

// Name `number` of the series `head` + `ending`, or "<refused>".
std::string numbered(const std::string& head, unsigned number, const char* ending,
                     std::size_t size = 64) {
  // `size` is the room the callee is told of, so it must not exceed these 64 bytes.
  char out[64];
  if (!make_numbered_name(out, size, head.c_str(), head.size(), number, ending))
    return "<refused>";
  return out;
}

// The last '.' after the last separator ends the stem; a dot in a folder's name does not count, so
// "a.b/dict" is refused.
TEST(FileNames, StemComesFromTheLastComponent) {
  struct {
    const char* path;
    const char* separators;
    const char* stem;
  } cases[] = {
      {"dict.qdx", posix, "dict"},
      {"./dict.qdx", posix, "./dict"},
      {"a.b/dict.v2.qdx", posix, "a.b/dict.v2"},
      {"dict-1.2.qdx", posix, "dict-1.2"},
      {"freedict-eng-fra-0.1.3.qdx", posix, "freedict-eng-fra-0.1.3"},
      {".ru.qdx", posix, ".ru"},
      {"a.gls.qdx", posix, "a.gls"},
      {".qdx", posix, ""},
      {"dir/.qdx", posix, "dir/"},
      {"C:\\data.old\\dict.qdx", windows, "C:\\data.old\\dict"},
      {"C:dict.qdx", windows, "C:dict"},
      {"x.y/dict.qdx", windows, "x.y/dict"},
      // On POSIX a backslash is an ordinary byte of a name.
      {"a.b\\dict", posix, "a"},
      {"a.b\\dict", windows, "<refused>"},
      {"dict", posix, "<refused>"},
      {"a.b/dict", posix, "<refused>"},
      {"", posix, "<refused>"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.stem, stem(c.path, c.separators)) << c.path;
}

TEST(FileNames, NumberedNames) {
  EXPECT_EQ("dict.dat", numbered("dict", 0, ".dat"));
  EXPECT_EQ("dict.1.dat", numbered("dict", 1, ".dat"));
  EXPECT_EQ("dict.gls.9999.tmp", numbered("dict.gls", 9999, ".tmp"));
  EXPECT_EQ("<refused>", numbered("dict", max_name_number + 1, ".dat"));
  // The name takes 10 characters and a terminating zero, so 10 bytes are one too few and the 11
  // below just suffice.
  EXPECT_EQ("<refused>", numbered("dict", 1, ".dat", sizeof "dict.1.dat" - 1));
  EXPECT_EQ("dict.1.dat", numbered("dict", 1, ".dat", sizeof "dict.1.dat"));
}

// Only the final ending counts, in either letter case: "dict.dat.qdx" passes, "dict.DAT" does not.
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
      {"dict.1.dat", posix, kept},   {"dict.dat.qdx", posix, fine},
      {"dict.v1.dat", posix, kept},  {"a.gls.qdx", posix, fine},
      {"", posix, "empty name"},     {"dict", posix, no_dot},
      {"dir.x/dict", posix, no_dot}, {"dict.dat", posix, kept},
      {"dict.DAT", posix, kept},     {"dict.Gls", posix, kept},
      {".gls", posix, kept},         {"x/y.gls", posix, kept},
      {"C:\\a.dat", windows, kept}, {"C:\\a.qdx\\b", windows, no_dot},
  };
  for (const auto& c : cases) {
    std::size_t stem_end = 0;
    const char* problem = input_name_problem(c.path, c.separators, 4096, &stem_end, refused, refused_phrase);
    // nullptr means accepted and becomes "", the value of `fine`.
    EXPECT_EQ(c.problem, problem ? problem : "") << c.path;
  }
}

TEST(FileNames, InputNameMustLeaveRoomForEveryBuiltName) {
  // "ab.qdx" with the longest work name "ab.9999.dat" needs 12 bytes.
  std::size_t stem_end = 0;
  // 2 + 5 + 4 characters and the terminating zero make the 12.
  EXPECT_EQ(nullptr, input_name_problem("ab.qdx", posix, 12, &stem_end, refused, refused_phrase));
  EXPECT_STREQ("name too long", input_name_problem("ab.qdx", posix, 11, &stem_end, refused, refused_phrase));
}

}  // namespace
