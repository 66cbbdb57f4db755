/*
 * Supplies a fixed table that pairs stored terms with their expected written forms, and turns the
 * stored half of such a table into glossary records.
 */
#include "term_tables.h"

#include "fixture_builder.h"

namespace term_tables {

// Only "lines" gives a written definition of its own; the other rows fall back to the stored one.
// "Dollar$2" is written as "Dollar".
std::vector<stored_term> mixed_terms() {
  return {
      {"apple", "a fruit", "apple"},
      {"Zebra", "a striped animal", "Zebra"},
      {"Apple", "a company", "Apple"},
      {"APPLE", "in capitals", "APPLE"},
      {"\xC3\xA9mile", "a name", "\xC3\xA9mile"},
      {"\xD0\x81\xD0\xB6", "a hedgehog", "\xD0\x81\xD0\xB6"},
      {"\xE6\x9D\xB1\xE4\xBA\xAC", "Tokyo", "\xE6\x9D\xB1\xE4\xBA\xAC"},
      {"ice cream", "cold", "ice cream"},
      {"icebox", "a cold box", "icebox"},
      {"ice-cream", "cold too", "ice-cream"},
      {"9", "nine", "9"},
      {"10", "ten", "10"},
      {"cat", "the first cat", "cat"},
      {"cat", "the second cat", "cat"},
      {"Dollar$2", "costs $5", "Dollar"},
      {"  padded  ", "spaces around", "padded"},
      {"   ", "only spaces", ""},
      {"lines", "line one\r\nline two\tand a tab", "lines", "line one\nline two\tand a tab"},
      {"less", "a < b, not HTML", "less"},
  };
}

std::string records_of(const std::vector<stored_term>& terms) {
  std::string records;
  // Rows that are left out when written get a record too.
  for (const stored_term& t : terms)
    records += fixture::term(t.headword, t.definition);
  return records;
}

}  // namespace term_tables
