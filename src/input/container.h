// Unpacking of a compiled glossary: the gzip payload at the offset named
// by byte 5 is copied to a temporary payload file and decompressed into
// the work file.
#ifndef DAREVE_INPUT_CONTAINER_H_
#define DAREVE_INPUT_CONTAINER_H_

#include <cstddef>
#include <cstdio>

// Creates the work file for `input_path`, never replacing an existing
// file: stem + ".dat", or while that name is taken the next of
// stem + ".1.dat", stem + ".2.dat", ...  Stores the name created in
// `work_path` (empty on failure) and returns the file open for binary
// writing, or nullptr on failure (noted, see failure.h).
std::FILE* create_work_file(const char* input_path, char* work_path, std::size_t size);

// Stores in `work_name` the name create_work_file would now take for
// `input_path`: the first of its numbered work names that nothing bears.
// Returns 1, or 0 when there is none.
int first_free_work_name(const char* input_path, char* work_name, std::size_t size);

// Unpacks `input_path` into a new work file made by create_work_file,
// whose name it leaves in `work_path` (empty when none was made).  Prints
// "zlib header@0x%X\n" with the payload offset.  Returns 1 once the whole
// payload is decompressed, with *cut_short 1 when the payload ended
// inside its gzip stream (what was decoded is kept); 0 on any failure,
// noted (see failure.h), or an interrupt.  The temporary payload file is
// removed on every path; a work file it made stays on disk for the
// caller.  The input is only read.
int unpack_container(const char* input_path, char* work_path, std::size_t work_path_size,
                     int* cut_short);

#endif  // DAREVE_INPUT_CONTAINER_H_
