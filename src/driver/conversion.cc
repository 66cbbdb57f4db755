#include "driver/conversion.h"

#include <cstdio>

#include "common/failure.h"
#include "common/file_names.h"
#include "common/platform.h"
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

// Returns 1 when `input_path` may be converted and names its glossary
// source in `output_name`: a valid name whose glossary source is not the
// input itself under another name (a link).  Notes why not otherwise.
int accept_input_name(const char* input_path) {
  const char* problem = input_name_problem(input_path, path_separators, sizeof work_path);
  if (problem != nullptr) {
    note_failure(input_path, problem);
    return 0;
  }
  if (!make_output_name(output_name, sizeof output_name, input_path, path_separators)) {
    note_failure(input_path, "name too long");
    return 0;
  }
  if (same_file(input_path, output_name)) {
    note_failure(output_name, "is the input under another name");
    return 0;
  }
  return 1;
}

}  // namespace

int convert_glossary(const char* input_path) {
  forget_failure();
  work_path[0] = '\0';
  if (!accept_input_name(input_path))
    return fail("invalid filename\n");
  int cut_short = 0;
  if (!unpack_container(input_path, work_path, sizeof work_path, &cut_short))
    return fail("error uncompressing QDX.\n");
  stop_if_interrupted();
  long long count = 0;
  if (!write_glossary_source(work_path, output_name, &count))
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
