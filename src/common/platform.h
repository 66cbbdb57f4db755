// The few file-system services the converter needs from the operating
// system.  platform-posix.cc and platform-win32.cc implement them; the
// build picks one.
#ifndef DAREVE_COMMON_PLATFORM_H_
#define DAREVE_COMMON_PLATFORM_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <zlib.h>

// Room for any path the converter builds or accepts, terminator included.
constexpr std::size_t path_capacity = 4096;

// The bytes that end a path component on this system.
extern const char path_separators[];

// Names are held as bytes: on POSIX as the system gives them, on Windows
// in UTF-8, converted to UTF-16 (and made absolute with the \\?\ form
// where long) only by the calls below.

// Opens `path` for binary reading.  Returns nullptr on failure.
std::FILE* open_for_reading(const char* path);

// Opens `path` with zlib's gzip reader.  Returns nullptr on failure.
gzFile open_gzip_for_reading(const char* path);

// Writes the system's temporary directory into `dir`, ending with a
// separator.  Returns 1, or 0 when it does not fit or cannot be found.
int temp_directory(char* dir, std::size_t size);

// Creates a new, empty file with a unique name that begins with `prefix`
// in the temporary directory, stores its full name in `name` and returns
// it open for binary writing.  Returns nullptr on failure; a file that was
// created stays on disk.
std::FILE* create_temp_file(const char* prefix, char* name, std::size_t size);

// Creates `path` for binary writing only if no file of that name exists,
// so an existing file is never truncated.  Returns nullptr on failure and
// sets *name_taken to 1 when the failure was an existing file, else 0.
std::FILE* create_new_file(const char* path, int* name_taken);

// Removes the file `path`.  Returns 1 on success, 0 on failure.
int remove_file(const char* path);

// Begins the replacement of the file `path` by a new one that takes its
// place only when complete.  Stores in `target` the file that is to be
// replaced: `path` itself, or on POSIX the file a symbolic link at `path`
// leads to, so the link stays a link.  Fails (nullptr) when an existing
// target could not be overwritten: a folder, or a file the user may not
// write.  Otherwise creates a new file beside the target, under a name no
// file bears, with the existing target's permission bits, stores its name
// in `temp_name` and returns it open for binary writing.  An existing
// target that is no regular file (a device such as /dev/null) cannot be
// replaced: it is opened for writing itself and `temp_name` left empty.
// Both buffers hold `size` bytes.
std::FILE* create_replacement(const char* path, char* target, char* temp_name,
                              std::size_t size);

// Puts the complete, closed file `temp_name` in place of `target` in one
// step.  Does nothing when `temp_name` is empty (the target was written
// in place).  Returns 1, or 0 on failure, leaving both files as they were.
int commit_replacement(const char* temp_name, const char* target);

// Returns 1 when both names exist and lead to one and the same file.
int same_file(const char* path_a, const char* path_b);

// Returns 1 when `stream` is a terminal (someone watches it live), else 0.
int is_interactive(std::FILE* stream);

// Keeps the run alive when standard output is a pipe whose reader has
// gone: writes to it then fail quietly instead of ending the process.
void ignore_broken_pipe();

// From now on an interrupt (Ctrl-C, and on POSIX SIGTERM and SIGHUP; on
// Windows Ctrl-Break and closing the console) only raises a flag, so the
// run can remove what it began before it ends.
void watch_interrupts();

// Returns 1 once an interrupt has arrived after watch_interrupts.
int interrupted();

// Ends the process as the interrupt would have ended it: on POSIX by the
// same signal, on Windows with the status of a Ctrl-C exit.  Standard
// output is flushed first.
[[noreturn]] void end_by_interrupt();

// Writes the name `name` to standard output so that it shows as written:
// on a Windows console as UTF-16, elsewhere as its bytes.
void print_name(const char* name);

// Returns 1 when the console window was made for this run alone (the
// program was started from Explorer, a file dropped on it) and both
// standard input and output are that console: the window would close
// before its last line could be read.  Always 0 on POSIX.
int console_window_is_ours();

// The rule behind console_window_is_ours: the console serves this process
// alone, and both standard input and output are that console.
constexpr int console_made_for_run(unsigned long processes_on_console, int input_is_console,
                                   int output_is_console) {
  return processes_on_console == 1 && input_is_console && output_is_console;
}

#ifdef _WIN32
// Converts the UTF-16 text `wide` to UTF-8 in `out` (`size` bytes).
// Returns 1, or 0 when `wide` is no valid UTF-16 (a lone surrogate) or
// the result does not fit.
int utf8_from_wide(const wchar_t* wide, char* out, std::size_t size);
#endif

// Moves `file` to the absolute 64-bit `offset`.  Returns 1, or 0 on failure.
int seek_file(std::FILE* file, std::uint64_t offset);

#endif  // DAREVE_COMMON_PLATFORM_H_
