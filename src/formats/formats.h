// The formats a conversion writes, and what each needs of it.
#ifndef DAREVE_FORMATS_FORMATS_H_
#define DAREVE_FORMATS_FORMATS_H_

#include <cstddef>
#include <cstdio>
#include <memory>

#include "common/conversion.h"
#include "formats/term_writer.h"

struct format_info {
  const char* name;    // as --format names it: "gls"
  const char* label;   // in "writing GLS" and "error writing GLS."
  const char* suffix;  // of the file named after the stem: ".gls"
  // The other files of a format that writes a set, after the main one,
  // nullptr-ended (nullptr for a format of one file); and the files of an
  // earlier set that go with it (a reader's cache).  -o names the set.
  const char* const* member_suffixes;
  const char* const* stale_suffixes;
  // Suffixes of inputs refused, ".dat" among them: the run would write to
  // them; nullptr-ended.  And the phrase that says so.
  const char* const* refused_suffixes;
  const char* refused_phrase;
  bool utf8_text;       // the UTF-8 formats' text rules (text_rules.h)
  bool line_breaks;     // a definition's line breaks and tabs reach it
  bool asks_questions;  // it writes the answers: the questions are asked
  // The longest answer of each field it keeps, in bytes, or nullptr when
  // it takes them whole (up to longest_answer).
  const std::size_t* answer_limits;
  bool writes_empty;    // an output without a term is written (else none)
  // Why the UTF-8 formats leave terms out, in their note.
  const char* left_out_reason;
  // Makes the writer of `c`, whose output files are open.
  std::unique_ptr<term_writer> (*make_writer)(conversion& c, output_buffers& buffers);
};

// The longest answer a format that takes them whole keeps, in bytes.
constexpr std::size_t longest_answer = 4095;

// Returns true when `format` writes several files, which no stream can
// take.
constexpr bool writes_a_set(const format_info& format) {
  return format.member_suffixes != nullptr;
}

// The format that writes glossary sources, the default.
const format_info& glossary_source_format();

// Returns the format `name` names, ASCII letter case ignored, or nullptr.
const format_info* find_format(const char* name);

// Prints the names of the formats, one a line, the default first.
void print_format_names(std::FILE* out);

#endif  // DAREVE_FORMATS_FORMATS_H_
