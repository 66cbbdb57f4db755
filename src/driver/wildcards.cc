/*
 * Builds the new list of names apart and moves it in at the end, so the loop never changes the
 * list it reads.
 */
#include "driver/wildcards.h"

#include "common/platform.h"

void expand_wildcards(command_line& line) {
  std::vector<std::string> names;
  for (const std::string& given : line.glossaries) {
    std::vector<std::string> matches;
    if (is_wildcard_pattern(given.c_str()))
      matches = matching_files(given.c_str());
    if (matches.empty())
      names.push_back(given);
    names.insert(names.end(), matches.begin(), matches.end());
  }
  line.glossaries = std::move(names);
}
