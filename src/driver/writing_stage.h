// The writing stage: the term records of the work file, through the text
// rules, into the format's writer; the output's files checked, written
// and put in place; the progress lines.
#ifndef DAREVE_DRIVER_WRITING_STAGE_H_
#define DAREVE_DRIVER_WRITING_STAGE_H_

#include "common/conversion.h"
#include "driver/run_buffers.h"

// Writes the output of `c` from its work file, in its format: prints
// "FORMAT filename:NAME\n", "writing LABEL", a dot per hundred terms and
// "%lld terms written to file!\n" when c.show_progress.  The output files
// (named in c.outputs) are checked first, written to fresh files that
// replace earlier ones only once complete (output_files.h), and made in
// the folder of --output-dir, made for them.  Returns true once the whole
// stream is written and the work file removed, with the counts of `c`
// filled in and c.earlier_kept true when the result held no term, or
// came from a payload cut short or not compressed, and an earlier
// regular file stands where it goes, without --force: it then stays as
// it was and the new output is removed.  Returns false when an output cannot
// be replaced, created or written, or the work file cannot be read (each
// noted in c.failure): the new files are then removed, earlier ones are
// untouched and the work file is kept.
bool write_output(conversion& c, run_buffers& buffers);

#endif  // DAREVE_DRIVER_WRITING_STAGE_H_
