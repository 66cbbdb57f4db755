// Finding, in a text, the bytes that need care: one scanner over a table
// of them, so that the runs between them go out whole; the escape tables
// of the formats (HTML text, XML text, tab-separated fields), each the one
// place that says which bytes need care, what each is written as and how
// much it grows a text; and one scanner of runs of bytes within a range,
// eight bytes a step.
#ifndef DAREVE_TEXT_BYTE_SCAN_H_
#define DAREVE_TEXT_BYTE_SCAN_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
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

// --- Escapes ---

// One byte a format cannot take as it is, and what it writes instead.
struct escape {
  char byte;
  std::string_view written;
};

// A format's escapes as constant data.
struct escape_table {
  byte_set bytes;                   // the bytes that need care
  std::string_view written[256];    // what each of them is written as
  unsigned char growth[256];        // the bytes each adds to a text
};

// The table of the escapes `list`.
template <std::size_t N>
constexpr escape_table escapes_of(const escape (&list)[N]) {
  escape_table table{};
  for (const escape& e : list) {
    const auto byte = static_cast<unsigned char>(e.byte);
    table.bytes.contains[byte] = true;
    table.written[byte] = e.written;
    table.growth[byte] = static_cast<unsigned char>(e.written.size() - 1);
  }
  return table;
}

// Passes `text` to `out` (a function taking a std::string_view and
// answering true or false) with the escapes of `table`: the runs between
// the bytes that need care as they are.  Returns false as soon as `out`
// does.
template <typename Out>
bool put_escaped(std::string_view text, const escape_table& table, Out out) {
  for (std::size_t at = 0;;) {
    const std::size_t special = find_byte_in(text, at, table.bytes);
    if (special > at && !out(text.substr(at, special - at)))
      return false;
    if (special == text.size())
      return true;
    if (!out(table.written[static_cast<unsigned char>(text[special])]))
      return false;
    at = special + 1;
  }
}

// The bytes `text` takes once escaped by `table`.
inline std::uint64_t escaped_size(std::string_view text, const escape_table& table) {
  std::uint64_t size = text.size();
  for (char ch : text)
    size += table.growth[static_cast<unsigned char>(ch)];
  return size;
}

// --- Runs within a range ---

namespace byte_scan_detail {

constexpr std::uint64_t ones = 0x0101010101010101ull;
constexpr std::uint64_t highs = 0x8080808080808080ull;

// True when some byte of `word` is zero.
constexpr bool has_zero_byte(std::uint64_t word) {
  return ((word - ones) & ~word & highs) != 0;
}

// True when some byte of `word` lies outside `low` to `high` (at most
// 0x7F), or is one of the `N - 1` bytes of `excluded`.
template <std::size_t N>
constexpr bool has_byte_outside(std::uint64_t word, unsigned char low, unsigned char high,
                                const char (&excluded)[N]) {
  bool outside = ((word - ones * low) & ~word & highs) != 0 ||
                 (((word + ones * (0x7F - high)) | word) & highs) != 0;
  for (std::size_t i = 0; i + 1 < N; ++i)
    outside = outside || has_zero_byte(word ^ (ones * static_cast<unsigned char>(excluded[i])));
  return outside;
}

}  // namespace byte_scan_detail

// Returns the length of the run that begins the `length` bytes at `text`
// of bytes from `low` to `high` (at most 0x7F) but those of `excluded`:
// whole words of eight bytes first, where runs are long.
template <std::size_t N>
inline std::size_t run_within(const unsigned char* text, std::size_t length, unsigned char low,
                              unsigned char high, const char (&excluded)[N]) {
  std::size_t at = 0;
  for (; at + sizeof(std::uint64_t) <= length; at += sizeof(std::uint64_t)) {
    std::uint64_t word;
    std::memcpy(&word, text + at, sizeof word);
    if (byte_scan_detail::has_byte_outside(word, low, high, excluded))
      break;
  }
  while (at < length && text[at] >= low && text[at] <= high &&
         std::memchr(excluded, text[at], N - 1) == nullptr)
    ++at;
  return at;
}

#endif  // DAREVE_TEXT_BYTE_SCAN_H_
