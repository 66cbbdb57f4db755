// The formats a conversion writes: one row each, beside its writer, and
// the table that names them.  Everything the rest of the program knows of
// a format is in its row; everything else lives in its writer.
#ifndef DAREVE_FORMATS_FORMATS_H_
#define DAREVE_FORMATS_FORMATS_H_

#include <array>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/conversion.h"
#include "formats/term_writer.h"

// One file a format writes, named after the stem.
struct format_file {
  const char* suffix;  // ".gls", ".dict.dz"
  bool stale;          // not written: a file of an earlier set (a reader's
                       // cache) that goes when the new set is put in place
};

// An entry of the Windows Send To menu that converts into the format.
struct send_to_entry {
  const char* label;    // as the menu shows it
  const char* options;  // given to dareve.exe before the files
};

// The longest answer a format that takes them whole keeps, in bytes.
constexpr std::size_t longest_answer = 4095;

struct format_info {
  const char* name = nullptr;   // as --format names it: "gls"
  const char* label = nullptr;  // in "writing GLS" and "error writing GLS."
  const char* title = nullptr;  // as notes name it: "the glossary source"
  // Its files: the main one first, which -o names, then the rest of a set
  // in the order its writer takes them.
  const format_file* files = nullptr;
  std::size_t file_count = 0;
  bool utf8_text = false;       // the UTF-8 formats' text rules (text_rules.h)
  bool line_breaks = false;     // a definition's line breaks and tabs reach it
  bool asks_questions = false;  // it writes the answers: the questions are asked
  // The longest answer of each field it keeps, in bytes, in the header's
  // order.
  std::array<std::size_t, header_field_count> answer_limits = {
      longest_answer, longest_answer, longest_answer, longest_answer, longest_answer};
  bool writes_empty = false;    // an output without a term is written (else none)
  bool binary = false;          // its bytes are not text: never to a terminal
  // Why the UTF-8 formats leave terms out, in their note.
  const char* left_out_reason = nullptr;
  // The encoding its texts are read in when --encoding names none; nullptr
  // where they are kept as stored.
  const char* default_encoding = nullptr;
  // The Windows installer's Send To entries for it.
  const send_to_entry* send_to = nullptr;
  std::size_t send_to_count = 0;
  // Makes its writer, its files open.
  std::unique_ptr<term_writer> (*make_writer)(const writer_setup& setup) = nullptr;
};

// The suffix of the work file, which every input name refuses.
constexpr char work_file_suffix[] = ".dat";

// Returns true when `format` writes several files, which no stream can
// take.
constexpr bool writes_a_set(const format_info& format) {
  return format.file_count > 1;
}

// The suffix of the main file of `format`.
constexpr const char* main_suffix(const format_info& format) {
  return format.files[0].suffix;
}

// The formats, the default first.
const std::vector<const format_info*>& all_formats();

// The format that writes glossary sources, the default.
const format_info& glossary_source_format();

// Returns the format `name` names, ASCII letter case ignored, or nullptr.
const format_info* find_format(const char* name);

// Prints the names of the formats, one a line, the default first.
void print_format_names(std::FILE* out);

// The names of the formats as a phrase: "gls, tsv, ... or tbx".
std::string format_names_phrase();

// The suffixes an input of `format` may not end with: the work file's,
// and each part of the suffix of each file it writes (".dict" and ".dz" of
// ".dict.dz"), in order, each once.
std::vector<std::string> refused_input_suffixes(const format_info& format);

// What the refusal of such an input says: "a name ending in .dat or .gls
// would be overwritten".
std::string refused_input_phrase(const format_info& format);

// How much longer than the main file's name the name of any file of any
// format's set grows, a fresh file's numbered ending included.
std::size_t longest_name_growth();

#endif  // DAREVE_FORMATS_FORMATS_H_
