// Creating a file under the first free name of a numbered series, built
// on the platform's exclusive create: no existing file is ever replaced.
#ifndef DAREVE_COMMON_NEW_FILE_H_
#define DAREVE_COMMON_NEW_FILE_H_

#include <cstddef>
#include <cstdio>

#include "common/platform.h"

// Returns true when `a` and `b` name one directory entry, whether it exists
// or not: the same last component (in ASCII letters of any case where the
// system ignores it) in the same folder.
bool same_entry(const char* a, const char* b);

// Creates the first of head + `ending`, head + ".1" + `ending`, ...,
// head + ".9999" + `ending` that no file bears and that is not the entry
// `avoid` (when not nullptr), where head is the first `head_length` bytes
// of `head` (which must not lie in `name`), with the given `access`.  Stores the name in `name` (`size` bytes) and returns
// the file open for binary writing.  Returns nullptr when every name is
// taken or a name does not fit, with `name` empty, or when the creation
// fails for another reason, with `name` holding the name tried and the
// system's error set.
std::FILE* create_first_free(char* name, std::size_t size, const char* head,
                             std::size_t head_length, const char* ending, file_access access,
                             const char* avoid = nullptr);

// Creates a new, empty file readable by its owner only in the temporary
// directory, named `prefix`, four hexadecimal digits that differ between
// processes and `ending` (numbered as by create_first_free while a name
// is taken).  Stores its full name in `name` and returns it open for
// binary writing; nullptr on failure.
std::FILE* create_temp_file(const char* prefix, const char* ending, char* name,
                            std::size_t size);

#endif  // DAREVE_COMMON_NEW_FILE_H_
