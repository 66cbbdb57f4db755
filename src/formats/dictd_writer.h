// dictd databases, as dictionary servers (RFC 2229) serve them: a pair of
// files named after one stem.
//
//   STEM.index    a line an entry: "KEY<TAB>OFFSET<TAB>LENGTH[<TAB>WORD]",
//                 the numbers in dictd's base 64, sorted by the keys'
//                 bytes, as dictfmt --utf8 --index-keep-orig lays it out
//   STEM.dict.dz  the entries, in the glossary's order after the
//                 database's own, as dictzip (dictzip.h); STEM.dict,
//                 uncompressed, past what dictzip's index can hold
//
// An entry's text is its headword on a line, then its definition with
// its line breaks kept, wrapped at spaces so that no line passes 72
// characters, a line without spaces broken where it must.
#ifndef DAREVE_FORMATS_DICTD_WRITER_H_
#define DAREVE_FORMATS_DICTD_WRITER_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "formats/format_row.h"

// Its row of the format table.
extern const format_info dictd_format;

// The headword as the database shows it: each run of white space one
// space, both ends trimmed.
std::string dictd_headword(std::string_view headword);

// The key the server looks a headword up by: every letter and digit of
// `headword` (as dictd_headword gives it) in lower case, white space a
// space, everything else dropped, runs of spaces one space; by Unicode's
// data (unicode_tables.h).
std::string dictd_key(std::string_view headword);

// `value` in dictd's base 64: digits A-Z a-z 0-9 + /, the most
// significant first, no padding; zero is "A".
std::string dictd_number(std::uint64_t value);

// `definition` wrapped: each line of it that passes 72 characters (code
// points) broken at its last space within them, or where none is at the
// 72nd; every line ended by a line break, trailing line breaks dropped.
std::string dictd_wrapped(std::string_view definition);

#endif  // DAREVE_FORMATS_DICTD_WRITER_H_
