/*
 * Byte-wise helpers for NUL-terminated texts that allocate nothing.
 */
#include "common/text_buffer.h"

#include <cstring>

int find_char(const char* text, char ch) {
  for (int i = 0; text[i] != '\0'; ++i) {
    if (text[i] == ch)
      return i;
  }
  return -1;
}

bool join_text(char* out, std::size_t size, const char* head, std::size_t head_length,
              const char* tail) {
  std::size_t tail_length = std::strlen(tail);
  // Checking head_length first keeps the subtraction from wrapping. With size 8 and a head of 5, a
  // tail of 2 fits with its terminator and a tail of 3 does not.
  if (head_length >= size || tail_length >= size - head_length)
    return false;
  std::memmove(out, head, head_length);
  std::memcpy(out + head_length, tail, tail_length + 1);
  return true;
}

bool equal_ignoring_case(const char* a, const char* b) {
  for (; *a != '\0' && lower_ascii(*a) == lower_ascii(*b); ++a, ++b) {
  }
  // Equal only if both ended together: "ab" and "ABC" stop at the terminator against 'C'.
  return *a == *b;
}
