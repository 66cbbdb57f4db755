// Tables of terms the dictionary formats' tests share: each term as
// stored in a glossary and as a UTF-8 format writes it.
#ifndef DAREVE_TESTS_TERM_TABLES_H_
#define DAREVE_TESTS_TERM_TABLES_H_

#include <string>
#include <vector>

namespace term_tables {

struct stored_term {
  std::string headword, definition;
  std::string written;  // the headword as written; empty: left out
  std::string written_definition = "";  // when it differs from the stored one

  // The definition as written.
  const std::string& definition_written() const {
    return written_definition.empty() ? definition : written_definition;
  }
};

// A dictionary of every kind of headword: letter case, accents,
// Cyrillic, CJK, spaces and hyphens, digits, duplicates, a '$' cut,
// spaces around, one of spaces only (left out), line breaks and a tab,
// and a '<' that is no HTML.
std::vector<stored_term> mixed_terms();

// The term records of `terms`.
std::string records_of(const std::vector<stored_term>& terms);

}  // namespace term_tables

#endif  // DAREVE_TESTS_TERM_TABLES_H_
