#include "common/new_file.h"

#include "common/file_names.h"
#include "common/platform.h"

std::FILE* create_first_free(char* name, std::size_t size, const char* head,
                             std::size_t head_length, const char* ending) {
  for (unsigned number = 0; number <= max_name_number; ++number) {
    if (!make_numbered_name(name, size, head, head_length, number, ending))
      return nullptr;
    int name_taken = 0;
    std::FILE* file = create_new_file(name, &name_taken);
    if (file != nullptr || !name_taken)
      return file;
  }
  return nullptr;
}
