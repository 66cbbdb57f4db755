#include "text/text_filter.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "common/text_buffer.h"
#include "text/byte_scan.h"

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
static_assert(rule_matches_table(), "the range scanned must agree with the table");

// Index of the first refused byte of the `length` bytes at `text`, or
// `length`.
std::size_t first_refused(const char* text, std::size_t length) {
  return run_within(reinterpret_cast<const unsigned char*>(text), length, 0x20, 0x7D, "*^`");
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
