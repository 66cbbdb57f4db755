/*
 * Runs find_char over a table: first of several matches, a match at index 0, none, and empty text.
 */
#include "common/text_buffer.h"

#include <gtest/gtest.h>

TEST(FindChar, FirstOccurrenceOrMinusOne) {
  // Searching for the terminator gives -1, because the scan stops there before comparing.
  struct {
    const char* text;
    char ch;
    int expected;
  } cases[] = {
      {"dict.qdx", '.', 4},  {"a.b.c", '.', 1}, {".qdx", '.', 0},
      {"dict", '.', -1},     {"", '.', -1},     {"abc", '\0', -1},
      {"x$y$", '$', 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.expected, find_char(c.text, c.ch)) << c.text;
}
