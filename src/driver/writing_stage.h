// The writing stage: the term records of the work file, through the text
// rules, into the format's writer; the output's files checked, written
// and put in place; the progress it tells.
#ifndef DAREVE_DRIVER_WRITING_STAGE_H_
#define DAREVE_DRIVER_WRITING_STAGE_H_

#include "driver/glossary_run.h"
#include "driver/run_buffers.h"

// Writes the outputs of `run` (named in run.outputs) from the work file
// `payload` names, in the format `request` asks, and tells its progress:
// the output's name ("FORMAT filename:NAME"), "writing LABEL", a dot per
// hundred terms and the count ("%lld terms written to file!").  The
// output files are checked first, written to fresh files that replace
// earlier ones only once complete (output_files.h), and made in the
// folder of --output-dir, made for them.  Returns true once the whole
// stream is written and the work file removed (its name cleared), with
// `written` filled in: written.earlier_kept is true when the result held
// no term, or came from a payload cut short or not compressed, and an
// earlier regular file stands where it goes, without --force: it then
// stays as it was and the new output is removed.  Returns false when an
// output cannot be replaced, created or written, or the work file cannot
// be read (noted in `failure`): the new files are then removed, earlier
// ones are untouched and the work file is kept.
bool write_output(const run_request& request, glossary_run& run, unpacked_payload& payload,
                  run_buffers& buffers, writing_outcome& written, failure_note& failure);

#endif  // DAREVE_DRIVER_WRITING_STAGE_H_
