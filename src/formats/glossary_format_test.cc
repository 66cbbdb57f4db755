/*
 * Compares the block compose_header fills with the text expected_header gives for the same
 * answers: odd bytes, the longest answers and named languages. ASSERT_TRUE comes first, so a
 * refused block is not compared.
 */
#include "formats/glossary_format.h"

#include <gtest/gtest.h>

#include <string>

#include "expected_header.h"

namespace {

TEST(Header, AnswersFillTitleAuthorDescriptionUnchanged) {
  struct {
    const char *title, *author, *description;
  } cases[] = {
      {"T1", "A1", "D1"},
      {"", "", ""},
      // Bytes the filter would cut, and printf directives, go in as typed.
      {"*caf\xE9*", "100%s", "~`^"},
  };
  header_block header_text;
  for (const auto& c : cases) {
    ASSERT_TRUE(compose_header(header_text, c.title, c.author, c.description));
    EXPECT_EQ(expected_header(c.title, c.author, c.description), header_text.data());
  }
}

TEST(Header, LongestTextsFit) {
  // Together these take 30 + 30 + 126 + 30 + 30 = 246 of the block's 1024 bytes.
  std::string title(max_title_length, 't'), author(max_author_length, 'a'),
      description(max_description_length, 'd'), source(max_language_length, 's'),
      target(max_language_length, 'g');
  header_block header_text;
  ASSERT_TRUE(compose_header(header_text, title.c_str(), author.c_str(), description.c_str(), source.c_str(),
                              target.c_str()));
  EXPECT_EQ(expected_header(title, author, description, source, target), header_text.data());
}

TEST(Header, LanguagesFillTheirLines) {
  header_block header_text;
  // The literal is split because the hex escape would otherwise take the "a" of "ais" as another
  // digit.
  ASSERT_TRUE(compose_header(header_text, "T", "A", "D", "English", "Fran\xC3\xA7" "ais"));
  EXPECT_EQ(expected_header("T", "A", "D", "English", "Fran\xC3\xA7" "ais"), header_text.data());
}

}  // namespace
