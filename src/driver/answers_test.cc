#include "driver/answers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/owned_file.h"
#include "scratch_file.h"

namespace {

// Reads three answers of at most `limit` bytes from `input`.
std::vector<std::string> answers(const std::string& input, std::size_t limit) {
  scratch_file file(input);
  owned_file in = file.open();
  std::vector<std::string> out;
  char answer[200];
  console_input typed;
  for (int i = 0; i < 3; ++i) {
    read_answer(in.get(), answer, limit, typed);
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

std::string repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i)
    out += text;
  return out;
}

TEST(Answers, NoCharacterIsCutInTwo) {
  const std::string two = "\xD0\x9F";              // П
  const std::string three = "\xE2\x82\xAC";        // €
  const std::string four = "\xF0\x9F\x98\x80";     // an emoji
  struct {
    std::string text;
    std::size_t limit;
    std::string kept;
  } cases[] = {
      // Fits: kept whole.
      {std::string(28, 'a') + two, 30, std::string(28, 'a') + two},
      // The cut falls after the first byte of a two-byte character.
      {std::string(29, 'a') + two, 30, std::string(29, 'a')},
      // After the first and after the second byte of a three-byte one.
      {std::string(29, 'a') + three, 30, std::string(29, 'a')},
      {std::string(28, 'a') + three, 30, std::string(28, 'a')},
      {std::string(27, 'a') + three, 30, std::string(27, 'a') + three},
      // After one, two and three bytes of a four-byte one.
      {std::string(29, 'a') + four, 30, std::string(29, 'a')},
      {std::string(28, 'a') + four, 30, std::string(28, 'a')},
      {std::string(27, 'a') + four, 30, std::string(27, 'a')},
      {std::string(26, 'a') + four + "b", 30, std::string(26, 'a') + four},
      // Cyrillic all the way: of 16 two-byte letters, 15 fill 30 bytes.
      {repeat(two, 16), 30, repeat(two, 15)},
      {repeat(three, 43), 126, repeat(three, 42)},
      // Latin-1 and malformed sequences are cut as they come.
      {std::string(29, 'a') + "\xE9\xE9", 30, std::string(29, 'a') + "\xE9"},
      {std::string(29, 'a') + "\xD0" + "b", 30, std::string(29, 'a') + "\xD0"},
      {std::string(29, 'a') + "\xC0\x80", 30, std::string(29, 'a') + "\xC0"},       // overlong
      // Overlong three- and four-byte forms: no character, cut as they come.
      {std::string(28, 'a') + "\xE0\x80\x80", 30, std::string(28, 'a') + "\xE0\x80"},
      {std::string(29, 'a') + "\xE0\x9F\xBF", 30, std::string(29, 'a') + "\xE0"},
      {std::string(28, 'a') + "\xF0\x8F\xBF\xBF", 30, std::string(28, 'a') + "\xF0\x8F"},
      {std::string(29, 'a') + "\xED\xA0\x80", 30, std::string(29, 'a') + "\xED"},  // surrogate
      {std::string(29, 'a') + "\xF4\x90\x80\x80", 30, std::string(29, 'a') + "\xF4"},
      {std::string(28, 'a') + "\x80\x80\x80", 30, std::string(28, 'a') + "\x80\x80"},
  };
  for (const auto& c : cases) {
    char answer[200];
    take_answer(c.text.c_str(), answer, c.limit);
    EXPECT_EQ(c.kept, answer) << c.text;
    // Typed, the same line is cut the same way.
    EXPECT_EQ(c.kept, answers(c.text + "\n", c.limit)[0]) << c.text;
  }
}

}  // namespace
