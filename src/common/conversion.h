// One glossary's conversion as one value: what it was asked to do, the
// names of its files, what it has made, what it counted and how it
// ended.  The driver makes it; each stage takes it by reference, reads
// what it needs and fills in what it does.  Nothing of a conversion lives
// anywhere else.
#ifndef DAREVE_COMMON_CONVERSION_H_
#define DAREVE_COMMON_CONVERSION_H_

#include <array>
#include <cstddef>
#include <cstdio>

#include "common/failure.h"
#include "common/platform.h"

// Which rules the texts of the terms follow.
enum class text_rules {
  plain,  // the permitted set: a text ends at its first byte outside it
  full,   // the whole text (--full-text): every byte kept but control runs
};

// The composed header block, written at the top of the glossary source.
constexpr std::size_t header_text_size = 1024;
using header_block = std::array<char, header_text_size>;

// The name that stands for standard input as a glossary, and for standard
// output as -o's value.
constexpr char standard_stream_name[] = "-";

struct encoding;

// What a conversion is asked to do, besides its input.
struct conversion_options {
  const char* output;  // the file -o names, or nullptr
  text_rules rules;
  int quiet;           // no progress lines
  int to_stdout;       // the source goes to standard output
  const encoding* text_encoding = nullptr;  // --encoding: the texts' encoding,
  const char* encoding_name = nullptr;      // as the user named it
  const char* output_dir = nullptr;  // the folder --output-dir names
  int force = 0;       // --force: a damaged or empty result replaces an
                       // earlier source all the same
};

// The fields of the header block, in its order, that an answer or an
// option fills.
enum header_field { title_field, author_field, description_field, source_language_field,
                    target_language_field, header_field_count };

struct conversion {
  // What it was asked to do.
  const char* input;           // the compiled glossary, as the user gave it;
                               // "-" is standard input
  const char* output_option;   // the glossary source -o named, or nullptr
  const char* output_dir;      // the folder --output-dir named, or nullptr
  text_rules rules;
  int show_progress;           // print the progress lines on standard output
  int from_stdin;              // the glossary comes from standard input
  int to_stdout;               // the source goes to standard output
  const encoding* text_encoding;  // the texts are decoded to UTF-8 from it,
  const char* encoding_name;      // named so; nullptr without --encoding
  int work_in_temp;            // the work file goes to the temporary folder:
                               // nothing is made beside the input
  int force;                   // --force
  std::FILE* console;          // where prompts and failure messages go:
                               // standard output, or standard error when
                               // standard output carries the source
  header_block header;
  bool field_cut[header_field_count];  // the answer was cut to its limit

  // Names that exist before the run, worked out once (see name_files).
  std::size_t stem;                   // length of the input's stem
  char output[path_capacity];         // the glossary source, as shown
  char output_target[path_capacity];  // the file it leads to, through links

  // The files the run has made, named once each exists; empty otherwise.
  char payload_file[path_capacity];  // in the temporary directory
  char work_file[path_capacity];     // the decompressed record stream
  char fresh_file[path_capacity];    // the new source beside its target;
                                     // stays empty when written in place

  // What happened.
  long long terms_written;
  long long term_records;    // the term records read
  long long terms_left_out;  // those whose headword begins no term
  long long texts_cut;       // headwords and definitions written shorter
                             // than stored (the plain rules only)
  int cut_short;             // the payload ended inside its gzip stream
  int not_compressed;        // the payload had no gzip signature
  int earlier_source;        // the source replaces an earlier regular file
  int earlier_source_kept;   // ... which stayed, as the new one held no
                             // term or came from a damaged payload
  long long replaced;        // U+FFFD written for text not valid in the
                             // encoding (with --encoding)
  int text_not_utf8;         // the full text written is no valid UTF-8
                             // (without --encoding)
  int reader_gone;           // the source went to a pipe or FIFO whose
                             // reader has gone
  failure_note failure;
};

// Makes `c` the conversion of `input` as `options` ask, with nothing
// done yet: every name and count empty.
void start_conversion(conversion& c, const char* input, const conversion_options& options);

#endif  // DAREVE_COMMON_CONVERSION_H_
