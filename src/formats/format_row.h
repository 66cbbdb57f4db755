// What a format is, as one row of data: its names, its words for people,
// its files, its rules and limits, its writer's maker.  Each writer
// declares its own row (formats/NAME_writer.h); the table of them is
// formats.h.
#ifndef DAREVE_FORMATS_FORMAT_ROW_H_
#define DAREVE_FORMATS_FORMAT_ROW_H_

#include <array>
#include <cstddef>
#include <memory>

#include "formats/term_writer.h"

// One file a format writes, named after the stem.
struct format_file {
  std::size_t member;  // the writer's own name for it (an enum of its
                       // files): its place in the list
  const char* suffix;  // ".gls", ".dict.dz"
  bool stale = false;  // not written: a file of an earlier set (a
                       // reader's cache) that goes when the new set is put
                       // in place
};

// The name of the one file of a format of one file.
constexpr std::size_t only_file = 0;

// Returns true when `files` are the `members` of a writer in its order:
// a writer states so, and a list that disagrees with its enum does not
// compile.
template <std::size_t N>
constexpr bool files_follow_members(const format_file (&files)[N], std::size_t members) {
  if (N != members)
    return false;
  for (std::size_t i = 0; i < N; ++i) {
    if (files[i].member != i)
      return false;
  }
  return true;
}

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
  // What it is and what reads it, for people: "StarDict dictionary, for
  // GoldenDict, KOReader and sdcv" (--format list, the page's menu).
  const char* words = nullptr;
  // Its files: the main one first, which -o names, then the rest of a set
  // in the order its writer takes them (set_files).
  const format_file* files = nullptr;
  std::size_t file_count = 0;
  bool utf8_text = false;       // the UTF-8 formats' text rules; else the
                                // plain rules, or with --full-text the
                                // full text (text_rules.h)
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
  // The Windows installer's Send To entries for it (set_send_to).
  const send_to_entry* send_to = nullptr;
  std::size_t send_to_count = 0;
  // Makes its writer, its files open.
  std::unique_ptr<term_writer> (*make_writer)(const writer_setup& setup) = nullptr;
};

// Gives `row` the files `list`, and so their count.
template <std::size_t N>
constexpr void set_files(format_info& row, const format_file (&list)[N]) {
  row.files = list;
  row.file_count = N;
}

// Gives `row` the Send To entries `list`, and so their count.
template <std::size_t N>
constexpr void set_send_to(format_info& row, const send_to_entry (&list)[N]) {
  row.send_to = list;
  row.send_to_count = N;
}

// Returns true when `format` writes several files, which no stream can
// take.
constexpr bool writes_a_set(const format_info& format) {
  return format.file_count > 1;
}

// The suffix of the main file of `format`.
constexpr const char* main_suffix(const format_info& format) {
  return format.files[0].suffix;
}

#endif  // DAREVE_FORMATS_FORMAT_ROW_H_
