#include "output/text_filter.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace {

// Returns 1 when `ch` is one of allowed_chars (never the terminator).
constexpr int in_allowed_chars(unsigned char ch) {
  for (const char* p = allowed_chars; *p != '\0'; ++p) {
    if (static_cast<unsigned char>(*p) == ch)
      return 1;
  }
  return 0;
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

// 1 when some byte of `word` is zero (exact, as a whole-word answer).
constexpr bool has_zero_byte(std::uint64_t word) {
  return ((word - ones) & ~word & highs) != 0;
}

// 1 when some byte of `word` is refused.
constexpr bool has_refused_byte(std::uint64_t word) {
  bool below_space = ((word - ones * 0x20) & ~word & highs) != 0;
  bool above_brace = (((word + ones * (127 - 0x7D)) | word) & highs) != 0;
  return below_space || above_brace || has_zero_byte(word ^ (ones * '*')) ||
         has_zero_byte(word ^ (ones * '^')) || has_zero_byte(word ^ (ones * '`'));
}

// Index of the first refused byte of `text` from `start` on, looking at
// whole words while they lie inside the buffer.  The terminating zero is
// refused, so the scan always stops inside the buffer.
std::size_t first_refused(const text_buffer& text, std::size_t start) {
  std::size_t i = start;
  for (; i + sizeof(std::uint64_t) <= text.size(); i += sizeof(std::uint64_t)) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, sizeof word);
    if (has_refused_byte(word))
      break;
  }
  while (i < text.size() && allowed_table[static_cast<unsigned char>(text[i])])
    ++i;
  return i < text.size() ? i : text.size() - 1;
}

}  // namespace

int is_allowed_char(unsigned char ch) {
  return allowed_table[ch];
}

std::size_t filter_text(text_buffer& text, int is_definition, bool* cut) {
  std::size_t end;
  if (!is_definition && allowed_table[static_cast<unsigned char>(text[0])]) {
    // A headword's first byte is never taken for a '$' cut.
    end = 1;
    while (end + 1 < text.size() && text[end] != '$' &&
           allowed_table[static_cast<unsigned char>(text[end])])
      ++end;
  } else {
    end = first_refused(text, 0);
  }
  if (cut != nullptr)
    *cut = text[end] != '\0' && (is_definition || text[end] != '$' || end == 0);
  text[end] = '\0';
  return end;
}

int starts_a_term(const text_buffer& text, text_rules rules) {
  unsigned char first = static_cast<unsigned char>(text[0]);
  if (rules == text_rules::plain)
    return (first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z');
  // A line that began with '#' or ';' would read as a header or comment
  // line, and a blank or space-led headword as none.
  return first > ' ' && first != 0x7F && first != '#' && first != ';';
}

std::size_t keep_full_text(text_buffer& text, int is_definition) {
  std::size_t kept = 0;
  bool in_controls = false;
  for (std::size_t at = 0; text[at] != '\0'; ++at) {
    unsigned char ch = static_cast<unsigned char>(text[at]);
    if (!is_definition && at > 0 && ch == '$')
      break;
    bool control = ch < 0x20 || ch == 0x7F;
    if (!control)
      text[kept++] = static_cast<char>(ch);
    else if (!in_controls)
      text[kept++] = ' ';
    in_controls = control;
  }
  text[kept] = '\0';
  return kept;
}
