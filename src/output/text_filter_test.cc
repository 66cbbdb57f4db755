/*
 * Checks which bytes the filter permits and where it cuts headwords and definitions. Both cutting
 * tests go through `filtered`, which runs filter_text on a prepared buffer and gives back what is
 * left; the last one takes its expected cuts from is_allowed_char, so it relies on the
 * permitted-set test.
 */
#include "output/text_filter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::string filtered(const std::string& text, int is_definition) {
  text_buffer buffer;
  buffer.fill('x');  // bytes past the terminator must not matter
  std::memcpy(buffer.data(), text.c_str(), text.size() + 1);
  std::size_t length = filter_text(buffer, is_definition);
  // The length returned must be the index of the terminator, whether the text was cut or kept
  // whole.
  EXPECT_EQ(std::strlen(buffer.data()), length);
  return buffer.data();
}

TEST(TextFilter, PermittedSetIsLettersSpaceDigitsAndAllButFourPunctuationMarks) {
  // The four marks left out are '*', '^', '`' and '~'.
  const std::string punctuation = "!#$%&'()+,-./:;<=>?@[\\]_{|}\"";
  for (int ch = 0; ch < 256; ++ch) {
    bool expected = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') ||
                    (ch >= '0' && ch <= '9') || ch == ' ' ||
                    (ch != 0 && punctuation.find(static_cast<char>(ch)) != std::string::npos);
    EXPECT_EQ(expected ? 1 : 0, is_allowed_char(static_cast<unsigned char>(ch))) << ch;
  }
}

TEST(TextFilter, HeadwordAndDefinitionRules) {
  // As a headword, "$x$y" is scanned from index 1 and cut at index 2, leaving "$x"; "^up~" is
  // refused at index 0, so nothing is left.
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

TEST(TextFilter, EveryByteValueAtEveryPositionOfALongDefinition) {
  // The filter looks at several bytes at a time: a refused byte must stop
  // it wherever it lies, up to the longest definition.
  for (std::size_t position : {0u, 1u, 7u, 8u, 9u, 15u, 16u, 500u, 1015u, 1016u, 1018u}) {
    // Positions 7, 8 and 9 lie around the first word boundary, and 1016 (127 * 8) begins the word
    // that would also hold the terminator at 1019.
    for (int ch = 1; ch < 256; ++ch) {
      std::string text(1019, 'a');
      text[position] = static_cast<char>(ch);
      std::string expected =
          is_allowed_char(static_cast<unsigned char>(ch)) ? text : text.substr(0, position);
      ASSERT_EQ(expected, filtered(text, 1)) << position << " " << ch;
    }
  }
}

}  // namespace
