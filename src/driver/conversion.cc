#include "driver/conversion.h"

#include <cstdio>
#include <cstring>

#include "common/failure.h"
#include "common/file_names.h"
#include "common/platform.h"
#include "common/text_buffer.h"
#include "input/container.h"
#include "output/glossary_writer.h"

namespace {

// The work file this conversion made, while it is on disk; else empty.
char work_path[path_capacity];

// The glossary source: the input's stem + ".gls".
char output_name[path_capacity];

// Removes the work file this conversion made, if it is still there.
void remove_work_file() {
  if (work_path[0] != '\0')
    remove_file(work_path);
  work_path[0] = '\0';
}

// After an interrupt: removes the work file and ends the process as the
// interrupt would have.  Does nothing otherwise.
void stop_if_interrupted() {
  if (!interrupted())
    return;
  remove_work_file();
  end_by_interrupt();
}

// Reports the failure `message` with its cause line, removes the work
// file, and returns the failure status.
int fail(const char* message) {
  stop_if_interrupted();
  std::fputs(message, stdout);
  report_failure();
  remove_work_file();
  std::fflush(stdout);
  return exit_failure;
}

// Returns 1 when `a` and `b` name one directory entry, whether it exists
// or not: the same last component (in ASCII letters of any case where the
// system ignores it) in the same folder.
int same_entry(const char* a, const char* b) {
  std::size_t a_start = last_component_start(a, path_separators);
  std::size_t b_start = last_component_start(b, path_separators);
  const char* a_leaf = a + a_start;
  const char* b_leaf = b + b_start;
#ifdef _WIN32
  for (; *a_leaf != '\0' && lower_ascii(*a_leaf) == lower_ascii(*b_leaf); ++a_leaf, ++b_leaf) {
  }
#else
  for (; *a_leaf != '\0' && *a_leaf == *b_leaf; ++a_leaf, ++b_leaf) {
  }
#endif
  if (*a_leaf != *b_leaf)
    return 0;
  char a_folder[path_capacity], b_folder[path_capacity];
  if (!join_text(a_folder, sizeof a_folder, a, a_start, a_start == 0 ? "." : "") ||
      !join_text(b_folder, sizeof b_folder, b, b_start, b_start == 0 ? "." : ""))
    return 0;
  return same_file(a_folder, b_folder);
}

// Returns 1 when `input_path` may be converted into `output_path`, or
// when that is nullptr into the input's stem + ".gls", and names the
// glossary source in `output_name`: a valid input name, and a glossary
// source that is neither the input itself (under any name) nor the work
// file the run would make.  Notes why not otherwise.
int accept_names(const char* input_path, const char* output_path) {
  const char* problem = input_name_problem(input_path, path_separators, sizeof work_path);
  if (problem != nullptr) {
    note_failure(input_path, problem);
    return 0;
  }
  if (output_path == nullptr) {
    if (!make_output_name(output_name, sizeof output_name, input_path, path_separators)) {
      note_failure(input_path, "name too long");
      return 0;
    }
  } else if (!join_text(output_name, sizeof output_name, output_path, std::strlen(output_path),
                        "")) {
    note_failure(output_path, "name too long");
    return 0;
  }
  if (same_file(input_path, output_name) ||
      (output_path != nullptr && same_entry(input_path, output_name))) {
    note_failure(output_name,
                 output_path != nullptr ? "is the input" : "is the input under another name");
    return 0;
  }
  char work_name[path_capacity];
  if (output_path != nullptr && first_free_work_name(input_path, work_name, sizeof work_name) &&
      same_entry(work_name, output_name)) {
    note_failure(output_name, "is the work file of this run");
    return 0;
  }
  return 1;
}

// Returns 1 when `output_name` is the glossary source of one of the
// `count` glossaries `earlier`, written earlier in this run.
int written_earlier(char* const* earlier, int count) {
  char earlier_output[path_capacity];
  for (int i = 0; i < count; ++i) {
    if (make_output_name(earlier_output, sizeof earlier_output, earlier[i], path_separators) &&
        (same_entry(earlier_output, output_name) || same_file(earlier_output, output_name)))
      return 1;
  }
  return 0;
}

}  // namespace

int convert_glossary(const char* input_path, const run_settings& settings, char* const* earlier,
                     int earlier_count) {
  forget_failure();
  work_path[0] = '\0';
  if (!accept_names(input_path, settings.output))
    return fail("invalid filename\n");
  if (written_earlier(earlier, earlier_count)) {
    note_failure(output_name, "written earlier in this run");
    return fail("invalid filename\n");
  }
  int cut_short = 0;
  if (!unpack_container(input_path, work_path, sizeof work_path, &cut_short))
    return fail("error uncompressing QDX.\n");
  stop_if_interrupted();
  long long count = 0;
  text_rules rules = settings.full_text ? text_rules::full : text_rules::plain;
  if (!write_glossary_source(work_path, output_name, rules, &count))
    return fail("error writing GLS.\n");
  work_path[0] = '\0';  // removed by the writing stage
  stop_if_interrupted();
  if (cut_short)
    report_warning(input_path, "payload cut short, terms may be missing");
  if (count == 0)
    report_warning(input_path, "no term written");
  std::fflush(stdout);
  return cut_short || count == 0 ? exit_warning : exit_success;
}
