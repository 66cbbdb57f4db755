// The encodings of a glossary's texts that --encoding names, and their
// decoding to UTF-8 by tables of the project's own (encoding_tables.h),
// the same on every system.
#ifndef DAREVE_TEXT_ENCODING_H_
#define DAREVE_TEXT_ENCODING_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "text/encoding_tables.h"
#include "text/utf8.h"

enum class encoding_kind {
  utf8,
  utf8_with_strays,  // UTF-8, each byte of no valid sequence read as
                     // windows-1252: UTF-8 text with a few bytes pasted in
  single_byte,
  double_byte,
};

struct encoding {
  const char* name;  // as the README lists it
  encoding_kind kind;
  const encoding_tables::table* table;  // nullptr for UTF-8
};

// The bytes as they are stored: what the full text writes without
// --encoding.  Its ASCII follows the rules on characters, every other
// byte is kept; no name finds it.
extern const encoding stored_bytes;

// UTF-8 with its stray bytes read as windows-1252, as --encoding auto
// reads a text it finds UTF-8; named "utf-8", found by no name.
extern const encoding utf8_with_strays;

// What a decoding met, added up.
struct decode_counts {
  long long replaced = 0;   // U+FFFD written for text not valid in the
                            // encoding
  long long strays = 0;     // bytes of no UTF-8 sequence read as
                            // windows-1252 (utf8_with_strays)
  long long multibyte = 0;  // well-formed UTF-8 sequences of two bytes or
                            // more (the UTF-8 encodings)
};

// The name --encoding takes for the encoding told from each glossary's
// text (detection.h); no encoding of the list bears it.
constexpr char auto_encoding[] = "auto";

// Returns the encoding `name` names, its own name or one of its labels, in
// any letter case, or nullptr.
const encoding* find_encoding(const char* name);

// Prints each encoding on a line of `out`: its name, and after ": " the
// labels it also answers to, separated by ", ".
void print_encoding_names(std::FILE* out);

// What a decoded text keeps of its control characters.
enum class controls {
  runs_as_space,   // each run of U+0001 to U+001F and U+007F becomes one space
  keep_breaks,     // CR LF, LF and CR become one LF each and a tab stays a
                   // tab; each run of the others becomes one space
};

// Decodes the `length` bytes at `text` (no zero byte among them) by
// `enc` into UTF-8 at `out` (room for utf8_room(length) bytes), by the
// rules on characters (characters.h): control characters as `keep` says;
// a C1 control (U+0080 to U+009F), a byte the table leaves undefined and
// a sequence not valid in `enc` become U+FFFD, each counted in
// counts.replaced (in utf8_with_strays each byte of it is read as
// windows-1252 instead, counted in counts.strays).
// In UTF-8, one U+FFFD stands for each maximal invalid subpart; in a
// double-byte encoding a byte that cannot begin a character gives one,
// and so does a lead byte with a byte that cannot follow it, that byte
// read again when it is ASCII.  Returns the bytes written (no
// terminator).
std::size_t decode_to_utf8(const encoding& enc, const unsigned char* text, std::size_t length,
                           char* out, decode_counts& counts,
                           controls keep = controls::runs_as_space);

#endif  // DAREVE_TEXT_ENCODING_H_
