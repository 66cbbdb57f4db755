#include "common/replacement.h"

#include <cstring>

#include "common/failure.h"
#include "common/new_file.h"

std::FILE* begin_replacement(const char* path, replacement& job) {
  job.path = path;
  job.fresh[0] = '\0';
  if (!resolve_links(path, job.target, sizeof job.target)) {
    note_system_failure(path);
    return nullptr;
  }
  replace_check check = check_replaceable(job.target);
  if (check == replace_check::refused) {
    note_system_failure(path);
    return nullptr;
  }
  if (check == replace_check::in_place) {
    std::FILE* file = open_for_writing_in_place(job.target);
    if (file == nullptr)
      note_system_failure(path);
    return file;
  }
  // A fresh file that takes an earlier one's place is private until it
  // has that file's group and permission bits.
  const bool earlier = check == replace_check::replaceable;
  std::FILE* file =
      create_first_free(job.fresh, sizeof job.fresh, job.target, std::strlen(job.target), ".tmp",
                        earlier ? file_access::owner_only : file_access::usual);
  if (file == nullptr) {
    if (job.fresh[0] == '\0')
      note_failure(path, no_free_name);
    else
      note_system_failure(path);
    job.fresh[0] = '\0';
    return nullptr;
  }
  if (earlier)
    copy_metadata(job.target, file, job.fresh);
  return file;
}

int commit_replacement(replacement& job) {
  if (job.fresh[0] == '\0' || replace_file(job.fresh, job.target)) {
    job.fresh[0] = '\0';
    return 1;
  }
  note_system_failure(job.path);
  abandon_replacement(job);
  return 0;
}

void abandon_replacement(replacement& job) {
  if (job.fresh[0] != '\0')
    remove_file(job.fresh);
  job.fresh[0] = '\0';
}
