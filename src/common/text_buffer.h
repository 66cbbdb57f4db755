// Shared text types and the byte search used across the converter.
#ifndef DAREVE_COMMON_TEXT_BUFFER_H_
#define DAREVE_COMMON_TEXT_BUFFER_H_

#include <array>
#include <cstddef>

// Longest headword stored: its length is one byte.
constexpr std::size_t max_headword_length = 255;

// Longest definition kept; the rest of a longer one is stepped over.
constexpr std::size_t max_definition_length = 1019;

// Longest definition kept with the full text: every byte a definition's
// 16-bit length can state.
constexpr std::size_t max_full_definition_length = 65535;

// One headword or definition as a NUL-terminated byte string.  Sized for
// the longest definition read, plus "\r\n\r\n" and the zero (the
// writing stage checks that it fits).
constexpr std::size_t text_buffer_size = max_full_definition_length + 5;
using text_buffer = std::array<char, text_buffer_size>;

// Lower-cases A to Z only, as the C locale does; every other byte stays.
constexpr char lower_ascii(char ch) {
  return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
}

// Returns true when the texts `a` and `b` are equal, ASCII letter case
// ignored.
bool equal_ignoring_case(const char* a, const char* b);

// Writes the first `head_length` bytes of `head`, then the NUL-terminated
// `tail`, into `out` (room for `size` bytes); `head` may be `out` itself.
// Returns true, or false when the result would not fit, leaving `out` unchanged.
bool join_text(char* out, std::size_t size, const char* head, std::size_t head_length,
              const char* tail);

// Returns the index of the first byte `ch` in the NUL-terminated `text`,
// or -1 when it does not occur or the text is empty.
int find_char(const char* text, char ch);

#endif  // DAREVE_COMMON_TEXT_BUFFER_H_
