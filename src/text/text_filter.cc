#include "text/text_filter.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "common/text_buffer.h"

namespace {

// Returns true when `ch` is one of allowed_chars (never the terminator).
constexpr bool in_allowed_chars(unsigned char ch) {
  for (const char* p = allowed_chars; *p != '\0'; ++p) {
    if (static_cast<unsigned char>(*p) == ch)
      return true;
  }
  return false;
}

// One entry per byte value, so filtering costs a table look-up per byte.
constexpr std::array<unsigned char, 256> build_allowed_table() {
  std::array<unsigned char, 256> table{};
  for (int ch = 1; ch < 256; ++ch)
    table[ch] = static_cast<unsigned char>(
        in_allowed_chars(static_cast<unsigned char>(lower_ascii(static_cast<char>(ch)))));
  return table;
}

constexpr std::array<unsigned char, 256> allowed_table = build_allowed_table();

static_assert(sizeof allowed_chars - 1 == 69, "the permitted set is written out in full");

// The same set as a rule on byte values, for testing eight bytes at once:
// 0x20 to 0x7D except '*', '^' and '`'.
constexpr bool rule_matches_table() {
  for (int ch = 0; ch < 256; ++ch) {
    bool by_rule = ch >= 0x20 && ch <= 0x7D && ch != '*' && ch != '^' && ch != '`';
    if (by_rule != (allowed_table[ch] != 0))
      return false;
  }
  return true;
}
static_assert(rule_matches_table(), "the word test must agree with the table");

constexpr std::uint64_t ones = 0x0101010101010101ull;
constexpr std::uint64_t highs = 0x8080808080808080ull;

// True when some byte of `word` is zero (exact, as a whole-word answer).
constexpr bool has_zero_byte(std::uint64_t word) {
  return ((word - ones) & ~word & highs) != 0;
}

// True when some byte of `word` is refused.
constexpr bool has_refused_byte(std::uint64_t word) {
  bool below_space = ((word - ones * 0x20) & ~word & highs) != 0;
  bool above_brace = (((word + ones * (127 - 0x7D)) | word) & highs) != 0;
  return below_space || above_brace || has_zero_byte(word ^ (ones * '*')) ||
         has_zero_byte(word ^ (ones * '^')) || has_zero_byte(word ^ (ones * '`'));
}

// Index of the first refused byte of the `length` bytes at `text`, or
// `length`, looking at whole words first.
std::size_t first_refused(const char* text, std::size_t length) {
  std::size_t i = 0;
  for (; i + sizeof(std::uint64_t) <= length; i += sizeof(std::uint64_t)) {
    std::uint64_t word;
    std::memcpy(&word, text + i, sizeof word);
    if (has_refused_byte(word))
      break;
  }
  while (i < length && allowed_table[static_cast<unsigned char>(text[i])])
    ++i;
  return i;
}

}  // namespace

bool is_allowed_char(unsigned char ch) {
  return allowed_table[ch];
}

std::size_t plain_length(std::string_view text) {
  return first_refused(text.data(), text.size());
}

bool starts_a_term(std::string_view headword, text_rules rules) {
  if (headword.empty())
    return false;
  const unsigned char first = static_cast<unsigned char>(headword[0]);
  switch (rules) {
    case text_rules::plain:
      return (first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z');
    case text_rules::full:
      return first > ' ' && first != 0x7F && first != '#' && first != ';';
    case text_rules::utf8:
      break;
  }
  return true;
}
