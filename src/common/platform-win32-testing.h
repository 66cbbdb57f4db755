// What of the Windows layer only its tests call besides it: the pieces of
// wildcards and links that can be checked without the system.
#ifndef DAREVE_COMMON_PLATFORM_WIN32_TESTING_H_
#define DAREVE_COMMON_PLATFORM_WIN32_TESTING_H_

#include <cstddef>
#include <string>
#include <vector>

// Sorts the UTF-8 `names` as a shell lists them: by their characters in
// upper case, as Windows compares names.
void sort_names_as_listed(std::vector<std::string>& names);

// Reads the destination of a symbolic link from its reparse data (`size`
// bytes at `data`, as FSCTL_GET_REPARSE_POINT gives them) into `out`, in
// UTF-8, and sets *relative to true when it is relative to the link's
// folder.  Returns true, or false when the data is no symbolic link's, is
// malformed, or the name does not fit.
bool symlink_destination(const void* data, std::size_t size, char* out, std::size_t out_size,
                        bool* relative);

#endif  // DAREVE_COMMON_PLATFORM_WIN32_TESTING_H_
