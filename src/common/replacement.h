// Replacing a file without ever losing it: the new content goes to a
// fresh file beside the one it replaces, and takes its place in one step
// only once it is complete.
#ifndef DAREVE_COMMON_REPLACEMENT_H_
#define DAREVE_COMMON_REPLACEMENT_H_

#include <cstdio>

#include "common/conversion.h"

// Begins writing the glossary source of `c`: c.output_target, the file
// c.output leads to.  Fails (nullptr) when what stands there may not be
// replaced: a folder, or a file the user may not overwrite.  Otherwise
// creates a fresh file beside the target, named target + ".tmp" (or
// ".1.tmp", ... while that is taken), with the earlier file's metadata,
// names it in c.fresh_file and returns it open for binary writing.
// Something that is no regular file (a device such as /dev/null, a FIFO)
// cannot be replaced: it is opened for writing itself and c.fresh_file
// stays empty.  c.earlier_source tells whether an earlier regular file
// stands there.  A failure is noted in c.failure for c.output.
std::FILE* begin_replacement(conversion& c);

// Puts the complete, closed fresh file in place of the target.  Returns 1,
// or 0 on failure, noted: the fresh file is then removed and the target
// is as it was.
int commit_replacement(conversion& c);

// Gives up the replacement: the fresh file, if any, is removed and the
// target is as it was.
void abandon_replacement(conversion& c);

#endif  // DAREVE_COMMON_REPLACEMENT_H_
