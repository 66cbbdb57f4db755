// The fields of a glossary's description as the run names them, in one
// table: in the order the questions are asked, each field's name in notes,
// the options that give it, and its question (after the format's name:
// "gls Author:"; none for the languages, which are never asked).
#ifndef DAREVE_DRIVER_DESCRIPTION_FIELDS_H_
#define DAREVE_DRIVER_DESCRIPTION_FIELDS_H_

#include "formats/term_writer.h"

struct description_row {
  header_field field;
  const char* name;          // "title", as in "title cut to ..."
  const char* short_option;  // "-t", or nullptr
  const char* long_option;   // "--title"
  const char* question;      // "Title:", or nullptr where never asked
};

constexpr description_row description_rows[] = {
    {author_field, "author", "-a", "--author", "Author:"},
    {title_field, "title", "-t", "--title", "Title:"},
    {description_field, "description", "-d", "--description", "Description:"},
    {source_language_field, "source language", nullptr, "--source-language", nullptr},
    {target_language_field, "target language", nullptr, "--target-language", nullptr},
};
static_assert(sizeof description_rows / sizeof description_rows[0] == header_field_count,
              "a row a field of the description");

// The row of `field`.
constexpr const description_row& description_row_of(header_field field) {
  for (const description_row& row : description_rows) {
    if (row.field == field)
      return row;
  }
  return description_rows[0];
}

#endif  // DAREVE_DRIVER_DESCRIPTION_FIELDS_H_
