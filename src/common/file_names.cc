/*
 * Splits an input path into stem and suffix, decides whether the path can serve as an input name,
 * and builds numbered names from a head. The check reserves room for the longest suffix in
 * advance.
 */
#include "common/file_names.h"

#include <cstdio>
#include <cstring>

#include "common/text_buffer.h"

namespace {

// Longest suffix a run appends to a stem: ".<max_name_number>.dat".
constexpr std::size_t longest_suffix = sizeof(".9999.dat") - 1;
static_assert(max_name_number <= 9999, "longest_suffix must hold the number");

}  // namespace

std::size_t last_component_start(const char* path, const char* separators) {
  std::size_t start = 0;
  for (std::size_t i = 0; path[i] != '\0'; ++i) {
    if (std::strchr(separators, path[i]) != nullptr)
      start = i + 1;
  }
  return start;
}

long stem_length(const char* path, const char* separators) {
  std::size_t start = last_component_start(path, separators);
  const char* dot = std::strrchr(path + start, '.');
  // The search starts at the last component, so with '/' as separator "a.b/dict" gives -1, while
  // "dict-1.2.qdx" gives 8.
  if (dot == nullptr)
    return -1;
  return static_cast<long>(dot - path);
}

const char* input_name_problem(const char* path, const char* separators, std::size_t capacity,
                               std::size_t* stem_end,
                               const std::vector<std::string>& refused_suffixes,
                               const char* refused_phrase) {
  if (path[0] == '\0')
    return "empty name";
  long stem = stem_length(path, separators);
  if (stem < 0)
    return "no '.' in the name";
  // The suffix keeps its dot, so the refused ones must be given with theirs.
  const char* suffix = path + stem;
  for (const std::string& refused : refused_suffixes) {
    if (equal_ignoring_case(suffix, refused.c_str()))
      return refused_phrase;
  }
  // A stem of 10 bytes plus the 9 of the suffix needs 20 with the terminating null, so a capacity
  // of 19 is refused.
  if (static_cast<std::size_t>(stem) + longest_suffix >= capacity)
    return "name too long";
  *stem_end = static_cast<std::size_t>(stem);
  return nullptr;
}

bool make_numbered_name(char* out, std::size_t size, const char* head, std::size_t head_length,
                       unsigned number, const char* ending) {
  if (number > max_name_number)
    return false;
  char suffix[32];
  int length = number == 0 ? std::snprintf(suffix, sizeof suffix, "%s", ending)
                           : std::snprintf(suffix, sizeof suffix, ".%u%s", number, ending);
  // snprintf returns the length it needed, so an ending too long for the buffer is refused here,
  // not used truncated.
  if (length < 0 || static_cast<std::size_t>(length) >= sizeof suffix)
    return false;
  return join_text(out, size, head, head_length, suffix);
}
