// The writing stage: the term records of the work file, through the text
// rules, into the format's writer; the output's files checked, written
// and put in place; the progress it tells.
#ifndef DAREVE_DRIVER_WRITING_STAGE_H_
#define DAREVE_DRIVER_WRITING_STAGE_H_

#include "driver/glossary_run.h"
#include "driver/run_buffers.h"

// What became of a writing.
enum class writing_result {
  written,         // the outputs are in place, or the earlier ones kept
  failed,          // noted; nothing of it stays
  payload_failed,  // the payload, inflated meanwhile, ended damaged or its
                   // unpacking failed (noted as the unpacking's): nothing
                   // of the writing was told or stays
};

// Writes the outputs of `run` (named in run.outputs) from the work file
// `payload` names, in the format `request` asks, and tells its progress:
// the output's name ("FORMAT filename:NAME"), "writing LABEL", a dot per
// hundred terms and the count ("%lld terms written to file!").  The
// output files are checked first, written to fresh files that replace
// earlier ones only once complete (output_files.h), and made in the
// folder of --output-dir, made for them.  Returns written once the whole
// stream is written and the work file removed (its name cleared), with
// `written` filled in: written.earlier_kept is true when the result held
// no term, or came from a payload cut short or not compressed, and an
// earlier regular file stands where it goes, without --force: it then
// stays as it was and the new output is removed.  Returns failed when an
// output cannot be replaced, created or written, or the work file cannot
// be read (noted in `failure`): the new files are then removed, earlier
// ones are untouched and the work file is kept.
//
// With `ahead`, the payload is still being inflated into the work file by
// `unpacking`: the walk follows the work file as it grows; what the stage
// tells waits until the payload has ended sound; the unpacking is
// finished before any output takes its place (payload's flags then
// filled in), and a payload that ended damaged returns payload_failed.
writing_result write_output(const run_request& request, glossary_run& run,
                            unpacked_payload& payload, run_buffers& buffers,
                            writing_outcome& written, failure_note& failure,
                            payload_ahead* ahead = nullptr,
                            const unpack_request* unpacking = nullptr);

#endif  // DAREVE_DRIVER_WRITING_STAGE_H_
