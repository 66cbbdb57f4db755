// POSIX implementation of platform.h.
#include "common/platform.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>

#include "common/new_file.h"
#include "common/text_buffer.h"

const char path_separators[] = "/";

namespace {

// Appends `tail` to the NUL-terminated `text` held in `size` bytes.
// Returns 1, or 0 (leaving `text` unchanged) when it would not fit.
int append(char* text, std::size_t size, const char* tail) {
  return join_text(text, size, text, std::strlen(text), tail);
}

// Wraps the descriptor `fd`, open for writing, in a stream.  Closes it and
// returns nullptr on failure.
std::FILE* writing_stream(int fd) {
  std::FILE* file = fdopen(fd, "wb");
  if (file == nullptr)
    close(fd);
  return file;
}

// Links are followed at most this many times, as the kernel does.
constexpr int max_link_hops = 40;

// Stores in `target` the file that `path` leads to through symbolic links
// (the last link's destination, whether it exists or not).  Returns 1, or
// 0 on a link loop, an unreadable link or a name that does not fit.
int follow_links(const char* path, char* target, std::size_t size) {
  if (!join_text(target, size, path, std::strlen(path), ""))
    return 0;
  for (int hop = 0; hop < max_link_hops; ++hop) {
    struct stat info;
    if (lstat(target, &info) != 0 || !S_ISLNK(info.st_mode))
      return 1;
    char link[path_capacity];
    ssize_t length = readlink(target, link, sizeof link - 1);
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof link - 1)
      return 0;
    link[length] = '\0';
    // A relative link is relative to the folder that holds it.
    std::size_t folder = link[0] == '/' ? 0 : std::strlen(target);
    while (folder > 0 && target[folder - 1] != '/')
      --folder;
    if (!join_text(target, size, target, folder, link))
      return 0;
  }
  return 0;
}

volatile sig_atomic_t interrupt_signal = 0;

extern "C" void note_interrupt(int signal_number) {
  interrupt_signal = signal_number;
}

}  // namespace

std::FILE* open_for_reading(const char* path) {
  return std::fopen(path, "rb");
}

gzFile open_gzip_for_reading(const char* path) {
  return gzopen(path, "rb");
}

int temp_directory(char* dir, std::size_t size) {
  const char* base = getenv("TMPDIR");
  if (base == nullptr || base[0] == '\0')
    base = "/tmp";
  if (size == 0)
    return 0;
  dir[0] = '\0';
  if (!append(dir, size, base))
    return 0;
  if (dir[std::strlen(dir) - 1] != '/' && !append(dir, size, "/"))
    return 0;
  return 1;
}

std::FILE* create_temp_file(const char* prefix, char* name, std::size_t size) {
  if (!temp_directory(name, size) || !append(name, size, prefix) ||
      !append(name, size, "XXXXXX"))
    return nullptr;
  // mkstemp creates the file exclusively, readable by its owner only.
  int fd = mkstemp(name);
  if (fd < 0)
    return nullptr;
  return writing_stream(fd);
}

std::FILE* create_new_file(const char* path, int* name_taken) {
  *name_taken = 0;
  int fd = open(path, O_WRONLY | O_CREAT | O_EXCL, 0666);
  if (fd < 0) {
    *name_taken = errno == EEXIST;
    return nullptr;
  }
  return writing_stream(fd);
}

int remove_file(const char* path) {
  return unlink(path) == 0;
}

std::FILE* create_replacement(const char* path, char* target, char* temp_name,
                              std::size_t size) {
  temp_name[0] = '\0';
  if (!follow_links(path, target, size))
    return nullptr;
  struct stat existing;
  int exists = stat(target, &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode))
    return nullptr;
  if (exists && !S_ISREG(existing.st_mode))
    return std::fopen(target, "wb");
  if (exists) {
    // Opening for writing without truncating asks exactly whether the
    // user may overwrite it.
    int probe = open(target, O_WRONLY);
    if (probe < 0)
      return nullptr;
    close(probe);
  }
  std::FILE* file = create_first_free(temp_name, size, target, std::strlen(target), ".tmp");
  if (file != nullptr && exists && fchmod(fileno(file), existing.st_mode & 07777) != 0) {
    std::fclose(file);
    unlink(temp_name);
    file = nullptr;
  }
  if (file == nullptr)
    temp_name[0] = '\0';
  return file;
}

int commit_replacement(const char* temp_name, const char* target) {
  return temp_name[0] == '\0' || rename(temp_name, target) == 0;
}

int same_file(const char* path_a, const char* path_b) {
  struct stat a, b;
  if (stat(path_a, &a) != 0 || stat(path_b, &b) != 0)
    return 0;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

int is_interactive(std::FILE* stream) {
  return isatty(fileno(stream)) == 1;
}

void ignore_broken_pipe() {
  signal(SIGPIPE, SIG_IGN);
}

void watch_interrupts() {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = note_interrupt;
  sigemptyset(&action.sa_mask);
  // Restarted calls keep stdio's reads and writes whole; the loops that
  // may run long look at the flag.
  action.sa_flags = SA_RESTART;
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction previous;
    // A signal the caller ignores (nohup, a background job) stays ignored.
    if (sigaction(signal_number, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
      continue;
    sigaction(signal_number, &action, nullptr);
  }
}

int interrupted() {
  return interrupt_signal != 0;
}

void end_by_interrupt() {
  std::fflush(stdout);
  int signal_number = interrupt_signal != 0 ? interrupt_signal : SIGINT;
  signal(signal_number, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal_number);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal_number);
  _exit(128 + signal_number);
}

void print_name(const char* name) {
  std::fputs(name, stdout);
}

int console_window_is_ours() {
  return 0;
}

int seek_file(std::FILE* file, std::uint64_t offset) {
  static_assert(sizeof(off_t) >= 8, "file offsets must be 64-bit");
  if (offset > static_cast<std::uint64_t>(INT64_MAX))
    return 0;
  return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
}
