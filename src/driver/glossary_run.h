// One glossary's run, and what it made.  The run: the glossary as named,
// the names worked out before anything is made, its description, its
// output set, and where it tells what happens.  What it made: the work
// file and what the unpacking met, what the writing counted and met, and
// why it failed, if it did.  The driver makes the run and reads the
// outcome; each stage takes what it reads and fills in what it makes.
#ifndef DAREVE_DRIVER_GLOSSARY_RUN_H_
#define DAREVE_DRIVER_GLOSSARY_RUN_H_

#include <cstddef>
#include <string>
#include <vector>

#include "common/failure.h"
#include "common/status.h"
#include "driver/run_request.h"
#include "formats/term_writer.h"
#include "input/container.h"
#include "output/output_files.h"
#include "text/detection.h"

struct glossary_run {
  const run_request* request = nullptr;
  std::string input;           // the compiled glossary, as the user gave it;
                               // "-" is standard input
  bool from_stdin = false;     // the glossary comes from standard input
  bool work_in_temp = false;   // the work file goes to the temporary
                               // folder: nothing is made beside the input
  glossary_description description;
  std::size_t stem = 0;        // the length of the input's stem
  std::vector<output_file> outputs;  // the files it writes, the main one
                                     // first, each with its target
  status* out = nullptr;       // where it tells what happens
};

// What the writing stage counted and met.
struct writing_outcome {
  long long terms_written = 0;
  long long term_records = 0;    // the term records read
  long long terms_left_out = 0;  // those that give no term
  long long texts_cut = 0;       // headwords and definitions written
                                 // shorter than stored (the plain rules)
  long long past_ascii = 0;      // of those left out and cut by the plain
                                 // rules, those at a byte past ASCII
  long long replaced = 0;        // U+FFFD written for text not valid in the
                                 // encoding
  bool text_not_utf8 = false;    // the full text written is no valid UTF-8
                                 // (without --encoding)
  bool earlier_kept = false;     // an earlier output stayed, as the new
                                 // one held no term or came from a
                                 // damaged payload
  // The encoding its texts were decoded from: the request's, or the one
  // detected from them; and what detection decided and met.
  const encoding* text_encoding = nullptr;
  encoding_detection detected;
  std::vector<std::string> format_notes;  // what the writer tells
};

struct glossary_outcome {
  unpacked_payload payload;  // the work file and what the unpacking met
  writing_outcome written;
  bool reader_gone = false;  // the output went to a pipe or FIFO whose
                             // reader has gone
  failure_note failure;
};

// Makes `run` the run of `input` as `request` asks, telling `out`, with
// nothing done yet.
void start_glossary_run(glossary_run& run, const std::string& input, const run_request& request,
                        status& out);

// The main output of `run` as shown: its first file's name.
const std::string& output_name(const glossary_run& run);

#endif  // DAREVE_DRIVER_GLOSSARY_RUN_H_
