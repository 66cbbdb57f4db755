// Which terms are written, and the plain rules' character filter: under
// them a text ends at its first byte outside a plain ASCII set.  The kept
// part is never changed.
#ifndef DAREVE_TEXT_TEXT_FILTER_H_
#define DAREVE_TEXT_TEXT_FILTER_H_

#include <cstddef>
#include <string_view>

#include "text/text_rules.h"

// The permitted characters, compared after lower-casing A to Z.  Some occur
// twice; only membership matters.
constexpr char allowed_chars[] =
    "abcdefghijklmnopqrstuvwxyz 0123456789!@#$%&8()_-+=|{}[]<>\"',.%%/\\:;!?";

// Returns true when `ch`, lower-cased as in the C locale, is one of
// `allowed_chars`, otherwise 0.  The zero byte is never permitted.
bool is_allowed_char(unsigned char ch);

// Returns how many bytes of `text` the plain rules keep: those before its
// first refused byte.
std::size_t plain_length(std::string_view text);

// Returns true when the stored `headword` begins a term to be written:
// by the plain rules, when it begins with an ASCII letter; by the full
// text, with any byte but a control byte (0x01 to 0x1F, 0x7F), a space,
// '#' and ';' (a line that began with '#' or ';' would read as a header
// or comment line of the glossary source, and a blank or space-led
// headword as none); by the UTF-8 formats', when it is not empty.
bool starts_a_term(std::string_view headword, text_rules rules);

#endif  // DAREVE_TEXT_TEXT_FILTER_H_
