// Finding, in a text, the bytes a writer cannot copy as they are (the
// escapes of tab-separated text, the markup of XML and HTML): one scanner
// over a table of the bytes that need care, so that the runs between them
// go out whole.
#ifndef DAREVE_TEXT_BYTE_SCAN_H_
#define DAREVE_TEXT_BYTE_SCAN_H_

#include <cstddef>
#include <string_view>

// A set of bytes, as constant data.
struct byte_set {
  bool contains[256];
};

// The set of the bytes of `bytes`.
constexpr byte_set bytes_of(std::string_view bytes) {
  byte_set set{};
  for (char ch : bytes)
    set.contains[static_cast<unsigned char>(ch)] = true;
  return set;
}

// Returns the index of the first byte of `text` from `at` on that `set`
// holds, or the text's size when there is none.
inline std::size_t find_byte_in(std::string_view text, std::size_t at, const byte_set& set) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  // Four bytes a step: the table's loads overlap, and most texts have long
  // runs between the bytes that need care.
  for (; at + 4 <= size; at += 4) {
    if (set.contains[bytes[at]] | set.contains[bytes[at + 1]] | set.contains[bytes[at + 2]] |
        set.contains[bytes[at + 3]])
      break;
  }
  while (at < size && !set.contains[bytes[at]])
    ++at;
  return at;
}

#endif  // DAREVE_TEXT_BYTE_SCAN_H_
