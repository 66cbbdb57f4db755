// The operating system's services, as plain primitives: only what differs
// between systems lives behind this header.  platform-posix.cc and
// platform-win32.cc implement it; the build picks one.  What is built on
// them (following links, telling files apart, seeking, numbered names,
// the safe replacement of a file, when a console window waits) is
// portable code of its own (files.h and others).
#ifndef DAREVE_COMMON_PLATFORM_H_
#define DAREVE_COMMON_PLATFORM_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#ifndef _WIN32
#include <signal.h>
#endif

// Room for any path the converter builds or accepts, terminator included.
constexpr std::size_t path_capacity = 4096;

// The bytes that end a path component on this system.
extern const char path_separators[];

// Names are held as bytes: on POSIX as the system gives them, on Windows
// in UTF-8, converted to UTF-16 (and made absolute with the \\?\ form
// where long) only by the calls below.

// --- Files ---

// Opens `path` for binary reading.  Returns nullptr on failure.
std::FILE* open_for_reading(const char* path);

// Who may read a new file.
enum class file_access {
  usual,       // as the system's defaults allow (the umask on POSIX)
  owner_only,  // its owner only
};

// Creates `path` for binary writing only if no file of that name exists,
// so an existing file is never truncated, and counts it among the files
// the run has made.  Returns nullptr on failure (also when the run holds
// max_files_made already) and sets *name_taken to true when the failure
// was an existing file, else false.
std::FILE* create_new_file(const char* path, file_access access, bool* name_taken);

// Standard input and standard output, set to binary mode (on Windows; on
// POSIX there is no other).
std::FILE* standard_input_in_binary();
std::FILE* standard_output_in_binary();

// Returns true when `path` names this process's standard output itself (on
// POSIX /dev/stdout, /dev/fd/1, /proc/self/fd/1), else false.
bool names_standard_output(const char* path);

// Returns true when `path` names a stream rather than a file: a descriptor
// of this process (/dev/stdout, /dev/fd/N), or through its links a FIFO
// or a device (on Windows a \\.\ name), else false.
bool names_a_stream(const char* path);

// Opens the existing `path` for binary writing in place, truncating it;
// a name that stands for a descriptor of this process (/dev/stdout,
// /dev/fd/N) writes where that descriptor writes, truncating nothing.
// Returns nullptr on failure.
std::FILE* open_for_writing_in_place(const char* path);

// Removes the file `path`, no longer one the run has made.  Returns true on
// success, false on failure.
bool remove_file(const char* path);

// What read_link found at a name.
enum class link_read {
  none,    // no symbolic link (a file, a folder, nothing, a descriptor's
           // name, or on Windows another kind of reparse point)
  link,    // a symbolic link
  failed,  // a link that cannot be read (the system's error set)
};

// Reads the destination of the symbolic link `path`, if it is one, into
// `destination` (`size` bytes), and sets *relative to true when it is
// relative to the link's folder.
link_read read_link(const char* path, char* destination, std::size_t size, bool* relative);

// Errors of the portable code built on this layer, set as the system's.
enum class system_error_kind { name_too_long, link_loop };
void set_system_error(system_error_kind kind);

// What stands at a name that a new file is to replace.
enum class replace_check {
  absent,       // nothing: the new file simply takes the name
  replaceable,  // a regular file the user may overwrite
  in_place,     // no regular file (a device, a FIFO), or a name that
                // stands for a descriptor (/dev/stdout): written in place
  refused,      // a folder, a file the user may not overwrite, or on
                // Windows one another program holds without delete sharing
};

// Tells what stands at `target` and whether the user may replace it now.
// When refused, the system's error says why.
replace_check check_replaceable(const char* target);

// Gives the new file `fresh` (open, named `fresh_name`) the earlier file
// `earlier`'s metadata, as far as the user may set it: on POSIX its group
// and then its permission bits (setuid, setgid and sticky dropped), on
// Windows its attributes and its security descriptor.  Failures are
// ignored: the content is what matters.
void copy_metadata(const char* earlier, std::FILE* fresh, const char* fresh_name);

// Puts the complete, closed file `fresh_name` in place of `target` in one
// step; from then on it is the user's, no longer one the run has made.
// Returns true, or false on failure, leaving both files as they were.
bool replace_file(const char* fresh_name, const char* target);

// Makes the folder `path` (one level: its parent must exist), unless a
// folder of that name is there already.  Returns true when the folder is
// there, false otherwise (the system's error set; a file of that name is no
// folder).
bool make_folder(const char* path);

// Returns true when something (a file, a folder, a link, even a dangling one)
// bears the name `path`.
bool name_taken(const char* path);

// What tells one file from every other while it exists: its device (or
// volume) and its number there.
struct file_identity {
  std::uint64_t device;
  std::uint64_t index;
};

// Stores in *identity the identity of the file `path` leads to.  Returns
// true, or false when there is none.
bool identify_file(const char* path, file_identity* identity);

// Stores in *size the bytes of the file `path` leads to.  Returns true, or
// false when there is none.
bool file_size(const char* path, std::uint64_t* size);

constexpr bool same_identity(const file_identity& a, const file_identity& b) {
  return a.device == b.device && a.index == b.index;
}

// Writes the system's temporary directory into `dir`, ending with a
// separator.  Returns true, or false when it does not fit or cannot be found.
bool temp_directory(char* dir, std::size_t size);

// A number that differs between processes running at the same time.
unsigned process_number();

