// The few file-system services the converter needs from the operating
// system.  platform-posix.cc and platform-win32.cc implement them; the
// build picks one.
#ifndef DAREVE_COMMON_PLATFORM_H_
#define DAREVE_COMMON_PLATFORM_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Room for any path the converter builds or accepts, terminator included.
constexpr std::size_t path_capacity = 4096;

// The bytes that end a path component on this system.
extern const char path_separators[];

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

// Returns 1 when both names exist and lead to one and the same file.
int same_file(const char* path_a, const char* path_b);

// Returns 1 when `stream` is a terminal (someone watches it live), else 0.
int is_interactive(std::FILE* stream);

// Moves `file` to the absolute 64-bit `offset`.  Returns 1, or 0 on failure.
int seek_file(std::FILE* file, std::uint64_t offset);

#endif  // DAREVE_COMMON_PLATFORM_H_
