// dareve: converts a compiled glossary into a glossary source.
//
// The run: check the argument, ask for author, title and description,
// compose the header block, name the work file, unpack the container into
// it, write the glossary source from it.  The first failure ends the run
// with one message on standard output and exit status 1.  An interrupt
// after the questions ends it silently, once the work file the run made
// is removed (each stage removes its own files on its way out).
#include <cstdio>

#include "common/file_names.h"
#include "common/platform.h"
#include "driver/answers.h"
#include "driver/console_window.h"
#include "driver/options.h"
#include "input/container.h"
#include "output/glossary_format.h"
#include "output/glossary_writer.h"

namespace {

constexpr int exit_success = 0;
constexpr int exit_failure = 1;

// The work file this run made, while it is still on disk; empty otherwise.
char work_path[path_capacity];

// Reports `message` and returns the failure status.
int fail(const char* message) {
  std::fputs(message, stdout);
  std::fflush(stdout);
  return exit_failure;
}

// After an interrupt: removes the work file the run made and ends the
// process as the interrupt would have.  Does nothing otherwise.
void stop_if_interrupted() {
  if (!interrupted())
    return;
  if (work_path[0] != '\0')
    remove_file(work_path);
  end_by_interrupt();
}

// Returns 1 when `input_path` may be converted: a valid name whose output
// name is not the input itself under another name (a link).
int accept_input_name(const char* input_path) {
  char name[path_capacity];
  char output_name[path_capacity];
  return is_valid_input_name(input_path, path_separators, sizeof name) &&
         make_work_name(name, sizeof name, input_path, 0, path_separators) &&
         make_output_name(output_name, sizeof output_name, name, path_separators) &&
         !same_file(input_path, output_name);
}

// The run, from the arguments (names in UTF-8 on Windows) to its exit
// status.
int run(int argc, char** argv) {
  if (argc != 2)
    return fail("usage: dareve.exe filename.qdx\n");
  const char* input_path = argv[1];
  switch (option_of(input_path)) {
    case command_option::help:
      print_help();
      return exit_success;
    case command_option::version:
      print_version();
      return exit_success;
    case command_option::none:
      break;
  }

  char author[max_author_length + 1];
  char title[max_title_length + 1];
  char description[max_description_length + 1];
  ask("gls Author:", author, max_author_length);
  ask("gls Title:", title, max_title_length);
  ask("gls Description:", description, max_description_length);
  compose_header(title, author, description);
  // Until now an interrupt simply ends the run: nothing was created.
  watch_interrupts();

  if (!accept_input_name(input_path))
    return fail("invalid filename\n");
  int unpacked = unpack_container(input_path, work_path, sizeof work_path);
  stop_if_interrupted();
  if (!unpacked)
    return fail("error uncompressing QDX.\n");
  int written = write_glossary_source(work_path);
  if (written)
    work_path[0] = '\0';  // removed by the writing stage
  stop_if_interrupted();
  if (!written)
    return fail("error writing GLS.\n");
  std::fflush(stdout);
  return exit_success;
}

// Returns `status`, after waiting for Enter when the console window was
// made for this run alone and would otherwise close before its last line
// could be read.
int end_run(int status) {
  // The run is over: an interrupt now simply ends the process, and
  // closing the window never waits for a run that is not there.
  stop_watching_interrupts();
  if (console_window_is_ours()) {
    std::fputs("Press Enter to close this window.\n", stdout);
    std::fflush(stdout);
    char ignored[1];
    read_answer(stdin, ignored, 0);
  }
  return status;
}

}  // namespace

#ifdef _WIN32
// Windows hands the arguments over in UTF-16.  An argument that is no
// valid UTF-16 (a lone surrogate) or does not fit cannot name a file: it
// is taken as empty, which the naming rules refuse.
extern "C" int wmain(int argc, wchar_t** wide_argv) {
  static char argument[path_capacity];
  char program[] = "dareve.exe";
  char* argv[] = {program, argument, nullptr};
  if (argc == 2 && !utf8_from_wide(wide_argv[1], argument, sizeof argument))
    argument[0] = '\0';
  return end_run(run(argc, argv));
}
#else
int main(int argc, char** argv) {
  ignore_broken_pipe();
  return end_run(run(argc, argv));
}
#endif
