#include "output/output_set.h"

#include <cstring>

#include "common/file_names.h"
#include "common/files.h"
#include "common/new_file.h"
#include "common/platform.h"
#include "common/text_buffer.h"

namespace {

// The main output's name in the folder of --output-dir: the folder, a
// separator unless it ends with one, and the stem of the input's last
// component (the whole of it when it holds no '.') with `suffix`.
std::string name_in_output_dir(const output_naming& naming, const char* suffix) {
  const char* input = naming.input.c_str();
  const char* leaf = input + last_component_start(input, path_separators);
  const long stem = stem_length(leaf, path_separators);
  std::string name = naming.output_dir;
  if (!name.empty() && std::strchr(path_separators, name.back()) == nullptr)
    name += path_separators[0];
  name.append(leaf, stem < 0 ? std::strlen(leaf) : static_cast<std::size_t>(stem));
  return name + suffix;
}

// The main output's name.
std::string main_name(const output_naming& naming) {
  const char* suffix = naming.files.front().suffix;
  if (naming.given == nullptr)
    return naming.output_dir != nullptr ? name_in_output_dir(naming, suffix)
                                        : naming.input.substr(0, naming.stem) + suffix;
  // -o names a set by its main file, whose suffix it may leave out.
  std::string name = naming.given;
  const std::size_t length = std::strlen(suffix);
  if (naming.files.size() > 1 &&
      !(name.size() >= length && equal_ignoring_case(name.c_str() + name.size() - length, suffix)))
    name += suffix;
  return name;
}

// Returns true when `output` is not the input of `naming`; notes it
// otherwise.
bool not_the_input(const output_naming& naming, const output_file& output,
                   failure_note& failure) {
  const char* input = naming.input.c_str();
  const char* path = output.name.c_str();
  if (naming.from_stdin ||
      !(same_file(input, path) || (naming.given != nullptr && same_entry(input, path))))
    return true;
  note_failure(failure, output.name,
               naming.given != nullptr ? "is the input" : "is the input under another name");
  return false;
}

// Gives `output` the file its name leads to through its links.  Returns
// true, or false with the failure noted.
bool resolve_target(output_file& output, failure_note& failure) {
  char target[path_capacity];
  if (!resolve_links(output.name.c_str(), target, sizeof target)) {
    note_system_failure(failure, output.name);
    return false;
  }
  output.target = target;
  return true;
}

}  // namespace

bool name_output_set(const output_naming& naming, std::vector<output_file>& files,
                     failure_note& failure) {
  files.clear();
  const std::string name = main_name(naming);
  if (name.size() + naming.longest_growth >= path_capacity) {
    note_failure(failure, naming.given != nullptr ? naming.given : naming.input, "name too long");
    return false;
  }
  add_output_file(files, name, naming.to_stdout);
  const std::string base = name.substr(0, name.size() - std::strlen(naming.files.front().suffix));
  for (std::size_t i = 1; i < naming.files.size(); ++i)
    add_output_file(files, base + naming.files[i].suffix, false, naming.files[i].stale);
  if (naming.to_stdout)
    return true;
  for (output_file& output : files) {
    if (!not_the_input(naming, output, failure) || !resolve_target(output, failure))
      return false;
  }
  return true;
}

bool resolve_output_targets(std::vector<output_file>& files, failure_note& failure) {
  for (output_file& output : files) {
    if (!output.to_stdout && !resolve_target(output, failure))
      return false;
  }
  return true;
}
