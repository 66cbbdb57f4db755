#include "text/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Utf8, SequencesPointsAndCuts) {
  // The length of the sequence at the start, or minus its maximal invalid
  // subpart, and the code point of a well-formed one.
  struct {
    std::string text;
    long sequence;
    char32_t point;
  } const sequences[] = {
      {"a", 1, 'a'},
      {"\xC3\xA9", 2, 0xE9},
      {"\xE2\x82\xAC", 3, 0x20AC},
      {"\xF0\x9F\x98\x80", 4, 0x1F600},
      {"\xC0\xAF", -1, 0},           // overlong
      {"\xE0\x80\x80", -1, 0},       // overlong
      {"\xED\xA0\x80", -1, 0},       // a surrogate
      {"\xF4\x90\x80\x80", -1, 0},   // past U+10FFFF
      {"\xE2\x82", -2, 0},           // cut short
      {"\xF0\x9F\x98x", -3, 0},
      {"\x80", -1, 0},
  };
  for (const auto& s : sequences) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(s.text.data());
    EXPECT_EQ(s.sequence, utf8_sequence(bytes, s.text.size())) << s.text;
    if (s.sequence > 0) {
      EXPECT_EQ(s.point, utf8_point(bytes, static_cast<std::size_t>(s.sequence)));
      std::string encoded;
      append_utf8(encoded, s.point);
      EXPECT_EQ(s.text, encoded);
    }
    EXPECT_EQ(s.sequence == static_cast<long>(s.text.size()), is_valid_utf8(bytes, s.text.size()));
  }
  // A cut never splits a well-formed character; other bytes are cut as
  // they come.
  struct {
    std::string text;
    std::size_t limit, kept;
  } const cuts[] = {
      {"abc", 5, 3},          {"abc", 2, 2},
      {"a\xC3\xA9", 2, 1},    {"a\xC3\xA9", 3, 3},
      {"\xE2\x82\xAC!", 2, 0}, {"\xF0\x9F\x98\x80", 3, 0},
      {"\xE9\xE9\xE9", 2, 2}, {"a\xC3", 1, 1},
  };
  for (const auto& c : cuts)
    EXPECT_EQ(c.kept, whole_character_cut(c.text.data(), c.text.size(), c.limit)) << c.text;
}

TEST(Utf8, EveryCharacterWithItsBytes) {
  std::vector<char32_t> points;
  std::string bytes;
  for_each_character("a\xC3\xA9\x80\xF0\x9F\x98\x80", [&](char32_t point, std::string_view b) {
    points.push_back(point);
    bytes += std::string(b) + "|";
  });
  EXPECT_EQ(std::vector<char32_t>({'a', 0xE9, 0x80, 0x1F600}), points);
  EXPECT_EQ("a|\xC3\xA9|\x80|\xF0\x9F\x98\x80|", bytes);
}

}  // namespace
