// What a dictd index key keeps of each character, and the lower case of
// letters: tables generated once by tools/unicode/make_tables.py from the
// Unicode Character Database, the same on every system (a C library's
// character classes are not: Windows has none for UTF-8).
#ifndef DAREVE_TEXT_UNICODE_TABLES_H_
#define DAREVE_TEXT_UNICODE_TABLES_H_

#include <cstddef>

namespace unicode_tables {

enum class character_kind : unsigned char {
  other,            // dropped from a key
  letter_or_digit,  // kept, in lower case
  space,            // white space: a space
};

// Characters of one kind, first to last.
struct character_range {
  char32_t first, last;
  character_kind kind;
};

// A letter and its lower case.
struct case_mapping {
  char32_t from, to;
};

// The ranges of letters and digits and of white space, in order; every
// other character is of kind other.
extern const character_range kinds[];
extern const std::size_t kind_count;

// The letters whose lower case is another character, in order.
extern const case_mapping lower_cases[];
extern const std::size_t lower_case_count;

}  // namespace unicode_tables

#endif  // DAREVE_TEXT_UNICODE_TABLES_H_
