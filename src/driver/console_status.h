// The console's printer of the status channel (common/status.h): the lines
// dareve prints, byte for byte, on the streams it prints them on.  The
// progress lines go to standard output, unless -q or standard output
// carries the output; a failure's fixed message goes to the console
// (standard output, or standard error when standard output carries the
// output); notes, warnings and a failure's cause go to standard error as
// "dareve: [warning: ]NAME: TEXT", with the option a note advises named as
// its word (--full-text).
#ifndef DAREVE_DRIVER_CONSOLE_STATUS_H_
#define DAREVE_DRIVER_CONSOLE_STATUS_H_

#include <cstdio>
#include <string>

#include "common/status.h"

class console_status : public status {
 public:
  // Prints the progress lines when `show_progress`; a failure's fixed
  // message on `console`.
  console_status(bool show_progress, std::FILE* console);

  void tell(const status_event& event) override;
  void finished(const glossary_summary& summary) override;

 private:
  void print_line(const status_event& event);

  bool show_progress_;
  bool dots_at_once_;  // each dot is flushed: someone watches the console
  std::FILE* console_;
};

// The word of the option `option` on the command line ("--full-text").
const char* option_word(advice option);

// What `words` say on the command line, each option named by its word.
std::string spelled(const status_words& words);

#endif  // DAREVE_DRIVER_CONSOLE_STATUS_H_
