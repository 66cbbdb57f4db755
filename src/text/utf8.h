// UTF-8 in one place: sequences told apart from malformed bytes, code
// points decoded and encoded, texts walked character by character and cut
// at a character's end.
#ifndef DAREVE_TEXT_UTF8_H_
#define DAREVE_TEXT_UTF8_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The most bytes UTF-8 takes for one code point.
constexpr std::size_t utf8_most_bytes = 4;

// Bytes a decoder may write for `length` bytes of text in any encoding of
// ours: three for each byte (a byte becomes at most one character below
// U+10000, or U+FFFD), and room for a last character's four.
constexpr std::size_t utf8_room(std::size_t length) {
  return 3 * length + utf8_most_bytes;
}

// Returns true when `byte` continues a character (10xxxxxx).
constexpr bool is_continuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

// Stores the UTF-8 bytes of `point` (at most U+10FFFF) at `out`, room for
// utf8_most_bytes.  Returns how many.
constexpr std::size_t encode_utf8(char32_t point, unsigned char* out) {
  if (point < 0x80) {
    out[0] = static_cast<unsigned char>(point);
    return 1;
  }
  if (point < 0x800) {
    out[0] = static_cast<unsigned char>(0xC0 | (point >> 6));
    out[1] = static_cast<unsigned char>(0x80 | (point & 0x3F));
    return 2;
  }
  if (point < 0x10000) {
    out[0] = static_cast<unsigned char>(0xE0 | (point >> 12));
    out[1] = static_cast<unsigned char>(0x80 | ((point >> 6) & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | (point & 0x3F));
    return 3;
  }
  out[0] = static_cast<unsigned char>(0xF0 | (point >> 18));
  out[1] = static_cast<unsigned char>(0x80 | ((point >> 12) & 0x3F));
  out[2] = static_cast<unsigned char>(0x80 | ((point >> 6) & 0x3F));
  out[3] = static_cast<unsigned char>(0x80 | (point & 0x3F));
  return 4;
}

// Appends the UTF-8 bytes of `point` to `out`.
void append_utf8(std::string& out, char32_t point);

// Returns the length of the well-formed UTF-8 sequence at `text`
// (`available` bytes there, at least one), or, when there is none, minus
// the length of its maximal invalid subpart (at least 1): well-formed as
// Unicode defines it, no overlong form, no surrogate, nothing past
// U+10FFFF.
long utf8_sequence(const unsigned char* text, std::size_t available);

// The code point of the well-formed sequence of `length` bytes at `text`.
char32_t utf8_point(const unsigned char* text, std::size_t length);

// Returns true when the `length` bytes at `text` are well-formed UTF-8.
bool is_valid_utf8(const unsigned char* text, std::size_t length);

// Calls `each(point, bytes)` with every character of `text` and its
// bytes; a byte of no well-formed sequence is a character of its own.
template <typename Each>
void for_each_character(std::string_view text, Each each) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  for (std::size_t at = 0; at < text.size();) {
    const long sequence = utf8_sequence(bytes + at, text.size() - at);
    const std::size_t size = sequence > 0 ? static_cast<std::size_t>(sequence) : 1;
    each(sequence > 0 ? utf8_point(bytes + at, size) : char32_t(bytes[at]), text.substr(at, size));
    at += size;
  }
}

// Returns how many of the `length` bytes of `text` a cut to `limit` bytes
// keeps: all when they fit; else `limit`, less the bytes of a well-formed
// UTF-8 sequence that the cut would split, so that no character is cut in
// two.  Bytes of a single-byte code page and malformed sequences are cut
// at `limit` as they come.
std::size_t whole_character_cut(const char* text, std::size_t length, std::size_t limit);

#endif  // DAREVE_TEXT_UTF8_H_
