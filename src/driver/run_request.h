// What the run was asked to do: the command line, resolved once, the same
// for every glossary of the run.  (The options as typed: command_line.h;
// one glossary's run: glossary_run.h.)
#ifndef DAREVE_DRIVER_RUN_REQUEST_H_
#define DAREVE_DRIVER_RUN_REQUEST_H_

#include <string>

#include "formats/format_row.h"
#include "text/encoding.h"
#include "text/text_rules.h"

struct run_request {
  const format_info* format = nullptr;
  text_rules rules = text_rules::plain;
  // The texts are decoded to UTF-8 from it (its name as the user gave it,
  // or "utf-8" by default for the UTF-8 formats); nullptr where the bytes
  // are kept as stored.
  const encoding* text_encoding = nullptr;
  std::string encoding_name;
  bool encoding_given = false;     // --encoding named it
  bool detect_encoding = false;    // --encoding auto: each glossary's
                                   // encoding is told from its text
  const encoding* answers_encoding = nullptr;  // typed answers that are no
                                               // UTF-8 are decoded from it
  const char* output = nullptr;      // the file -o names
  const char* output_dir = nullptr;  // the folder --output-dir names
  bool quiet = false;                // no progress lines
  unsigned threads = 1;              // that may compress (--threads,
                                     // resolved: 1 up to the cores)
  bool to_stdout = false;            // the output goes to standard output
  bool force = false;                // a damaged or empty result replaces
                                     // an earlier output all the same
};

#endif  // DAREVE_DRIVER_RUN_REQUEST_H_
