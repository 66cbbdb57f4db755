#include "driver/wildcards.h"

#include <cstring>

#include "common/platform.h"

namespace {

// Room for the names a run's patterns expand to.
constexpr std::size_t most_names = 1 << 16;
constexpr std::size_t name_text_size = 1 << 22;

}  // namespace

int expand_wildcards(command_line& line, const char** culprit) {
  bool any = false;
  for (int i = 0; i < line.glossary_count; ++i)
    any = any || is_wildcard_pattern(line.glossaries[i]);
  if (!any)
    return 1;
  // Static: large, and the run's list of glossaries from now on.
  static char text[name_text_size];
  static char* names[most_names];
  std::size_t used = 0, count = 0;
  for (int i = 0; i < line.glossary_count; ++i) {
    char* given = line.glossaries[i];
    long matches = is_wildcard_pattern(given)
                       ? matching_files(given, text + used, sizeof text - used)
                       : 0;
    if (matches < 0 || count + static_cast<std::size_t>(matches > 0 ? matches : 1) > most_names) {
      *culprit = given;
      return 0;
    }
    if (matches == 0) {
      names[count++] = given;
      continue;
    }
    for (long match = 0; match < matches; ++match) {
      names[count++] = text + used;
      used += std::strlen(text + used) + 1;
    }
  }
  line.glossaries = names;
  line.glossary_count = static_cast<int>(count);
  return 1;
}