// Writes the `count` bytes at `bytes` to `file` (none: nothing to do).
// Returns true, or false on failure, whose cause last_io_error tells: the error
// is cleared first.
bool write_stream(std::FILE* file, const void* bytes, std::size_t count);

// Moves `file` to the absolute `offset`.  Returns true, or false on failure (a C
// stream failure: see last_io_error).
bool seek_stream(std::FILE* file, std::int64_t offset);

// --- Console ---

// Returns true when `stream` is a terminal (someone watches it live), else
// false.
bool is_interactive(std::FILE* stream);

// Returns true when `stream` is a console window's own input or output
// (never on POSIX), else false.
bool is_console(std::FILE* stream);

// The number of processes attached to this process's console window; 0
// when there is none (always on POSIX).
unsigned long processes_on_console();

// What a console window gave beyond the line asked for: one read may
// bring several lines typed ahead, and the next question takes the next
// one.  The run keeps it.
struct console_input {
  std::vector<wchar_t> units;
  std::size_t next = 0;
};

// Reads one line typed at the console window that `in` is, as Unicode,
// into `line` (`size` bytes) as UTF-8 without its line end: as much of
// it as fits whole characters, the rest of the line read and dropped;
// `typed` keeps what was typed ahead.  Returns true, or false when `in` is no
// console window (always on POSIX: a terminal gives bytes) and nothing
// was read.  At the end of the console's input the line is empty.
bool read_console_line(std::FILE* in, char* line, std::size_t size, console_input& typed);

// Writes the name (or any text) `name` to `stream`, standard output or
// standard error, so that it shows as written: on a Windows console as
// UTF-16, elsewhere as its bytes (UTF-8 on Windows).
void print_name(std::FILE* stream, const char* name);

// --- Errors ---

// The system's code for the error of the last call of this layer that
// failed: errno, or on Windows GetLastError.
int last_system_error();

// Forgets the error of any earlier C stream call, so that last_io_error
// tells of a call made after this one and of no other.  Call it right
// before a stream call whose failure will be noted (seek_file does).
void clear_io_error();

// The system's code for the error of the last C stream call that failed
// (a read, write, seek, flush or close) since clear_io_error: errno, or on
// Windows the system's error the C runtime kept, else its own errno.
int last_io_error();

// Writes the system's own description of the error `code` into `out`
// (`size` bytes, UTF-8 on Windows), without a line end.
void describe_system_error(int code, char* out, std::size_t size);

// --- Wildcards ---

// Returns true when the last component of `path` holds a '*' or a '?', which
// no Windows file name does: it is a pattern for the shell's expansion,
// which Windows leaves to each program.  Always false on POSIX, where the
// shell has expanded every pattern.
bool is_wildcard_pattern(const char* path);

// Returns the paths of the files, not folders, in the folder of
// `pattern` whose long name matches its last component: '*' stands for
// any run of characters, '?' for one, every other character for itself,
// letter case ignored.  Each path is the pattern's folder part followed
// by the name; they come in the order of their names, letter case
// ignored, as a shell gives them.  Always none on POSIX.
std::vector<std::string> matching_files(const char* pattern);

#ifdef _WIN32
// Converts the UTF-16 text `wide` to UTF-8 in `out` (`size` bytes).
// Returns true, or false when `wide` is no valid UTF-16 (a lone surrogate) or
// the result does not fit.
bool utf8_from_wide(const wchar_t* wide, char* out, std::size_t size);

#endif

// --- Signals, and the files the run has made ---

// Keeps the run alive when standard output is a pipe whose reader has
// gone: writes to it then fail quietly instead of ending the process.
// Returns true when the caller had left SIGPIPE ignored already (always false on
// Windows, which has no SIGPIPE).
bool ignore_broken_pipe();

// Returns true when the system's error `code` says that a pipe's reader has
// gone (EPIPE; on Windows a broken, closing or disconnected pipe).
bool is_broken_pipe(int code);

// Ends the run as a program whose pipe's reader has gone ends: by
// SIGPIPE, unless `caller_ignored` it (see ignore_broken_pipe).  Returns
// the exit status to end with otherwise (1; always so on Windows).
int end_by_broken_pipe(bool caller_ignored);

// From now on an interrupt (Ctrl-C, and on POSIX SIGTERM and SIGHUP; on
// Windows Ctrl-Break and closing the console) removes every file the run
// has made and still holds (see below), and ends the process as the
// interrupt would have: on POSIX by the same signal, on Windows with the
// status of a Ctrl-C exit.  It acts where it lands, whatever the run is
// doing or waiting for, and prints nothing.  A signal the caller ignores
// (nohup, a background job) stays ignored.
void handle_interrupts();

// What release_interrupts needs to undo a hold_interrupts: on POSIX the
// signal mask before it; on Windows the lock it took is all.
struct interrupt_hold {
#ifndef _WIN32
  sigset_t mask_before;
#endif
};

// Holds interrupts off until release_interrupts is given what this
// returns, for a few calls that must happen together or not at all (the
// renames that put a set of files in place).  An interrupt meanwhile acts
// once they are released.  The file calls above may be made while they
// are held.
interrupt_hold hold_interrupts();
void release_interrupts(const interrupt_hold& hold);

// The files the run has made are those create_new_file created; each
// stays the run's until remove_file removes it or replace_file puts it in
// place of another.  The three calls change the list only while an
// interrupt cannot act, so an interrupt never misses a file of the run's
// nor removes one that is the user's.  At most max_files_made at once.
constexpr std::size_t max_files_made = 8;

#endif  // DAREVE_COMMON_PLATFORM_H_
