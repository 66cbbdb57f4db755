// Unpacking of a compiled glossary: the gzip payload at the offset named
// by byte 5 is copied to a temporary payload file and decompressed into
// the work file.
#ifndef DAREVE_INPUT_CONTAINER_H_
#define DAREVE_INPUT_CONTAINER_H_

#include <cstddef>
#include <cstdio>

// Creates the work file, never replacing an existing file: `work_path`
// holds stem + ".dat" on entry; while that name is taken the next of
// stem + ".1.dat", stem + ".2.dat", ... is tried, and `work_path` is left
// holding the name created.  Returns the file open for binary writing, or
// nullptr on failure.
std::FILE* create_work_file(char* work_path, std::size_t size);

// Unpacks `input_path` into a new work file named as by create_work_file.
// Prints "zlib header@0x%X\n" with the payload offset.  Returns 1 once the
// whole payload is decompressed; 0 on any failure or an interrupt.  The
// temporary payload file is removed on every path; a work file it created
// stays on disk, held as unfinished (see scratch_files.h), so that an
// interrupt can remove it and a failure leaves what was decoded.  The
// input is only read.
int unpack_container(const char* input_path, char* work_path, std::size_t work_path_size);

#endif  // DAREVE_INPUT_CONTAINER_H_
