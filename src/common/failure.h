// Why a conversion failed: the file a failure concerns and its cause,
// noted where it happens and told once, on standard error, by the driver
// after its fixed message.  The first failure noted is the one told: it
// is the one closest to the cause.
#ifndef DAREVE_COMMON_FAILURE_H_
#define DAREVE_COMMON_FAILURE_H_

// The cause told when no name of a numbered series is free (or fits).
constexpr char no_free_name[] = "no free name for a new file";

// Notes that something failed for the file `name` (as the user gave it
// or as standard output shows it) for a reason of our own, `cause`, a
// text that lives as long as the program.
void note_failure(const char* name, const char* cause);

// Notes that a call of the platform layer (platform.h) failed for the
// file `name`: the cause is the system's own description of its last
// error (errno, or GetLastError on Windows).  Call it right after the
// failed call, before anything else can change that error.
void note_system_failure(const char* name);

// The same after a C stream or zlib call (a read, write, seek, flush or
// close) failed: on Windows the C runtime keeps the system's error.
void note_io_failure(const char* name);

// The same with the system's error code `code`, taken earlier with
// last_system_error.
void note_system_error(const char* name, int code);

// Forgets a noted failure: the next conversion starts afresh.
void forget_failure();

// Prints "dareve: NAME: CAUSE" and a line break on standard error, when
// a failure was noted, after flushing standard output so that the lines
// of both keep their order.
void report_failure();

// Prints "dareve: warning: NAME: TEXT" and a line break on standard
// error, likewise.
void report_warning(const char* name, const char* text);

#endif  // DAREVE_COMMON_FAILURE_H_
