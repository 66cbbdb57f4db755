#include "common/files_made.h"

#include <csignal>
#include <cstring>

namespace {

// An entry is written whole before `used` is set, and `used` is cleared
// before it is written again, so the handler never reads a name half-made.
struct made_file {
  volatile std::sig_atomic_t used;
  char name[path_capacity];
};

made_file files_made[max_files_made];

// Returns the entry of the made file `path`, or of a free slot when `path`
// is nullptr; nullptr when there is none.
made_file* made_file_entry(const char* path) {
  for (made_file& file : files_made) {
    if (path == nullptr ? !file.used : file.used && std::strcmp(file.name, path) == 0)
      return &file;
  }
  return nullptr;
}

}  // namespace

bool room_for_made_file(const char* path, bool* full) {
  *full = made_file_entry(nullptr) == nullptr;
  return !*full && std::strlen(path) < path_capacity;
}

void add_made_file(const char* path) {
  made_file* entry = made_file_entry(nullptr);
  if (entry == nullptr)
    return;  // no room: the caller asked room_for_made_file first
  std::memcpy(entry->name, path, std::strlen(path) + 1);
  entry->used = 1;
}

void forget_made_file(const char* path) {
  if (made_file* file = made_file_entry(path))
    file->used = 0;
}

void remove_every_made_file(void (*remove)(const char* path)) {
  for (made_file& file : files_made) {
    if (file.used)
      remove(file.name);
  }
}
