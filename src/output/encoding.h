// The encodings of a glossary's texts that --encoding names, and their
// decoding to UTF-8 by tables of the project's own (encoding_tables.h),
// the same on every system.
#ifndef DAREVE_OUTPUT_ENCODING_H_
#define DAREVE_OUTPUT_ENCODING_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>

enum class encoding_kind { utf8, single_byte, double_byte };

struct encoding {
  const char* name;   // as the README lists it
  encoding_kind kind;
  const std::uint16_t* single;  // code points of single bytes (not UTF-8)
  const std::uint16_t* pairs;   // runs of pairs (double-byte only)
};

// Returns the encoding `name` names, its own name or one of its labels, in
// any letter case, or nullptr.
const encoding* find_encoding(const char* name);

// Prints each encoding on a line of `out`: its name, and after ": " the
// labels it also answers to, separated by ", ".
void print_encoding_names(std::FILE* out);

// Makes `enc` ready to decode: a double-byte encoding's pairs are laid
// out in a table of their own (static storage, one encoding at a time).
void prepare_encoding(const encoding& enc);

// Bytes decode_to_utf8 may write for `length` bytes of text.
constexpr std::size_t utf8_room(std::size_t length) {
  return 3 * length + 4;
}

// Decodes the `length` bytes at `text` (no zero byte among them) by
// `enc`, made ready by prepare_encoding, into UTF-8 at `out` (room for
// utf8_room(length) bytes), on the characters: each run of U+0001 to
// U+001F and U+007F becomes one space; a C1 control (U+0080 to U+009F), a
// byte the table leaves undefined and a sequence not valid in `enc` become
// U+FFFD, each counted in *replaced.  In UTF-8, one U+FFFD stands for each
// maximal invalid subpart; in a double-byte encoding a byte that cannot
// begin a character gives one, and so does a lead byte with a byte that
// cannot follow it, that byte read again when it is ASCII.  Returns the
// bytes written (no terminator).
std::size_t decode_to_utf8(const encoding& enc, const unsigned char* text, std::size_t length,
                           char* out, long long* replaced);

// Returns the length of the well-formed UTF-8 sequence at `text`
// (`available` bytes there, at least one), or, when there is none, minus
// the length of its maximal invalid subpart (at least 1): well-formed as
// Unicode defines it, no overlong form, no surrogate, nothing past
// U+10FFFF.
long utf8_sequence(const unsigned char* text, std::size_t available);

// Returns 1 when the `length` bytes at `text` are well-formed UTF-8.
int is_valid_utf8(const unsigned char* text, std::size_t length);

#endif  // DAREVE_OUTPUT_ENCODING_H_
