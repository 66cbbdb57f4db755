#include "program_runner.h"

#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

std::string without_carriage_returns_before_line_feeds(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
      continue;
    out += text[i];
  }
  return out;
}

}  // namespace

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    throw std::runtime_error("cannot read " + path);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out.flush())
    throw std::runtime_error("cannot write " + path);
}

bool file_exists(const std::string& path) {
  std::error_code error;
  return fs::exists(fs::symlink_status(path, error));
}

std::vector<std::string> list_dir(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string windows_path(const std::string& path) {
  std::string out = "Z:" + path;
  std::replace(out.begin(), out.end(), '/', '\\');
  return out;
}

bool testing_windows_program() {
  return std::string(DAREVE_EMULATOR).size() > 0;
}

bool unprivileged_ids(unsigned* uid, unsigned* gid) {
  if (geteuid() != 0) {
    *uid = geteuid();
    *gid = getegid();
    return true;
  }
  const passwd* nobody = getpwnam("nobody");
  if (nobody == nullptr)
    return false;
  *uid = nobody->pw_uid;
  *gid = nobody->pw_gid;
  return true;
}

running_program start_dareve(const std::string& dir, const std::vector<std::string>& args,
                             const std::string& input, const run_options& options) {
  return start_program(DAREVE_PROGRAM, dir, args, input, options);
}

running_program start_program(const std::string& program, const std::string& dir,
                              const std::vector<std::string>& args, const std::string& input,
                              const run_options& options) {
  std::string emulator = DAREVE_EMULATOR;
  unsigned uid = 0, gid = 0;
  if (options.unprivileged && !unprivileged_ids(&uid, &gid))
    throw std::runtime_error("no unprivileged user to run as");
  std::string program_path = program;
  if (options.unprivileged && geteuid() == 0) {
    // The build folder may be closed to that user (a clone in a private
    // folder): it runs a copy beside the test's folder, which it may reach.
    fs::path copy = fs::path(dir).parent_path() / ("unprivileged-" +
                                                   fs::path(program).filename().string());
    fs::copy_file(program, copy, fs::copy_options::overwrite_existing);
    fs::permissions(copy, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    program_path = copy.string();
  }

  // Each program's standard streams in files of its own, beside `dir`:
  // two programs may run at once.
  static int started = 0;
  fs::path io = fs::path(dir).parent_path() /
                (fs::path(dir).filename().string() + ".io" + std::to_string(started++));
  fs::create_directories(io);
  std::string in_path = (io / "stdin").string();
  running_program running;
  running.out_path = (io / "stdout").string();
  running.err_path = (io / "stderr").string();
  write_file(in_path, input);
  write_file(running.out_path, "");

  std::vector<std::string> argv_strings;
  if (testing_windows_program())
    argv_strings.push_back(emulator);
  if (testing_windows_program() && !options.temp_env.empty()) {
    // Wine takes TEMP and TMP from its own settings, not from the caller:
    // they are set for the program by cmd, as a Windows user would.  One
    // word an argument: wine quotes those that hold spaces, and cmd takes
    // such quotes as a Windows user's.
    argv_strings.insert(argv_strings.end(),
                        {"cmd", "/c", "set", "TMP=" + options.temp_env + "&&", "set",
                         "TEMP=" + options.temp_env + "&&", windows_path(program)});
    argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  } else {
    argv_strings.push_back(program_path);
    argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  }
  std::vector<char*> argv;
  for (auto& arg : argv_strings)
    argv.push_back(&arg[0]);
  argv.push_back(nullptr);

  int feed[2] = {-1, -1};
  if ((options.hold_stdin_open || options.input_through_pipe) && pipe(feed) != 0)
    throw std::runtime_error("pipe failed");
  int out_pipe[2] = {-1, -1};
  if (options.reader_leaves_early && pipe(out_pipe) != 0)
    throw std::runtime_error("pipe failed");
  int terminal = -1;
  std::string terminal_name;
  if (options.console) {
    terminal = posix_openpt(O_RDWR | O_NOCTTY);
    if (terminal < 0 || grantpt(terminal) != 0 || unlockpt(terminal) != 0)
      throw std::runtime_error("no terminal");
    terminal_name = ptsname(terminal);
  }
  pid_t pid = fork();
  if (pid < 0)
    throw std::runtime_error("fork failed");
  if (pid == 0) {
    const bool piped = options.hold_stdin_open || options.input_through_pipe;
    int in = options.close_stdin ? -1 : piped ? feed[0] : open(in_path.c_str(), O_RDONLY);
    if (piped)
      close(feed[1]);
    int out = options.reader_leaves_early
                  ? out_pipe[1]
                  : open(running.out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (options.reader_leaves_early)
      close(out_pipe[0]);
    int err = open(running.err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (options.errors_with_output && err >= 0 && out >= 0) {
      close(err);
      err = dup(out);
    }
    if (options.console) {
      // A session of its own, with the terminal as its controlling one.
      close(terminal);
      if (setsid() < 0)
        _exit(126);
      in = out = open(terminal_name.c_str(), O_RDWR);
      winsize size{24, 80, 0, 0};
      if (in < 0 || ioctl(in, TIOCSCTTY, 0) != 0 || ioctl(in, TIOCSWINSZ, &size) != 0)
        _exit(126);
    }
    if (options.close_stdin)
      close(0);
    else if (in < 0 || dup2(in, 0) < 0)
      _exit(126);
    if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 || chdir(dir.c_str()) != 0)
      _exit(126);
    // A Windows program takes wine's temporary folder whatever TMPDIR
    // says, and Debian's wine keeps its server's socket under TMPDIR: it
    // stays the tests' own, so that every program shares one wine server
    // (and sees the others' open files).
    if (testing_windows_program())
      ;
    else if (options.tmpdir.empty())
      unsetenv("TMPDIR");
    else
      setenv("TMPDIR", options.tmpdir.c_str(), 1);
    // Wine reads the arguments in the caller's character set.
    if (testing_windows_program())
      setenv("LC_ALL", "C.UTF-8", 1);
    if (options.file_size_limit >= 0) {
      signal(SIGXFSZ, SIG_IGN);
      rlimit limit{static_cast<rlim_t>(options.file_size_limit),
                   static_cast<rlim_t>(options.file_size_limit)};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The test's own dispositions must not leak into the program.
    signal(SIGPIPE, SIG_DFL);
    signal(SIGINT, SIG_DFL);
    if (options.ignored_signal != 0)
      signal(options.ignored_signal, SIG_IGN);
    if (options.unprivileged && geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0))
      _exit(125);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  running.pid = pid;
  running.dir = dir;
  running.binary_output = options.binary_output;
  if (options.console) {
    running.console = true;
    running.stdin_feed = terminal;
    send_input(running, input);
  }
  if (options.reader_leaves_early) {
    close(out_pipe[1]);
    running.stdout_pipe = out_pipe[0];
  }
  if (options.input_through_pipe) {
    // The program reads as it goes: a glossary larger than the pipe's
    // buffer is written in as it is taken up.
    close(feed[0]);
    signal(SIGPIPE, SIG_IGN);
    for (std::size_t at = 0; at < input.size();) {
      ssize_t wrote = write(feed[1], input.data() + at, input.size() - at);
      if (wrote <= 0)
        break;  // the program stopped reading: it tells why
      at += static_cast<std::size_t>(wrote);
    }
    close(feed[1]);
  }
  if (options.hold_stdin_open) {
    close(feed[0]);
    running.stdin_feed = feed[1];
    // The answers fit the pipe's buffer; the write end stays open until
    // the program has ended.
    if (write(feed[1], input.data(), input.size()) != static_cast<ssize_t>(input.size()))
      throw std::runtime_error("cannot feed the program");
  }
  return running;
}

namespace {

// True when the program has ended; it is not reaped.
bool has_ended(const running_program& program) {
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(program.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == program.pid;
}

// Reads standard output from its pipe up to the first line break, then
// closes the pipe as a reader that has seen enough would.
void read_first_line(running_program& program) {
  std::string line;
  char ch;
  while (read(program.stdout_pipe, &ch, 1) == 1) {
    line += ch;
    if (ch == '\n')
      break;
  }
  close(program.stdout_pipe);
  program.stdout_pipe = -1;
  write_file(program.out_path, line);
}

// Returns true when `line` is one the program prints on standard error:
// its own lines, and the prompts, messages and hint that go there when
// standard output carries the glossary source.
bool programs_own_line(const std::string& line) {
  for (const char* start : {"dareve: ", "gls Author:", "gls Title:", "gls Description:",
                            "error uncompressing QDX.", "error writing GLS.",
                            "invalid filename", "Try 'dareve --help'"})
    if (line.rfind(start, 0) == 0)
      return true;
  return false;
}

// Shows on the test's own standard error every line of `err` that is not
// the program's: wine's own complaints, so that a run it dropped can be
// told from a fault of the program (see .ci/run).
void echo_wines_own_lines(const std::string& err) {
  std::size_t at = 0;
  while (at < err.size()) {
    std::size_t end = err.find('\n', at);
    if (end == std::string::npos)
      end = err.size();
    std::string line = err.substr(at, end - at);
    if (!programs_own_line(line))
      std::fprintf(stderr, "wine said: %s\n", line.c_str());
    at = end + 1;
  }
}

// The low byte of a Ctrl-C exit's status (0xC000013A), as wine reports it.
constexpr int control_c_exit_under_wine = 0x3A;

// An interrupted Windows program removes its files while they are still
// open: each goes once its last handle closes.  Under wine its process is
// seen to end before wine's server has closed its handles.  Waits until
// the folder `dir` has stayed the same for a while (at most two seconds).
void wait_until_wine_has_closed_its_files(const std::string& dir) {
  if (dir.empty())
    return;
  std::vector<std::string> seen = list_dir(dir);
  int steady = 0;
  for (int round = 0; round < 100 && steady < 10; ++round) {
    usleep(20000);
    std::vector<std::string> now = list_dir(dir);
    steady = now == seen ? steady + 1 : 0;
    seen = now;
  }
}

}  // namespace

bool wait_until_asleep(const running_program& program, double seconds) {
  std::string stat_path = "/proc/" + std::to_string(program.pid) + "/stat";
  for (double waited = 0; waited < seconds; waited += 0.002) {
    if (has_ended(program))
      return false;
    std::string stat = read_file(stat_path);
    // pid (name) state ...: the name may hold spaces, never a ')' last.
    std::size_t name_end = stat.rfind(')');
    if (name_end != std::string::npos && name_end + 2 < stat.size() &&
        (stat[name_end + 2] == 'S' || stat[name_end + 2] == 'D'))
      return true;
    usleep(2000);
  }
  return false;
}

bool wait_for_end(const running_program& program, double seconds) {
  for (double waited = 0; waited < seconds; waited += 0.002) {
    if (has_ended(program))
      return true;
    usleep(2000);
  }
  return has_ended(program);
}

bool wait_for_output(const running_program& program, const std::string& text, double seconds,
                     int times) {
  for (double waited = 0; waited < seconds; waited += 0.002) {
    std::string out = read_file(program.out_path);
    int count = 0;
    for (std::size_t at = out.find(text); at != std::string::npos && count < times;
         at = out.find(text, at + 1))
      ++count;
    if (count == times)
      return true;
    if (has_ended(program))
      return false;
    usleep(2000);
  }
  return false;
}

void send_signal(const running_program& program, int signal_number) {
  kill(program.pid, signal_number);
}

void send_input(const running_program& program, const std::string& text) {
  if (!text.empty() &&
      write(program.stdin_feed, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
    throw std::runtime_error("cannot type at the program");
}

const std::string& read_screen(running_program& program) {
  fcntl(program.stdin_feed, F_SETFL, O_NONBLOCK);
  char chunk[4096];
  ssize_t count;
  while ((count = read(program.stdin_feed, chunk, sizeof chunk)) > 0)
    program.screen.append(chunk, static_cast<std::size_t>(count));
  return program.screen;
}

void end_input(running_program& program) {
  if (program.stdin_feed >= 0)
    close(program.stdin_feed);
  program.stdin_feed = -1;
}

namespace {

// The CPU time the process `pid` has used so far, all its threads, in
// clock ticks; -1 when /proc does not say.
long long cpu_ticks(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // pid (name) state ppid ...: utime and stime are the 12th and 13th
  // fields after the name, which may hold spaces but never ends in one.
  const std::size_t name_end = stat.rfind(')');
  if (name_end == std::string::npos)
    return -1;
  std::istringstream fields(stat.substr(name_end + 1));
  std::string field;
  long long ticks = 0;
  for (int i = 1; i <= 13 && fields >> field; ++i) {
    if (i >= 12)
      ticks += std::atoll(field.c_str());
  }
  return ticks;
}

// How long a running program may use no CPU time at all before it is
// taken for hung: a deadlock then fails its test at once, with a line
// that says so, and not at ctest's timeout.  However slow the machine,
// a program at work uses some CPU time each second.
constexpr int stall_seconds = 30;

// Waits for `program` to end and returns its status as waitpid gives it.
// A program that sleeps for stall_seconds with no CPU time used is
// killed, and the tests told.
int wait_for_status(const running_program& program) {
  long long last_ticks = cpu_ticks(program.pid);
  auto quiet_since = std::chrono::steady_clock::now(), last_look = quiet_since;
  useconds_t nap = 500;
  for (;;) {
    int status = 0;
    const pid_t reaped = waitpid(program.pid, &status, WNOHANG);
    if (reaped == program.pid)
      return status;
    if (reaped < 0 && errno != EINTR)
      throw std::runtime_error("waitpid failed");
    const auto now = std::chrono::steady_clock::now();
    if (now - last_look >= std::chrono::seconds(1)) {
      last_look = now;
      const long long ticks = cpu_ticks(program.pid);
      if (ticks != last_ticks) {
        last_ticks = ticks;
        quiet_since = now;
      } else if (now - quiet_since >= std::chrono::seconds(stall_seconds)) {
        std::fprintf(stderr, "the program used no CPU time for %d s: it hangs (a deadlock?); "
                             "killed\n", stall_seconds);
        kill(program.pid, SIGKILL);
        quiet_since = now;
      }
    }
    usleep(nap);
    nap = std::min<useconds_t>(nap * 2, 20000);
  }
}

}  // namespace

run_result finish(running_program& program) {
  if (program.stdout_pipe >= 0)
    read_first_line(program);
  const int status = wait_for_status(program);
  if (program.console)
    read_screen(program);
  end_input(program);
  run_result result;
  if (WIFEXITED(status))
    result.exit_status = WEXITSTATUS(status);
  else if (WIFSIGNALED(status))
    result.signal = WTERMSIG(status);
  result.out = program.console ? program.screen : read_file(program.out_path);
  result.err = read_file(program.err_path);
  if (testing_windows_program()) {
    if (!program.binary_output)
      result.out = without_carriage_returns_before_line_feeds(result.out);
    result.err = without_carriage_returns_before_line_feeds(result.err);
    echo_wines_own_lines(result.err);
    // A Windows program ends with a status, even when it crashes: an end
    // by a signal is wine's own.  So is a failure with no line at all:
    // every failure of the program prints one.
    if (result.signal != 0)
      std::fprintf(stderr, "wine said: nothing, and its process ended by signal %d\n",
                   result.signal);
    else if (result.exit_status == 1 && result.out.empty() && result.err.empty())
      std::fprintf(stderr, "wine said: nothing, and the program printed nothing (status 1)\n");
    if (result.exit_status == control_c_exit_under_wine)
      wait_until_wine_has_closed_its_files(program.dir);
  }
  return result;
}

run_result run_dareve(const std::string& dir, const std::vector<std::string>& args,
                      const std::string& input, const run_options& options) {
  running_program program = start_dareve(dir, args, input, options);
  return finish(program);
}
