/*
 * Creates files under free names by trying numbers in turn and letting the exclusive create decide
 * whether a name is taken. create_temp_file builds only the head of the name and leaves the search
 * to create_first_free, which uses same_entry to pass over a name it must not use.
 */
#include "common/new_file.h"

#include <cstring>

#include "common/file_names.h"
#include "common/files.h"
#include "common/text_buffer.h"

bool same_entry(const char* a, const char* b) {
  std::size_t a_start = last_component_start(a, path_separators);
  std::size_t b_start = last_component_start(b, path_separators);
  const char* a_leaf = a + a_start;
  const char* b_leaf = b + b_start;
#ifdef _WIN32
  if (!equal_ignoring_case(a_leaf, b_leaf))
    return false;
#else
  if (std::strcmp(a_leaf, b_leaf) != 0)
    return false;
#endif
  char a_folder[path_capacity], b_folder[path_capacity];
  // The folder part keeps its separator, "out/" for "out/a.dat"; a bare name lies in ".", since an
  // empty path cannot be identified.
  if (!join_text(a_folder, sizeof a_folder, a, a_start, a_start == 0 ? "." : "") ||
      !join_text(b_folder, sizeof b_folder, b, b_start, b_start == 0 ? "." : ""))
    return false;
  return same_file(a_folder, b_folder);
}

std::FILE* create_first_free(char* name, std::size_t size, const char* head,
                             std::size_t head_length, const char* ending, file_access access,
                             const char* avoid) {
  for (unsigned number = 0; number <= max_name_number; ++number) {
    if (!make_numbered_name(name, size, head, head_length, number, ending))
      break;
    // Tested before creating: `avoid` may not exist yet, and the create would then succeed on it.
    if (avoid != nullptr && same_entry(name, avoid))
      continue;
    bool name_taken = false;
    std::FILE* file = create_new_file(name, access, &name_taken);
    if (file != nullptr || !name_taken)
      return file;
  }
  if (size > 0)
    name[0] = '\0';
  return nullptr;
}

std::FILE* create_temp_file(const char* prefix, const char* ending, char* name,
                            std::size_t size) {
  char head[path_capacity];
  char leaf[16];
  // At most 3 + 4 characters go into `leaf`; a process number of 70000 is 0x11170 and gives
  // "1170".
  std::snprintf(leaf, sizeof leaf, "%.3s%04X", prefix, process_number() & 0xFFFF);
  if (!temp_directory(head, sizeof head) ||
      !join_text(head, sizeof head, head, std::strlen(head), leaf))
    return nullptr;
  return create_first_free(name, size, head, std::strlen(head), ending, file_access::owner_only);
}
