/*
 * Writes to a fresh file that a later step puts over the target, with c.fresh_file tying the steps
 * together: begin_replacement fills it, and commit or abandon empties it. While it is empty there
 * is nothing to move or remove, so committing a target written in place simply succeeds. The
 * caller closes the stream between begin and commit.
 */
#include "common/replacement.h"

#include <cstring>

#include "common/new_file.h"

std::FILE* begin_replacement(conversion& c) {
  // Cleared first, so an early return leaves no old name for a later abandon to remove.
  c.fresh_file[0] = '\0';
  replace_check check = check_replaceable(c.output_target);
  if (check == replace_check::refused) {
    note_system_failure(c.failure, c.output);
    return nullptr;
  }
  if (check == replace_check::in_place) {
    std::FILE* file = open_for_writing_in_place(c.output_target);
    if (file == nullptr)
      note_system_failure(c.failure, c.output);
    return file;
  }
  // A fresh file that takes an earlier one's place is private until it
  // has that file's group and permission bits.
  const bool earlier = check == replace_check::replaceable;
  c.earlier_source = earlier;
  char tried[path_capacity] = "";
  std::FILE* file = create_first_free(tried, sizeof tried, c.output_target,
                                      std::strlen(c.output_target), ".tmp",
                                      earlier ? file_access::owner_only : file_access::usual);
  if (file == nullptr) {
    // With no name tried there is no system error to tell, so the fixed reason is noted.
    if (tried[0] == '\0')
      note_failure(c.failure, c.output, no_free_name);
    else
      note_system_failure(c.failure, c.output);
    return nullptr;
  }
  // Copied only after success: a name that failed may be someone else's file, which abandoning
  // must not remove.
  std::memcpy(c.fresh_file, tried, std::strlen(tried) + 1);
  if (earlier)
    copy_metadata(c.output_target, file, c.fresh_file);
  return file;
}

int commit_replacement(conversion& c) {
  if (c.fresh_file[0] == '\0' || replace_file(c.fresh_file, c.output_target)) {
    c.fresh_file[0] = '\0';
    return 1;
  }
  // Noted before the clean-up, whose own system calls could replace the error.
  note_system_failure(c.failure, c.output);
  abandon_replacement(c);
  return 0;
}

void abandon_replacement(conversion& c) {
  if (c.fresh_file[0] != '\0')
    remove_file(c.fresh_file);
  c.fresh_file[0] = '\0';
}
