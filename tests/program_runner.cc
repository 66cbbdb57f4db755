#include "program_runner.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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

bool testing_windows_program() {
  return std::string(DAREVE_EMULATOR).size() > 0;
}

run_result run_dareve(const std::string& dir, const std::vector<std::string>& args,
                      const std::string& input, const run_options& options) {
  std::string program = DAREVE_PROGRAM;
  std::string emulator = DAREVE_EMULATOR;
  bool windows_console = testing_windows_program();

  fs::path io = fs::path(dir).parent_path() / (fs::path(dir).filename().string() + ".io");
  fs::create_directories(io);
  std::string in_path = (io / "stdin").string(), out_path = (io / "stdout").string(),
              err_path = (io / "stderr").string();
  write_file(in_path, input);

  std::vector<std::string> argv_strings;
  if (windows_console)
    argv_strings.push_back(emulator);
  argv_strings.push_back(program);
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& arg : argv_strings)
    argv.push_back(&arg[0]);
  argv.push_back(nullptr);

  int feed[2] = {-1, -1};
  if (options.hold_stdin_open && pipe(feed) != 0)
    throw std::runtime_error("pipe failed");
  pid_t pid = fork();
  if (pid < 0)
    throw std::runtime_error("fork failed");
  if (pid == 0) {
    int in = options.close_stdin       ? -1
             : options.hold_stdin_open ? feed[0]
                                       : open(in_path.c_str(), O_RDONLY);
    if (options.hold_stdin_open)
      close(feed[1]);
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (options.close_stdin)
      close(0);
    else if (in < 0 || dup2(in, 0) < 0)
      _exit(126);
    if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 || chdir(dir.c_str()) != 0)
      _exit(126);
    if (options.tmpdir.empty())
      unsetenv("TMPDIR");
    else
      setenv("TMPDIR", options.tmpdir.c_str(), 1);
    if (options.file_size_limit >= 0) {
      signal(SIGXFSZ, SIG_IGN);
      rlimit limit{static_cast<rlim_t>(options.file_size_limit),
                   static_cast<rlim_t>(options.file_size_limit)};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    execvp(argv[0], argv.data());
    _exit(127);
  }
  if (options.hold_stdin_open) {
    close(feed[0]);
    // The answers fit the pipe's buffer; the write end stays open until
    // the program has ended.
    if (write(feed[1], input.data(), input.size()) != static_cast<ssize_t>(input.size()))
      throw std::runtime_error("cannot feed the program");
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  if (options.hold_stdin_open)
    close(feed[1]);
  run_result result;
  if (WIFEXITED(status))
    result.exit_status = WEXITSTATUS(status);
  else if (WIFSIGNALED(status))
    result.signal = WTERMSIG(status);
  result.out = read_file(out_path);
  result.err = read_file(err_path);
  if (windows_console)
    result.out = without_carriage_returns_before_line_feeds(result.out);
  return result;
}
