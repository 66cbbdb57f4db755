// One glossary's conversion, from its name to its exit status: the
// naming rules, the two stages, the removal of what a failure leaves, and
// what the user is told.
#ifndef DAREVE_DRIVER_CONVERT_H_
#define DAREVE_DRIVER_CONVERT_H_

#include <cstddef>

#include "common/conversion.h"
#include "common/platform.h"

constexpr int exit_success = 0;  // the glossary source was written
constexpr int exit_failure = 1;  // it was not
constexpr int exit_warning = 2;  // it was, from a damaged glossary

// The glossary sources a run has written so far, as the files they are,
// so that no glossary of a batch overwrites another's.
struct written_sources {
  static constexpr std::size_t capacity = 1 << 18;
  std::size_t count;
  file_identity files[capacity];
};

// Converts the compiled glossary of `c`, made by start_conversion with
// its header block composed: to c.output_option when given, else to the
// input's stem + ".gls".  The glossary source may not be one that
// `written` holds: it is refused as an invalid name; once written, it is
// added there.  A failure prints its fixed message on standard output
// and, on standard error, a line that says which file and why; whatever
// the conversion made is then removed, so only the input and an earlier
// glossary source remain, as they were.  A payload cut short, or a
// glossary source without a term, is written and warned of on standard
// error.  A glossary source going to a pipe or FIFO whose reader has gone
// fails quietly, with c.reader_gone set: nothing is told, what it made is
// removed.  Returns exit_success, exit_failure or exit_warning.  An
// interrupt meanwhile removes what it made (see handle_interrupts).
int convert_glossary(conversion& c, written_sources& written);

#endif  // DAREVE_DRIVER_CONVERT_H_
