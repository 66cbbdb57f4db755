// Runs the built converter as a user would, in a private folder.
#ifndef DAREVE_TESTS_PROGRAM_RUNNER_H_
#define DAREVE_TESTS_PROGRAM_RUNNER_H_

#include <string>
#include <vector>

struct run_options {
  std::string tmpdir;             // TMPDIR for the run; unset when empty
  long long file_size_limit = -1; // RLIMIT_FSIZE in bytes, SIGXFSZ ignored
  bool close_stdin = false;       // run with standard input closed
  bool hold_stdin_open = false;   // feed input through a pipe that stays
                                  // open: a read past it would wait forever
};

struct run_result {
  int exit_status = -1;  // -1 when the program did not exit normally
  int signal = 0;        // the signal that ended it, if any
  std::string out;       // standard output, with CR LF made LF where the
                         // program is a Windows console program
  std::string err;
};

// Runs the converter under test (through its emulator, if it has one) in
// `dir` with `args`, feeding `input` on standard input.
run_result run_dareve(const std::string& dir, const std::vector<std::string>& args,
                      const std::string& input, const run_options& options = {});

// True when the program under test is a Windows program run through an
// emulator (wine).
bool testing_windows_program();

// File helpers for the tests.
std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);
bool file_exists(const std::string& path);
// The names in `dir`, sorted.
std::vector<std::string> list_dir(const std::string& dir);

#endif  // DAREVE_TESTS_PROGRAM_RUNNER_H_
