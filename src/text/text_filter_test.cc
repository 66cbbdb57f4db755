#include "text/text_filter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// What the plain rules keep of `text`.
std::string filtered(const std::string& text) {
  return text.substr(0, plain_length(text));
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

TEST(TextFilter, ATextEndsAtItsFirstRefusedByte) {
  struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"X-ray (med.)", "X-ray (med.)"},
      {"caf\xE9", "caf"},
      {"a *bold* word", "a "},
      {"<a href=\"x/y\">link</a>", "<a href=\"x/y\">link</a>"},
      {"one\nline", "one"},
      {"tab\there", "tab"},
      {"cr\rlf", "cr"},
      {"cost $5", "cost $5"},
      {"^up~", ""},
      {"a`b", "a"},
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.expected, filtered(c.text)) << c.text;
}

TEST(TextFilter, WhichHeadwordsBeginATerm) {
  // Every first byte, by each rules: a letter; for the full text anything
  // but a control, a space, '#' and ';'; for the UTF-8 formats anything.
  for (int ch = 1; ch < 256; ++ch) {
    const std::string headword = std::string(1, static_cast<char>(ch)) + "x";
    const bool letter = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
    const bool full = ch > ' ' && ch != 0x7F && ch != '#' && ch != ';';
    EXPECT_EQ(letter, starts_a_term(headword, text_rules::plain)) << ch;
    EXPECT_EQ(full, starts_a_term(headword, text_rules::full)) << ch;
    EXPECT_TRUE(starts_a_term(headword, text_rules::utf8)) << ch;
  }
  for (text_rules rules : {text_rules::plain, text_rules::full, text_rules::utf8})
    EXPECT_FALSE(starts_a_term("", rules));
}

TEST(TextFilter, EveryByteValueAtEveryPositionOfALongDefinition) {
  // The filter looks at several bytes at a time: a refused byte must stop
  // it wherever it lies, up to the longest definition.
  for (std::size_t position : {0u, 1u, 7u, 8u, 9u, 15u, 16u, 500u, 1015u, 1016u, 1018u}) {
    for (int ch = 1; ch < 256; ++ch) {
      std::string text(1019, 'a');
      text[position] = static_cast<char>(ch);
      std::string expected =
          is_allowed_char(static_cast<unsigned char>(ch)) ? text : text.substr(0, position);
      ASSERT_EQ(expected, filtered(text)) << position << " " << ch;
    }
  }
}

}  // namespace
