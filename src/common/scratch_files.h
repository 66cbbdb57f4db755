// The files a run has created but not finished: what an interrupt must
// remove.  Each stage holds a file from the moment it creates it until it
// removes it or puts it in its final place.
#ifndef DAREVE_COMMON_SCRATCH_FILES_H_
#define DAREVE_COMMON_SCRATCH_FILES_H_

enum scratch_file {
  payload_scratch,  // the temporary payload file
  work_scratch,     // the work file this run created
  output_scratch,   // the glossary source while it is being written
  scratch_file_count,
};

// Holds `path` as the unfinished file `which`.  The name is not copied:
// it must stay unchanged until the file is released.
void hold_scratch_file(scratch_file which, const char* path);

// The file `which` is finished, removed or put in place: no longer held.
void release_scratch_file(scratch_file which);

// Removes every file still held and releases it.  Returns 1 when all were
// removed, 0 otherwise.
int remove_scratch_files();

#endif  // DAREVE_COMMON_SCRATCH_FILES_H_
