// StarDict dictionaries, as GoldenDict, KOReader and sdcv read them: a set
// of three files named after one stem.
//
//   STEM.ifo      the description: UTF-8 "key=value" lines, LF ended
//   STEM.idx      per headword: its UTF-8 bytes, a zero byte, and the
//                 32-bit big-endian offset and size of its definition,
//                 sorted as the readers search (term_sorter.h)
//   STEM.dict.dz  the entries' texts, in the index's order, as dictzip
//                 (dictzip.h); STEM.dict, uncompressed, past what
//                 dictzip's index can hold
//
// Headwords are trimmed of spaces and cut to 255 bytes at a character's
// end; a headword left empty is left out.  The terms of one headword (the
// same bytes) make one entry, as the readers show one entry a headword:
// their definitions in the glossary's order, joined by an empty line.
// When a definition is HTML (html_text.h) the dictionary is one of HTML
// ("sametypesequence=h"): there every line break is written "<br>", every
// other definition is escaped so that it reads as it is, and the
// definitions of an entry are joined by "<hr>".
#ifndef DAREVE_FORMATS_STARDICT_WRITER_H_
#define DAREVE_FORMATS_STARDICT_WRITER_H_

#include <cstdint>
#include <memory>
#include <string_view>

#include "formats/format_row.h"

// Offsets and sizes are 32 bits: the data reaches at most 4 GiB.  A build
// may set it lower, so that the tests reach the limit with little data.
#ifndef DAREVE_STARDICT_MOST_DATA
#define DAREVE_STARDICT_MOST_DATA 0xFFFFFFFFull
#endif
constexpr std::uint64_t stardict_most_data = DAREVE_STARDICT_MOST_DATA;

// Its row of the format table.
extern const format_info stardict_format;

// ASCII letters folded, bytes unsigned, ties by the bytes themselves: the
// order StarDict's readers search their index in (g_ascii_strcasecmp,
// then strcmp).
int stardict_order(std::string_view a, std::string_view b);

#endif  // DAREVE_FORMATS_STARDICT_WRITER_H_
