// dareve: converts a compiled glossary into a glossary source.
//
// The run: check the argument, ask for author, title and description,
// compose the header block, then convert (see conversion.h).  Exit status
// 0 when the glossary source was written, 1 when it was not, 2 when it
// was written from a damaged glossary.
#include <cstdio>

#include "common/platform.h"
#include "driver/answers.h"
#include "driver/console_window.h"
#include "driver/conversion.h"
#include "driver/options.h"
#include "output/glossary_format.h"

namespace {

// The run, from the arguments (names in UTF-8 on Windows) to its exit
// status.
int run(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: dareve.exe filename.qdx\n", stdout);
    return exit_failure;
  }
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
  return convert_glossary(input_path);
}

// Returns `status`, after waiting for Enter when the console window was
// made for this run alone and would otherwise close before its last line
// could be read.
int end_run(int status) {
  std::fflush(stdout);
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
