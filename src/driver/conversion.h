// One glossary's conversion, from its name to its exit status: the
// naming rules, the two stages, the removal of what a failure leaves, and
// what the user is told.
#ifndef DAREVE_DRIVER_CONVERSION_H_
#define DAREVE_DRIVER_CONVERSION_H_

#include "driver/command_line.h"

constexpr int exit_success = 0;  // the glossary source was written
constexpr int exit_failure = 1;  // it was not
constexpr int exit_warning = 2;  // it was, from a damaged glossary

// Converts the compiled glossary `input_path` into its glossary source,
// once `header_text` is composed and interrupts are watched, as the
// `settings` say: to settings.output when given (else the input's stem +
// ".gls"), the texts whole with settings.full_text.  The glossary source
// may not be one that the conversion of one of the `earlier_count`
// glossaries `earlier` wrote in this run (their sources are named after
// them): it is refused as an invalid name.  A failure prints its fixed
// message on standard output and, on standard error, a line that says
// which file and why; the work file the run made is then removed, so only
// the input and an earlier glossary source remain, as they were.  A
// payload cut short, or a glossary source without a term, is written and
// warned of on standard error.  Returns exit_success, exit_failure or
// exit_warning.  After an interrupt it removes the work file it made and
// ends the process as the interrupt would have, printing nothing.
int convert_glossary(const char* input_path, const run_settings& settings,
                     char* const* earlier = nullptr, int earlier_count = 0);

#endif  // DAREVE_DRIVER_CONVERSION_H_
