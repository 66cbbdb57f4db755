// ASCII's classes of bytes, as markup and escapes name them: the C
// locale's, whatever the program's.  (Letter case: common/text_buffer.h.)
#ifndef DAREVE_TEXT_ASCII_H_
#define DAREVE_TEXT_ASCII_H_

constexpr bool is_ascii_letter(char ch) {
  return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
}

constexpr bool is_ascii_digit(char ch) {
  return ch >= '0' && ch <= '9';
}

constexpr bool is_hex_digit(char ch) {
  return is_ascii_digit(ch) || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F');
}

#endif  // DAREVE_TEXT_ASCII_H_
