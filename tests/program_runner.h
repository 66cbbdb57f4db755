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
  bool reader_leaves_early = false;  // standard output is a pipe whose
                                     // reader goes after the first line
  std::string temp_env;           // TEMP and TMP for a Windows program,
                                  // as a Windows path; wine's own when
                                  // empty
  bool console = false;           // standard input and output are a
                                  // terminal, the program's controlling
                                  // one: under wine a console window;
                                  // `input` is typed at it at once
  bool unprivileged = false;      // run as the user nobody when the tests
                                  // run as root (see unprivileged_ids)
  int ignored_signal = 0;         // a signal the program inherits ignored
  bool input_through_pipe = false;  // feed `input` through a pipe closed
                                    // once it is all written, as a
                                    // shell's pipeline does
  bool binary_output = false;     // standard output holds a glossary
                                  // source: kept byte for byte, its CR LF
                                  // not made LF for a Windows program
  bool errors_with_output = false;  // standard error goes where standard
                                    // output goes, as with 2>&1: the
                                    // result's `out` holds both, in order
};

// The user and group an unprivileged run takes: nobody's when the tests
// run as root, else the tests' own.  Returns false when the tests run as
// root and there is no such user.
bool unprivileged_ids(unsigned* uid, unsigned* gid);

struct run_result {
  int exit_status = -1;  // -1 when the program did not exit normally
  int signal = 0;        // the signal that ended it, if any
  std::string out;       // standard output, with CR LF made LF where the
                         // program is a Windows console program
  std::string err;       // standard error, likewise
};

// Runs the converter under test (through its emulator, if it has one) in
// `dir` with `args`, feeding `input` on standard input.
run_result run_dareve(const std::string& dir, const std::vector<std::string>& args,
                      const std::string& input, const run_options& options = {});

// A run started in the background, for tests that act while it works.
struct running_program {
  int pid = -1;
  std::string dir;      // the folder it runs in
  std::string out_path, err_path;
  int stdin_feed = -1;  // write end of the input pipe, when held open, or
                        // the terminal's master side for a console run
  bool console = false;
  int stdout_pipe = -1; // read end of standard output, when a pipe
  bool binary_output = false;
  std::string screen;   // what a console run showed so far, as read
};

// Starts the converter as run_dareve does and returns at once.
running_program start_dareve(const std::string& dir, const std::vector<std::string>& args,
                             const std::string& input, const run_options& options = {});

// Starts `program` (through the emulator when testing a Windows program)
// as start_dareve starts the converter.
running_program start_program(const std::string& program, const std::string& dir,
                              const std::vector<std::string>& args, const std::string& input,
                              const run_options& options = {});

// Waits until the program sleeps in a system call (POSIX programs only:
// it reads /proc).  Returns false when it ended or `seconds` passed first.
bool wait_until_asleep(const running_program& program, double seconds = 10);

// Waits up to `seconds` for the program to end; it is not reaped.
// Returns true when it ended.
bool wait_for_end(const running_program& program, double seconds);

// Waits until the program's standard output holds `text`, `times` times.
// Returns false when the program ended or `seconds` passed first.
bool wait_for_output(const running_program& program, const std::string& text,
                     double seconds = 60, int times = 1);

// Sends `signal_number` to the program (to wine's process for a Windows
// program, which turns SIGINT into the console's Ctrl-C).
void send_signal(const running_program& program, int signal_number);

// Types `text` at the program's console, or feeds it to the input held
// open.
void send_input(const running_program& program, const std::string& text);

// Reads what a console run showed since the last call into its screen,
// without waiting, so that the program never waits for its terminal to
// be read.  Returns the whole screen so far.
const std::string& read_screen(running_program& program);

// Ends the input of a program started with hold_stdin_open.
void end_input(running_program& program);

// Waits for the program to end and collects what it printed.
run_result finish(running_program& program);

// The Windows name of the absolute POSIX `path` under wine: Z:\...
std::string windows_path(const std::string& path);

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
