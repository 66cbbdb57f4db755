#include "output/text_filter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::string filtered(const char* text, int is_definition) {
  char buffer[64];
  std::strcpy(buffer, text);
  filter_text(buffer, is_definition);
  return buffer;
}

TEST(TextFilter, PermittedSetIsLettersSpaceDigitsAndAllButFourPunctuationMarks) {
  const std::string punctuation = "!#$%&'()+,-./:;<=>?@[\\]_{|}\"";
  for (int ch = 0; ch < 256; ++ch) {
    bool expected = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') ||
                    (ch >= '0' && ch <= '9') || ch == ' ' ||
                    (ch != 0 && punctuation.find(static_cast<char>(ch)) != std::string::npos);
    EXPECT_EQ(expected ? 1 : 0, is_allowed_char(static_cast<unsigned char>(ch))) << ch;
  }
}

TEST(TextFilter, HeadwordAndDefinitionRules) {
  struct {
    const char* text;
    int is_definition;
    const char* expected;
  } cases[] = {
      {"Apple$2", 0, "Apple"},
      {"x$", 0, "x"},
      {"$x$y", 0, "$x"},  // position 0 is never a '$' cut
      {"$", 0, "$"},
      {"X-ray (med.)", 0, "X-ray (med.)"},
      {"caf\xE9", 0, "caf"},
      {"caf\xE9", 1, "caf"},
      {"a *bold* word", 1, "a "},
      {"<a href=\"x/y\">link</a>", 1, "<a href=\"x/y\">link</a>"},
      {"one\nline", 1, "one"},
      {"tab\there", 1, "tab"},
      {"cr\rlf", 1, "cr"},
      {"cost $5", 1, "cost $5"},
      {"cost $5", 0, "cost "},
      {"^up~", 0, ""},
      {"a`b", 1, "a"},
      {"", 0, ""},
      {"", 1, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.expected, filtered(c.text, c.is_definition))
        << c.text << " as " << (c.is_definition ? "definition" : "headword");
}

}  // namespace
