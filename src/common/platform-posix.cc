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

#include "common/files_made.h"
#include "common/text_buffer.h"

const char path_separators[] = "/";

namespace {

// The signals that interrupt a run.
constexpr int interrupt_signals[] = {SIGINT, SIGTERM, SIGHUP};

// The interrupt signals, as a set.
sigset_t interrupt_set() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal_number : interrupt_signals)
    sigaddset(&set, signal_number);
  return set;
}

// Blocks the interrupt signals for as long as it lives: the list of
// files made and the file system change together.
class interrupts_blocked {
 public:
  interrupts_blocked() {
    sigset_t set = interrupt_set();
    sigprocmask(SIG_BLOCK, &set, &earlier_);
  }
  ~interrupts_blocked() { sigprocmask(SIG_SETMASK, &earlier_, nullptr); }
  interrupts_blocked(const interrupts_blocked&) = delete;
  interrupts_blocked& operator=(const interrupts_blocked&) = delete;

 private:
  sigset_t earlier_;
};

// Returns the descriptor of this process that `path` stands for, or -1:
// /dev/stdin, /dev/stdout, /dev/stderr, /dev/fd/N, /proc/self/fd/N and
// /proc/PID/fd/N with this process's PID.  Such a name is a window on an
// open descriptor (a pipe, a terminal, a file opened for appending), not
// a file to replace.
int descriptor_named(const char* path) {
  struct {
    const char* name;
    int descriptor;
  } const standard[] = {{"/dev/stdin", 0}, {"/dev/stdout", 1}, {"/dev/stderr", 2}};
  for (const auto& entry : standard)
    if (std::strcmp(path, entry.name) == 0)
      return entry.descriptor;
  char own[64];
  std::snprintf(own, sizeof own, "/proc/%ld/fd/", static_cast<long>(getpid()));
  const char* number = nullptr;
  for (const char* folder : {"/dev/fd/", "/proc/self/fd/", static_cast<const char*>(own)}) {
    std::size_t length = std::strlen(folder);
    if (std::strncmp(path, folder, length) == 0)
      number = path + length;
  }
  if (number == nullptr || *number == '\0')
    return -1;
  long descriptor = 0;
  for (const char* digit = number; *digit != '\0'; ++digit) {
    if (*digit < '0' || *digit > '9' || descriptor > INT_MAX / 10)
      return -1;
    descriptor = descriptor * 10 + (*digit - '0');
  }
  return descriptor <= INT_MAX ? static_cast<int>(descriptor) : -1;
}

// Removes `path`, as a signal handler may: its result cannot be acted on.
void unlink_in_handler(const char* path) {
  unlink(path);
}

// The interrupt: removes what the run made, then ends the process by the
// same signal, now with its default action.  Only async-signal-safe calls.
extern "C" void end_by_interrupt(int signal_number) {
  remove_every_made_file(unlink_in_handler);
  struct sigaction default_action;
  std::memset(&default_action, 0, sizeof default_action);
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(signal_number, &default_action, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal_number);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal_number);
  _exit(128 + signal_number);
}

}  // namespace

std::FILE* open_for_reading(const char* path) {
  return std::fopen(path, "rb");
}

std::FILE* create_new_file(const char* path, file_access access, bool* name_taken) {
  *name_taken = false;
  interrupts_blocked blocked;
  bool full = false;
  if (!room_for_made_file(path, &full)) {
    errno = full ? EMFILE : ENAMETOOLONG;
    return nullptr;
  }
  int fd = open(path, O_WRONLY | O_CREAT | O_EXCL, access == file_access::owner_only ? 0600 : 0666);
  if (fd < 0) {
    *name_taken = errno == EEXIST;
    return nullptr;
  }
  std::FILE* file = fdopen(fd, "wb");
  if (file == nullptr) {
    int error = errno;
    close(fd);
    unlink(path);
    errno = error;
    return nullptr;
  }
  add_made_file(path);
  return file;
}

std::FILE* standard_input_in_binary() {
  return stdin;
}

std::FILE* standard_output_in_binary() {
  return stdout;
}

std::FILE* open_for_writing_in_place(const char* path) {
  // A descriptor's name writes where the descriptor writes, as it is:
  // opening the name anew would truncate a file opened for appending.
  int descriptor = descriptor_named(path);
  if (descriptor < 0)
    return std::fopen(path, "wb");
  int copy = dup(descriptor);
  if (copy < 0)
    return nullptr;
  std::FILE* file = fdopen(copy, "wb");
  if (file == nullptr)
    close(copy);
  return file;
}

// A POSIX shell has expanded every pattern before the program starts:
// '*' and '?' are bytes of a name.
bool is_wildcard_pattern(const char*) {
  return false;
}

std::vector<std::string> matching_files(const char*) {
  return {};
}

bool names_standard_output(const char* path) {
  return descriptor_named(path) == 1;
}

