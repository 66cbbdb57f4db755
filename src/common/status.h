// The status channel: everything a glossary's run tells as it goes, each
// progress step, progress line, note, warning and failure, as one kind of
// event through one interface, and at its end what it made, as data.  The
// stages tell; a printer shows: the console's prints the lines a user of
// the program reads (driver/console_status.h), the web page's posts the
// events to the page (driver/web_status.h).  Nothing below the driver
// prints.
#ifndef DAREVE_COMMON_STATUS_H_
#define DAREVE_COMMON_STATUS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "common/failure.h"

// The stage whose progress is told.
enum class run_stage {
  unpacking,  // the payload, decompressed into the work file
  writing,    // the work file, its terms into the output
};

enum class event_kind {
  progress,       // how far a stage has read: `done` of `total` bytes
  progress_line,  // one of the progress lines the console shows
  note,           // something the user should know
  warning,        // something the user should act on: the run warns
  failure,        // the glossary's conversion failed: `failure` says why
};

// The progress lines, each the console's line of old.
enum class progress_line {
  payload_offset,  // "zlib header@0x%X\n": `number`, the payload's offset
  output_name,     // "FORMAT filename:NAME\n": `format`, `name`
  writing,         // "writing LABEL": `label`
  term_dot,        // "." for each full hundred terms
  terms_written,   // "%lld terms written to file!\n": `number`
};

// An option a note advises, as data: each printer names its own control
// for it (the console the option's word, the page its form's field).
enum class advice {
  none,
  full_text,      // --full-text
  encoding,       // --encoding NAME: a code page named
  encoding_auto,  // --encoding auto
  force,          // --force
};

// One piece of what a note or warning says: words, then the option they
// advise, if any.
struct status_piece {
  std::string text;
  advice option = advice::none;
};

// What a note or warning says, piece by piece: a printer writes each
// piece's words and names its option its own way.
struct status_words {
  std::vector<status_piece> pieces;
};

struct status_event {
  event_kind kind = event_kind::note;
  const std::string* glossary = nullptr;  // the glossary, as the user gave it
  // progress
  run_stage stage = run_stage::unpacking;
  std::uint64_t done = 0;
  std::uint64_t total = 0;
  // progress_line
  progress_line line = progress_line::payload_offset;
  long long number = 0;
  const char* format = nullptr;  // the format's name ("gls")
  const char* label = nullptr;   // its label ("GLS")
  std::string name;              // the output, as shown
  // note, warning
  status_words words;
  // failure
  const char* fixed = nullptr;   // the fixed message ("error writing GLS.\n")
  const failure_note* failure = nullptr;
};

// How the encoding of a glossary's texts was found.
enum class encoding_found {
  as_stored,       // none: the bytes are kept as stored
  named,           // --encoding named it
  format_default,  // the format's own default (UTF-8)
  detected_utf8,   // told UTF-8 by --encoding auto
  detected,        // the code page --encoding auto detected
  not_recognised,  // --encoding auto named none: windows-1252
};

// A file a glossary's run made for the user.
struct made_file {
  std::string name;  // as shown
  std::uint64_t size = 0;
};

// What a glossary's run made, told at its end.
struct glossary_summary {
  const std::string* glossary = nullptr;
  int exit_status = 0;
  long long terms_written = 0;
  long long term_records = 0;   // the term records read
  long long terms_left_out = 0;
  long long texts_cut = 0;
  std::string encoding;         // the encoding read, or "" as stored
  encoding_found found = encoding_found::as_stored;
  std::vector<made_file> files;  // the outputs written, none when kept or
                                 // failed
};

class status {
 public:
  virtual ~status() = default;
  // Tells one event of a glossary's run.
  virtual void tell(const status_event& event) = 0;
  // Tells what a glossary's run made, once it has ended.
  virtual void finished(const glossary_summary& summary) = 0;
};

// Each event told in one call: the glossary's name and what the event
// says.
void tell_progress(status& out, const std::string& glossary, run_stage stage,
                   std::uint64_t done, std::uint64_t total);
void tell_payload_offset(status& out, const std::string& glossary, unsigned offset);
void tell_output_name(status& out, const std::string& glossary, const char* format,
                      const std::string& name);
void tell_writing(status& out, const std::string& glossary, const char* label);
void tell_term_dot(status& out, const std::string& glossary);
void tell_terms_written(status& out, const std::string& glossary, long long count);
void tell_note(status& out, const std::string& glossary, status_words words);
void tell_warning(status& out, const std::string& glossary, status_words words);
void tell_failure(status& out, const std::string& glossary, const char* fixed,
                  const failure_note& failure);

// A status that tells nothing (for callers that watch no run).
class silent_status : public status {
 public:
  void tell(const status_event&) override {}
  void finished(const glossary_summary&) override {}
};

#endif  // DAREVE_COMMON_STATUS_H_
