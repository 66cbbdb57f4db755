// One glossary's conversion, from its name to its exit status: the
// naming rules, the two stages, the removal of what a failure leaves, and
// what the user is told.
#ifndef DAREVE_DRIVER_CONVERT_H_
#define DAREVE_DRIVER_CONVERT_H_

#include <vector>

#include "common/platform.h"
#include "driver/glossary_run.h"
#include "driver/run_buffers.h"

constexpr int exit_success = 0;  // the output was written
constexpr int exit_failure = 1;  // it was not
constexpr int exit_warning = 2;  // it was, from a damaged glossary

// The outputs a run has written so far, as the files they are, so that no
// glossary of a batch overwrites another's.
using written_outputs = std::vector<file_identity>;

// Converts the compiled glossary of `run`, made by start_glossary_run
// with its description filled in: to -o's file when given, else named
// after the input's stem (beside it, or in the folder of --output-dir).
// The output may not be one that `written` holds: it is refused as an
// invalid name; once written, it is added there.  Everything it has to
// say goes to run.out: a failure as its fixed message and the file and
// cause, whatever the conversion made then removed, so only the input
// and earlier outputs remain, as they were; a payload cut short, or an
// output without a term, as a warning; what the rules left out and the
// encoding detected as notes; at the end what it made.  An output going
// to a pipe or FIFO whose reader has gone fails quietly, with
// outcome.reader_gone set: nothing is told, what it made is removed.
// Fills in `outcome`.  Returns exit_success, exit_failure or
// exit_warning.  An interrupt meanwhile removes what it made (see
// handle_interrupts).
int convert_glossary(glossary_run& run, run_buffers& buffers, written_outputs& written,
                     glossary_outcome& outcome);

#endif  // DAREVE_DRIVER_CONVERT_H_
