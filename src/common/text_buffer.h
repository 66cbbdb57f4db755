// Shared text types and the byte search used across the converter.
#ifndef DAREVE_COMMON_TEXT_BUFFER_H_
#define DAREVE_COMMON_TEXT_BUFFER_H_

#include <array>
#include <cstddef>

// One headword or definition as a NUL-terminated byte string.  Sized for
// the longest definition read (1019 bytes) plus "\r\n\r\n" and the zero.
constexpr std::size_t text_buffer_size = 1024;
using text_buffer = std::array<char, text_buffer_size>;

// Longest definition kept; the rest of a longer one is stepped over.
constexpr std::size_t max_definition_length = 1019;

// Returns the index of the first byte `ch` in the NUL-terminated `text`,
// or -1 when it does not occur or the text is empty.
int find_char(const char* text, char ch);

#endif  // DAREVE_COMMON_TEXT_BUFFER_H_
