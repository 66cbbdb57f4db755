#include "output/text_filter.h"

#include <array>

namespace {

constexpr unsigned char lower_c_locale(unsigned char ch) {
  return (ch >= 'A' && ch <= 'Z') ? static_cast<unsigned char>(ch - 'A' + 'a') : ch;
}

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
        in_allowed_chars(lower_c_locale(static_cast<unsigned char>(ch))));
  return table;
}

constexpr std::array<unsigned char, 256> allowed_table = build_allowed_table();

static_assert(sizeof allowed_chars - 1 == 69, "the permitted set is written out in full");

}  // namespace

int is_allowed_char(unsigned char ch) {
  return allowed_table[ch];
}

void filter_text(char* text, int is_definition) {
  char* p = text;
  if (!is_definition && *p != '\0') {
    // A headword's first byte is never taken for a '$' cut.
    if (!allowed_table[static_cast<unsigned char>(*p)]) {
      *p = '\0';
      return;
    }
    ++p;
    for (; *p != '\0'; ++p) {
      if (*p == '$' || !allowed_table[static_cast<unsigned char>(*p)])
        break;
    }
    *p = '\0';
    return;
  }
  while (allowed_table[static_cast<unsigned char>(*p)])
    ++p;
  *p = '\0';
}
