// Replacing a file without ever losing it: the new content goes to a
// fresh file beside the one it replaces, and takes its place in one step
// only once it is complete.
#ifndef DAREVE_COMMON_REPLACEMENT_H_
#define DAREVE_COMMON_REPLACEMENT_H_

#include <cstdio>

#include "common/platform.h"

struct replacement {
  const char* path;            // the name as the user knows it
  char target[path_capacity];  // the file replaced: the name, or a link's destination
  char fresh[path_capacity];   // the fresh file beside it; empty when written in place
};

// Begins the replacement of the file at `path`.  Fails (nullptr) when what
// stands there may not be replaced: a folder, or a file the user may not
// overwrite.  Otherwise creates a fresh file beside the target, named
// target + ".tmp" (or ".1.tmp", ... while that is taken), with the earlier
// file's metadata, and returns it open for binary writing.  Something that
// is no regular file (a device such as /dev/null) cannot be replaced: it
// is opened for writing itself and `fresh` left empty.  A failure is
// noted for `path` (see failure.h), which must live until the job ends.
std::FILE* begin_replacement(const char* path, replacement& job);

// Puts the complete, closed fresh file in place of the target.  Returns 1,
// or 0 on failure, noted: the fresh file is then removed and the target
// is as it was.
int commit_replacement(replacement& job);

// Gives up the replacement: the fresh file, if any, is removed and the
// target is as it was.
void abandon_replacement(replacement& job);

#endif  // DAREVE_COMMON_REPLACEMENT_H_