bool names_a_stream(const char* path) {
  struct stat info;
  return descriptor_named(path) >= 0 ||
         (stat(path, &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode));
}

bool remove_file(const char* path) {
  interrupts_blocked blocked;
  int removed = unlink(path) == 0;
  int error = errno;
  if (removed || error == ENOENT)
    forget_made_file(path);
  errno = error;
  return removed;
}

link_read read_link(const char* path, char* destination, std::size_t size, bool* relative) {
  // The links behind a descriptor's name lead to no name to replace.
  if (descriptor_named(path) >= 0)
    return link_read::none;
  struct stat info;
  if (lstat(path, &info) != 0 || !S_ISLNK(info.st_mode))
    return link_read::none;
  ssize_t length = readlink(path, destination, size);
  if (length < 0)
    return link_read::failed;
  if (static_cast<std::size_t>(length) >= size) {
    errno = ENAMETOOLONG;
    return link_read::failed;
  }
  destination[length] = '\0';
  *relative = destination[0] != '/';
  return link_read::link;
}

void set_system_error(system_error_kind kind) {
  errno = kind == system_error_kind::name_too_long ? ENAMETOOLONG : ELOOP;
}

replace_check check_replaceable(const char* target) {
  if (descriptor_named(target) >= 0)
    return replace_check::in_place;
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

bool replace_file(const char* fresh_name, const char* target) {
  interrupts_blocked blocked;
  if (rename(fresh_name, target) != 0)
    return false;
  forget_made_file(fresh_name);
  return true;
}

bool make_folder(const char* path) {
  if (mkdir(path, 0777) == 0)
    return true;
  if (errno != EEXIST)
    return false;
  struct stat info;
  if (stat(path, &info) == 0 && S_ISDIR(info.st_mode))
    return true;
  errno = ENOTDIR;
  return false;
}

bool name_taken(const char* path) {
  struct stat info;
  return lstat(path, &info) == 0;
}

bool identify_file(const char* path, file_identity* identity) {
  struct stat info;
  if (stat(path, &info) != 0)
    return false;
  identity->device = static_cast<std::uint64_t>(info.st_dev);
  identity->index = static_cast<std::uint64_t>(info.st_ino);
  return true;
}

bool file_size(const char* path, std::uint64_t* size) {
  struct stat info;
  if (stat(path, &info) != 0)
    return false;
  *size = static_cast<std::uint64_t>(info.st_size);
  return true;
}

bool temp_directory(char* dir, std::size_t size) {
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

bool write_stream(std::FILE* file, const void* bytes, std::size_t count) {
  clear_io_error();
  return count == 0 || std::fwrite(bytes, 1, count, file) == count;
}

bool seek_stream(std::FILE* file, std::int64_t offset) {
  static_assert(sizeof(off_t) >= 8, "file offsets must be 64-bit");
  return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
}

bool is_interactive(std::FILE* stream) {
#ifdef __EMSCRIPTEN__
  // The web page's streams are the page's, never a terminal, though the
  // runtime calls its default devices ttys.
  (void)stream;
  return false;
#else
  return isatty(fileno(stream)) == 1;
#endif
}

bool is_console(std::FILE*) {
  return false;
}

bool read_console_line(std::FILE*, char*, std::size_t, console_input&) {
  return false;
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

void clear_io_error() {
  errno = 0;
}

// A stream call that failed without a system call saying why is an
// input/output error all the same.
int last_io_error() {
  return errno != 0 ? errno : EIO;
}

void describe_system_error(int code, char* out, std::size_t size) {
  std::snprintf(out, size, "%s", std::strerror(code));
}

bool ignore_broken_pipe() {
  return signal(SIGPIPE, SIG_IGN) == SIG_IGN;
}

bool is_broken_pipe(int code) {
  return code == EPIPE;
}

int end_by_broken_pipe(bool caller_ignored) {
  if (caller_ignored)
    return 1;
  signal(SIGPIPE, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(SIGPIPE);
  return 1;
}

interrupt_hold hold_interrupts() {
  interrupt_hold hold;
  sigset_t set = interrupt_set();
  sigprocmask(SIG_BLOCK, &set, &hold.mask_before);
  return hold;
}

void release_interrupts(const interrupt_hold& hold) {
  sigprocmask(SIG_SETMASK, &hold.mask_before, nullptr);
}

void handle_interrupts() {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = end_by_interrupt;
  // One interrupt at a time: a second waits while the first removes.
  action.sa_mask = interrupt_set();
  action.sa_flags = 0;
  for (int signal_number : interrupt_signals) {
    struct sigaction earlier;
    if (sigaction(signal_number, nullptr, &earlier) != 0)
      continue;
    // A signal the caller ignores (nohup, a background job) stays ignored.
    if (earlier.sa_handler == SIG_IGN)
      continue;
    sigaction(signal_number, &action, nullptr);
  }
}
