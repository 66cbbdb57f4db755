// What every format's writer does: begin with the glossary's
// description, take the terms one by one, finish.  Each writer lays out
// its own files, which the driver has named and opened for it from its
// format's row (format_row.h); the driver hands it the terms and tells
// the progress.
#ifndef DAREVE_FORMATS_TERM_WRITER_H_
#define DAREVE_FORMATS_TERM_WRITER_H_

#include <cstdio>
#include <string>
#include <vector>

#include "common/failure.h"
#include "output/output_files.h"
#include "text/text_rules.h"

// The fields of the glossary's description, in the glossary source
// header's order, that an answer or an option fills (their names, options
// and questions: driver/description_fields.h).
enum header_field {
  title_field,
  author_field,
  description_field,
  source_language_field,
  target_language_field,
  header_field_count
};

// What the glossary is: data, laid out by each format as it needs.
struct glossary_description {
  std::string fields[header_field_count];
  bool cut[header_field_count] = {};  // cut to the format's limit
};

// Buffers a writer may take (large: they belong to the run).
struct output_buffers {
  std::vector<char> sink;  // output_sink's
};

// What a writer works with, and nothing more: its files, named and open,
// in the order of its format's files (the main one first); where its
// failures are noted; the glossary's name as the user gave it, for
// failures of files the run keeps in the temporary folder; the run's
// buffers; the threads it may compress on (--threads, resolved).
struct writer_setup {
  std::vector<output_file>& files;
  failure_note& failure;
  const std::string& input;
  output_buffers& buffers;
  unsigned threads = 1;
};

// What became of a term given to a writer.
enum class term_result {
  written,
  left_out,  // the format cannot hold it (a headword left empty)
  failed,    // noted
};

class term_writer {
 public:
  virtual ~term_writer() = default;
  // Writes what comes before the terms.  Returns true, or false on a
  // failure (noted).
  virtual bool begin(const glossary_description& description) = 0;
  // Writes one term, or leaves it out.
  virtual term_result add_term(const term_text& text) = 0;
  // Writes what remains once every term is in.  Returns true when every
  // byte has gone to the files, false on a failure (noted).
  virtual bool finish() = 0;
  // What the user should know of what it did, one line each, after the
  // conversion's own notes.
  virtual std::vector<std::string> notes() const { return {}; }
};

#endif  // DAREVE_FORMATS_TERM_WRITER_H_
