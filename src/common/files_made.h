// The registry of the files the run has made and holds: what an
// interrupt removes.  The one table of the program that lives outside a
// conversion, as the interrupt handler must reach it.  The platform layer
// changes it only while an interrupt cannot act (signals blocked on
// POSIX, a lock on Windows); the handler reads it, with async-signal-safe
// code only.
#ifndef DAREVE_COMMON_FILES_MADE_H_
#define DAREVE_COMMON_FILES_MADE_H_

#include <cstddef>

#include "common/platform.h"

// Returns true when the registry has room for the file `path`, false when
// it holds max_files_made already (*full set to true) or `path` is too
// long (*full set to false).
bool room_for_made_file(const char* path, bool* full);

// Counts `path`, just created, among the files the run has made; the
// caller made sure of room.
void add_made_file(const char* path);

// Forgets the made file `path`, if it is one.
void forget_made_file(const char* path);

// Calls `remove` on the name of every file the run has made.  Safe in a
// signal handler, as long as `remove` is.
void remove_every_made_file(void (*remove)(const char* path));

#endif  // DAREVE_COMMON_FILES_MADE_H_
