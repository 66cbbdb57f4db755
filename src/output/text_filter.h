// The character filter applied to every headword and definition: a text
// ends at its first byte outside a plain ASCII set, a headword also at its
// first '$' after its first byte.  The kept part is never changed.
#ifndef DAREVE_OUTPUT_TEXT_FILTER_H_
#define DAREVE_OUTPUT_TEXT_FILTER_H_

#include <cstddef>

#include "common/conversion.h"
#include "common/text_buffer.h"

// The permitted characters, compared after lower-casing A to Z.  Some occur
// twice; only membership matters.
constexpr char allowed_chars[] =
    "abcdefghijklmnopqrstuvwxyz 0123456789!@#$%&8()_-+=|{}[]<>\"',.%%/\\:;!?";

// Returns 1 when `ch`, lower-cased as in the C locale, is one of
// `allowed_chars`, otherwise 0.  The zero byte is never permitted.
int is_allowed_char(unsigned char ch);

// Cuts the text in `text` in place: at its first refused byte, and for a
// headword (`is_definition` 0) also at its first '$' after position 0.
// Returns the length of the text kept, and sets *cut (when given) to true
// when a refused byte ended it before its end (a headword's '$' cut is
// part of the format, no such loss).
// Precondition: the text ends with a zero byte inside the buffer, and
// every byte of the buffer has been written once (any value): the filter
// looks at whole words and may read past the terminator, never write.
std::size_t filter_text(text_buffer& text, int is_definition, bool* cut = nullptr);

// Returns 1 when the headword in `text` begins a term to be written: with
// an ASCII letter; with the full text, with any byte but a zero byte, a
// control byte (0x01 to 0x1F, 0x7F), a space, '#' and ';'.
int starts_a_term(const text_buffer& text, text_rules rules);

// Keeps the whole text in `text` in place, every byte as stored, except
// that each run of control bytes (0x01 to 0x1F, and 0x7F: line breaks,
// tabs) becomes one space; a headword (`is_definition` 0) still ends at
// its first '$' after position 0.  Returns the length of the text kept.
// Precondition: the text ends with a zero byte inside the buffer.
std::size_t keep_full_text(text_buffer& text, int is_definition);

#endif  // DAREVE_OUTPUT_TEXT_FILTER_H_
