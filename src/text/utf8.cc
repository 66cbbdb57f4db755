/*
 * Judges which bytes are well-formed UTF-8, and rests validation and cutting on that one
 * judgement. utf8_point checks nothing itself, so its length must be a positive result of
 * utf8_sequence.
 */
#include "text/utf8.h"

void append_utf8(std::string& out, char32_t point) {
  unsigned char bytes[utf8_most_bytes];
  out.append(reinterpret_cast<const char*>(bytes), encode_utf8(point, bytes));
}

long utf8_sequence(const unsigned char* text, std::size_t available) {
  unsigned char lead = text[0];
  if (lead < 0x80)
    return 1;
  std::size_t length;
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // The second byte's range shuts out overlong forms, surrogates and points past U+10FFFF: E0 80
    // 80 gives -1, as 80 is below A0.
    low = lead == 0xE0 ? 0xA0 : 0x80;
    high = lead == 0xED ? 0x9F : 0xBF;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    low = lead == 0xF0 ? 0x90 : 0x80;
    high = lead == 0xF4 ? 0x8F : 0xBF;
  } else {
    return -1;
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= available || text[i] < low || text[i] > high)
      return -static_cast<long>(i);
    // Only the second byte's range depends on the lead.
    low = 0x80;
    high = 0xBF;
  }
  return static_cast<long>(length);
}

char32_t utf8_point(const unsigned char* text, std::size_t length) {
  if (length == 1)
    return text[0];
  // Strips the lead's length bits: for three bytes the mask is 0x0F, and E2 82 AC gives 0x20AC.
  char32_t point = text[0] & (0xFF >> (length + 1));
  for (std::size_t i = 1; i < length; ++i)
    point = (point << 6) | (text[i] & 0x3F);
  return point;
}

bool is_valid_utf8(const unsigned char* text, std::size_t length) {
  for (std::size_t at = 0; at < length;) {
    if (text[at] < 0x80) {
      ++at;
      continue;
    }
    const long sequence = utf8_sequence(text + at, length - at);
    if (sequence < 0)
      return false;
    at += static_cast<std::size_t>(sequence);
  }
  return true;
}

std::size_t whole_character_cut(const char* text, std::size_t length, std::size_t limit) {
  if (length <= limit)
    return length;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  // The lead byte of a character the cut splits lies at most three bytes
  // before the cut, with only continuation bytes after it.
  for (std::size_t back = 1; back < utf8_most_bytes && back <= limit; ++back) {
    const std::size_t at = limit - back;
    if (is_continuation(bytes[at]))
      continue;
    // Measured to the text's end, not the limit, to see a character cross the cut: 61 C3 A9 cut to
    // 2 finds two bytes at 1, and keeps 1.
    const long sequence = utf8_sequence(bytes + at, length - at);
    return sequence > static_cast<long>(back) ? at : limit;
  }
  // Reached at limit 0, or when only continuation bytes were found.
  return limit;
}
