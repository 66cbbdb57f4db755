#include "driver/answers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/file_handle.h"
#include "scratch_file.h"

namespace {

// Reads three answers of at most `limit` bytes from `input`.
std::vector<std::string> answers(const std::string& input, std::size_t limit) {
  scratch_file file(input);
  file_handle in = file.open();
  std::vector<std::string> out;
  char answer[200];
  for (int i = 0; i < 3; ++i) {
    read_answer(in.get(), answer, limit);
    out.push_back(answer);
  }
  return out;
}

using list = std::vector<std::string>;

TEST(Answers, LinesAndLineBreaks) {
  struct {
    std::string input;
    list expected;
  } cases[] = {
      {"A1\nT1\nD1\n", {"A1", "T1", "D1"}},
      {"A1\r\nT1\r\nD1\r\n", {"A1", "T1", "D1"}},
      {"", {"", "", ""}},
      {"\n\n\n", {"", "", ""}},
      {"only\n", {"only", "", ""}},
      // A last line without a break keeps all of its bytes, a lone CR too.
      {"a\nb\nlast", {"a", "b", "last"}},
      {"a\nb\nlast\r", {"a", "b", "last\r"}},
      // A CR inside a line is part of the answer.
      {"x\ry\n\r\r\n", {"x\ry", "\r", ""}},
      // A zero byte ends the answer; the rest of its line is dropped.
      {std::string("ab\0cd\nef\n", 9), {"ab", "ef", ""}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.expected, answers(c.input, 30)) << c.input;
}

TEST(Answers, OverlongLinesAreCutAndTheirRestDropped) {
  std::string long_line(40, 'x');
  EXPECT_EQ(list({std::string(30, 'x'), "next", ""}), answers(long_line + "\nnext\n", 30));
  // The cut falls on the CR of a CR LF: the CR is not kept.
  EXPECT_EQ(list({std::string(30, 'y'), "n", ""}),
            answers(std::string(30, 'y') + "\r\nn\n", 30));
  EXPECT_EQ(list({std::string(126, 'd'), "", ""}), answers(std::string(500, 'd'), 126));
}

TEST(Answers, OptionValuesEndAtALineBreakAndAreCut) {
  struct {
    std::string value;
    std::size_t limit;
    std::string expected;
  } cases[] = {
      {"Me", 30, "Me"},
      {"", 30, ""},
      {"Me\nYou", 30, "Me"},
      {"Me\r\nYou", 30, "Me"},
      {"Me\rYou", 30, "Me"},
      {"\nlater", 30, ""},
      {std::string(40, 'a'), 30, std::string(30, 'a')},
      {std::string(200, 'd'), 126, std::string(126, 'd')},
      {"tab\tand *stars*", 30, "tab\tand *stars*"},
  };
  for (const auto& c : cases) {
    char answer[200];
    take_answer(c.value.c_str(), answer, c.limit);
    EXPECT_EQ(c.expected, answer) << c.value;
  }
}

}  // namespace
