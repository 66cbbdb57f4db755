// The rules on characters of the texts, in one place: what each character
// becomes in the output, as an entry that the decoder copies or acts on.
// Everything here is constexpr, so that the decoding tables are built
// from it as constant data (encoding_tables.cc).
#ifndef DAREVE_TEXT_CHARACTERS_H_
#define DAREVE_TEXT_CHARACTERS_H_

#include <array>
#include <cstddef>
#include <cstdint>

#include "text/utf8.h"

namespace characters {

constexpr char32_t replacement = 0xFFFD;

// Entries of the single-byte tables that are no code point.
constexpr std::uint16_t hole = 0xFFFF;       // the byte is no character
constexpr std::uint16_t lead_byte = 0xFFFE;  // it begins a pair

// An entry: in its top byte how many bytes of UTF-8 it stands for (1 to
// 3), or one of these kinds; below, the UTF-8 bytes in order from the
// low byte, or for a control the character itself.
constexpr std::uint32_t control_kind = 0;   // a control: runs become a space
constexpr std::uint32_t replaced_kind = 4;  // U+FFFD, counted
constexpr std::uint32_t lead_kind = 5;      // it begins a pair
constexpr std::uint32_t four_kind = 6;      // four bytes of UTF-8, in `bytes`

// U+0001 to U+001F and U+007F: line breaks, tabs and the rest.  A run of
// them is one space, except where a definition keeps its line breaks.
constexpr bool is_control(char32_t point) {
  return (point >= 0x01 && point <= 0x1F) || point == 0x7F;
}

// A C1 control (U+0080 to U+009F) is no real text: what windows-1252
// read as iso-8859-1 gives.
constexpr bool is_c1_control(char32_t point) {
  return point >= 0x80 && point <= 0x9F;
}

// The entry of the code point `point` (below U+10000; `replacement` for
// no character).
constexpr std::uint32_t utf8_entry(char32_t point) {
  if (is_control(point))
    return (control_kind << 24) | point;
  if (point == replacement || is_c1_control(point))
    return (replaced_kind << 24) | 0xBDBFEFu;  // EF BF BD
  unsigned char bytes[utf8_most_bytes] = {};
  const std::size_t length = encode_utf8(point, bytes);
  return static_cast<std::uint32_t>(length << 24) | bytes[0] | (bytes[1] << 8) |
         (bytes[2] << 16);
}

// The entries of the 256 bytes of a single-byte table `points` (hole and
// lead_byte as above).
constexpr std::array<std::uint32_t, 256> byte_entries(const std::uint16_t (&points)[256]) {
  std::array<std::uint32_t, 256> entries{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    const std::uint16_t point = points[byte];
    entries[byte] = point == lead_byte ? lead_kind << 24
                    : point == hole    ? utf8_entry(replacement)
                                       : utf8_entry(point);
  }
  return entries;
}

// The entries of the bytes as stored, for the full text without an
// encoding: ASCII by its rules, every other byte kept as it is.
constexpr std::array<std::uint32_t, 256> stored_byte_entries() {
  std::array<std::uint32_t, 256> entries{};
  for (unsigned byte = 0; byte < 256; ++byte)
    entries[byte] = byte < 0x80 ? utf8_entry(byte) : (1u << 24) | byte;
  return entries;
}

}  // namespace characters

#endif  // DAREVE_TEXT_CHARACTERS_H_
