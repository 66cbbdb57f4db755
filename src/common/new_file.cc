#include "common/new_file.h"

#include <cstring>

#include "common/file_names.h"
#include "common/text_buffer.h"

std::FILE* create_first_free(char* name, std::size_t size, const char* head,
                             std::size_t head_length, const char* ending, file_access access) {
  for (unsigned number = 0; number <= max_name_number; ++number) {
    if (!make_numbered_name(name, size, head, head_length, number, ending))
      break;
    int name_taken = 0;
    std::FILE* file = create_new_file(name, access, &name_taken);
    if (file != nullptr || !name_taken)
      return file;
  }
  if (size > 0)
    name[0] = '\0';
  return nullptr;
}

std::FILE* create_temp_file(const char* prefix, char* name, std::size_t size) {
  char head[path_capacity];
  char leaf[16];
  std::snprintf(leaf, sizeof leaf, "%.3s%04X", prefix, process_number() & 0xFFFF);
  if (!temp_directory(head, sizeof head) ||
      !join_text(head, sizeof head, head, std::strlen(head), leaf))
    return nullptr;
  return create_first_free(name, size, head, std::strlen(head), ".tmp", file_access::owner_only);
}
