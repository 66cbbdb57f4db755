// Why a conversion failed: the file a failure concerns and its cause,
// noted where it happens into the glossary's own record, and told once,
// through the status channel (status.h), after its fixed message.  The first
// failure noted is the one told: it is the one closest to the cause.
#ifndef DAREVE_COMMON_FAILURE_H_
#define DAREVE_COMMON_FAILURE_H_

#include <string>

// The cause told when no name of a numbered series is free (or fits).
constexpr char no_free_name[] = "no free name for a new file";

// One conversion's failure, if any.  Value-initialised: nothing noted.
struct failure_note {
  bool noted = false;
  std::string name;     // the file, as the user gave it or as shown
  std::string context;  // what of it failed, told before the cause
                        // ("temporary folder /tmp"), or empty
  std::string cause;    // our own phrase, or empty for the system's
  int system_error = 0; // the system's code when `cause` is empty
};

// Notes in `failure` that something failed for the file `name` for a
// reason of our own, `cause`.
void note_failure(failure_note& failure, const std::string& name, const std::string& cause);

// Notes that a call of the platform layer (platform.h) failed for the
// file `name`: the cause is the system's own description of its last
// error (errno, or GetLastError on Windows).  Call it right after the
// failed call, before anything else can change that error.
void note_system_failure(failure_note& failure, const std::string& name);

// The same after a C stream or zlib call (a read, write, seek, flush or
// close) failed: see last_io_error.
void note_io_failure(failure_note& failure, const std::string& name);

// The same with the system's error code `code`, taken earlier.
void note_system_error(failure_note& failure, const std::string& name, int code);

// Notes a failure of the file `name` that lies in `context`, something
// else the user knows by name (the temporary folder, the folder of
// --output-dir): our own `cause`, or the system's error `code` when
// `cause` is nullptr.  Told as "NAME: CONTEXT: CAUSE".
void note_failure_in(failure_note& failure, const std::string& name, const std::string& context,
                     const char* cause, int code);

// Notes a failure of the file `name` in the temporary folder, where the
// run keeps files the user never names: told as "NAME: temporary folder
// FOLDER: CAUSE", our own `cause` or the system's error `code` when
// `cause` is nullptr.
void note_temp_folder_failure(failure_note& failure, const std::string& name, const char* cause,
                              int code);

// What `failure` says of its file: its cause, after its context when it
// has one ("temporary folder /tmp: No space left on device"), the
// system's own description where the cause is the system's.
std::string failure_cause(const failure_note& failure);

#endif  // DAREVE_COMMON_FAILURE_H_
