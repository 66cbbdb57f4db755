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

#include "common/text_buffer.h"

const char path_separators[] = "/";

namespace {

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

volatile sig_atomic_t interrupt_signal = 0;

// The signals that interrupt a run, and what they did before the run
// watched them.
constexpr int interrupt_signals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction unwatched_actions[3];
int watching = 0;

// The first interrupt only raises the flag; a second one ends the process
// at once by its default action (the user insists).
extern "C" void note_interrupt(int signal_number) {
  if (interrupt_signal != 0) {
    signal(signal_number, SIG_DFL);
    raise(signal_number);  // delivered as soon as this handler returns
    return;
  }
  interrupt_signal = signal_number;
}

}  // namespace

std::FILE* open_for_reading(const char* path) {
  return std::fopen(path, "rb");
}

std::FILE* create_new_file(const char* path, file_access access, int* name_taken) {
  *name_taken = 0;
  int fd = open(path, O_WRONLY | O_CREAT | O_EXCL, access == file_access::owner_only ? 0600 : 0666);
  if (fd < 0) {
    *name_taken = errno == EEXIST;
    return nullptr;
  }
  return writing_stream(fd);
}

std::FILE* open_for_writing_in_place(const char* path) {
  return std::fopen(path, "wb");
}

int remove_file(const char* path) {
  return unlink(path) == 0;
}

int resolve_links(const char* path, char* target, std::size_t size) {
  if (!join_text(target, size, path, std::strlen(path), "")) {
    errno = ENAMETOOLONG;
    return 0;
  }
  for (int hop = 0; hop < max_link_hops; ++hop) {
    struct stat info;
    if (lstat(target, &info) != 0 || !S_ISLNK(info.st_mode))
      return 1;
    char link[path_capacity];
    ssize_t length = readlink(target, link, sizeof link - 1);
    if (length < 0)
      return 0;
    link[length] = '\0';
    // A relative link is relative to the folder that holds it.
    std::size_t folder = link[0] == '/' ? 0 : std::strlen(target);
    while (folder > 0 && target[folder - 1] != '/')
      --folder;
    if (static_cast<std::size_t>(length) >= sizeof link - 1 ||
        !join_text(target, size, target, folder, link)) {
      errno = ENAMETOOLONG;
      return 0;
    }
  }
  errno = ELOOP;
  return 0;
}

replace_check check_replaceable(const char* target) {
  struct stat existing;
  if (stat(target, &existing) != 0)
    return replace_check::absent;
  if (S_ISDIR(existing.st_mode)) {
    errno = EISDIR;
    return replace_check::refused;
  }
  if (!S_ISREG(existing.st_mode))
    return replace_check::in_place;
  // Opening for writing without truncating asks exactly whether the user
  // may overwrite it.
  int probe = open(target, O_WRONLY);
  if (probe < 0)
    return replace_check::refused;
  close(probe);
  return replace_check::replaceable;
}

// As gzip and zstd keep a file's metadata: the group first, where the user
// may set it, then the permission bits without setuid, setgid and sticky,
// so a setgid bit never meets a group the earlier file did not have.
void copy_metadata(const char* earlier, std::FILE* fresh, const char*) {
  struct stat existing;
  if (stat(earlier, &existing) != 0)
    return;
  int fd = fileno(fresh);
  if (fchown(fd, static_cast<uid_t>(-1), existing.st_gid) != 0) {
    // Not a member of that group: the runner's own group stays.
  }
  if (fchmod(fd, existing.st_mode & 0777) != 0) {
    // The fresh file keeps the owner-only bits it was created with.
  }
}

int replace_file(const char* fresh_name, const char* target) {
  return rename(fresh_name, target) == 0;
}

int name_taken(const char* path) {
  struct stat info;
  return lstat(path, &info) == 0;
}

int identify_file(const char* path, file_identity* identity) {
  struct stat info;
  if (stat(path, &info) != 0)
    return 0;
  identity->device = static_cast<std::uint64_t>(info.st_dev);
  identity->index = static_cast<std::uint64_t>(info.st_ino);
  return 1;
}

int same_file(const char* path_a, const char* path_b) {
  file_identity a, b;
  return identify_file(path_a, &a) && identify_file(path_b, &b) && same_identity(a, b);
}

int temp_directory(char* dir, std::size_t size) {
  const char* base = getenv("TMPDIR");
  if (base == nullptr || base[0] == '\0')
    base = "/tmp";
  std::size_t length = std::strlen(base);
  const char* separator = base[length - 1] == '/' ? "" : "/";
  return join_text(dir, size, base, length, separator);
}

unsigned process_number() {
  return static_cast<unsigned>(getpid());
}

int seek_file(std::FILE* file, std::uint64_t offset) {
  static_assert(sizeof(off_t) >= 8, "file offsets must be 64-bit");
  if (offset > static_cast<std::uint64_t>(INT64_MAX))
    return 0;
  return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
}

int is_interactive(std::FILE* stream) {
  return isatty(fileno(stream)) == 1;
}

int is_console(std::FILE*) {
  return 0;
}

int read_console_line(std::FILE*, char*, std::size_t) {
  return 0;
}

unsigned long processes_on_console() {
  return 0;
}

void print_name(std::FILE* stream, const char* name) {
  std::fputs(name, stream);
}

int last_system_error() {
  return errno;
}

int last_io_error() {
  return errno;
}

void describe_system_error(int code, char* out, std::size_t size) {
  std::snprintf(out, size, "%s", std::strerror(code));
}

void ignore_broken_pipe() {
  signal(SIGPIPE, SIG_IGN);
}

void watch_interrupts() {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = note_interrupt;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a call that waits (opening a FIFO, reading a pipe or a
  // terminal) fails with EINTR, and the run, which looks at the flag
  // before it reports anything, ends.
  action.sa_flags = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    struct sigaction& previous = unwatched_actions[i];
    if (sigaction(interrupt_signals[i], nullptr, &previous) != 0)
      continue;
    // A signal the caller ignores (nohup, a background job) stays ignored.
    if (previous.sa_handler == SIG_IGN)
      continue;
    sigaction(interrupt_signals[i], &action, nullptr);
  }
  watching = 1;
}

void stop_watching_interrupts() {
  if (!watching)
    return;
  for (std::size_t i = 0; i < 3; ++i)
    sigaction(interrupt_signals[i], &unwatched_actions[i], nullptr);
  watching = 0;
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
