// What is built on the platform layer's primitives for every system:
// following symbolic links, telling files apart, seeking.
#ifndef DAREVE_COMMON_FILES_H_
#define DAREVE_COMMON_FILES_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Links are followed at most this many times, as Linux does.
constexpr int max_link_hops = 40;

// Stores in `target` the file that `path` leads to through its symbolic
// links (the last link's destination, whether it exists or not; a
// relative one taken from its link's folder), or `path` itself.  Returns
// true, or false on a link loop, an unreadable link or a name that does not fit
// in `size` bytes (with the system's error set).
bool resolve_links(const char* path, char* target, std::size_t size);

// Returns true when both names exist and lead to one and the same file.
bool same_file(const char* path_a, const char* path_b);

// Moves `file` to the absolute 64-bit `offset`.  Returns true, or false on
// failure (a C stream failure: see last_io_error).
bool seek_file(std::FILE* file, std::uint64_t offset);

#endif  // DAREVE_COMMON_FILES_H_
