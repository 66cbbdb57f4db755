/*
 * Keeps one borrowed path pointer per kind of file in a process-wide table, null when nothing is
 * held; holding again overwrites the earlier pointer.
 */
#include "common/scratch_files.h"

#include "common/platform.h"

namespace {

const char* held[scratch_file_count];

}  // namespace

void hold_scratch_file(scratch_file which, const char* path) {
  held[which] = path;
}

void release_scratch_file(scratch_file which) {
  held[which] = nullptr;
}

int remove_scratch_files() {
  int all_removed = 1;
  for (const char*& path : held) {
    if (path != nullptr && !remove_file(path))
      all_removed = 0;
    // Cleared even after a failed removal, so a second call does not try again.
    path = nullptr;
  }
  return all_removed;
}
