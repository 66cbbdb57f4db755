// Wildcards in glossary names: Windows leaves their expansion to each
// program, so the program does what a shell would have done.
#ifndef DAREVE_DRIVER_WILDCARDS_H_
#define DAREVE_DRIVER_WILDCARDS_H_

#include "driver/command_line.h"

// Replaces each glossary of `line` whose last component holds '*' or '?'
// (see is_wildcard_pattern) by the files that match it, in their order; a
// pattern that matches nothing stays, and fails as its own glossary.
// Option values are never expanded.
void expand_wildcards(command_line& line);

#endif  // DAREVE_DRIVER_WILDCARDS_H_
