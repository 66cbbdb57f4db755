// Windows implementation of platform.h.
//
// Names are UTF-8 inside the program.  Every call that takes a name goes
// through wide_path, which converts it to UTF-16 and, where it is long,
// makes it absolute in the \\?\ form, so that no name is limited to the
// ANSI code page or to MAX_PATH characters.
#include "common/platform.h"
#include "common/platform-win32-testing.h"

#include <windows.h>
#include <winioctl.h>
#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "common/file_names.h"
#include "common/files_made.h"
#include "common/text_buffer.h"

const char path_separators[] = "\\/:";

namespace {

// Room for any wide path, the \\?\UNC\ prefix included.
constexpr std::size_t wide_capacity = path_capacity + 16;

// Paths at least this long take the \\?\ form (MAX_PATH, less room for
// the 8.3 name that some calls add to a folder).
constexpr std::size_t long_path_length = MAX_PATH - 12;

// A UTF-16 path for the file calls.
struct wide_name {
  wchar_t text[wide_capacity];
};

// Converts the UTF-8 `path` to UTF-16 in `out`; a long path is made
// absolute in the \\?\ (or \\?\UNC\) form.  Returns true, or false when `path` is
// no valid UTF-8 or does not fit.
bool wide_path(const char* path, wide_name& out) {
  wchar_t given[wide_capacity];
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, given,
                          static_cast<int>(wide_capacity)) <= 0)
    return false;
  wchar_t full[wide_capacity];
  DWORD length = GetFullPathNameW(given, static_cast<DWORD>(wide_capacity), full, nullptr);
  if (length == 0 || length >= wide_capacity)
    return false;
  if (length < long_path_length || std::wcsncmp(full, L"\\\\?\\", 4) == 0) {
    std::wcscpy(out.text, length < long_path_length ? given : full);
    return true;
  }
  const bool unc = std::wcsncmp(full, L"\\\\", 2) == 0;
  const wchar_t* prefix = unc ? L"\\\\?\\UNC\\" : L"\\\\?\\";
  const wchar_t* rest = unc ? full + 2 : full;
  if (std::wcslen(prefix) + std::wcslen(rest) >= wide_capacity)
    return false;
  std::wcscpy(out.text, prefix);
  std::wcscat(out.text, rest);
  return true;
}

// Opens `path` with CreateFileW.  INVALID_HANDLE_VALUE on failure, with
// the error in GetLastError.
HANDLE create_file(const char* path, DWORD access, DWORD share, DWORD disposition,
                   DWORD flags) {
  wide_name wide;
  if (!wide_path(path, wide)) {
    SetLastError(ERROR_INVALID_NAME);
    return INVALID_HANDLE_VALUE;
  }
  return CreateFileW(wide.text, access, share, nullptr, disposition, flags, nullptr);
}

// Wraps the open `handle` in a C stream opened with `mode` ("rb" or
// "wb").  Closes the handle and returns nullptr on failure.
// Wraps the open `handle` in a C runtime descriptor opened with `flags`.
// Closes the handle and returns -1 on failure.
int descriptor_of(HANDLE handle, int flags) {
  if (handle == INVALID_HANDLE_VALUE)
    return -1;
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY);
  if (fd < 0)
    CloseHandle(handle);
  return fd;
}

std::FILE* stream_of(HANDLE handle, const char* mode) {
  int fd = descriptor_of(handle, mode[0] == 'r' ? _O_RDONLY : _O_WRONLY);
  if (fd < 0)
    return nullptr;
  std::FILE* file = _fdopen(fd, mode);
  if (file == nullptr)
    _close(fd);
  return file;
}

// Fills `info` for the file at `path`.  Returns true, or false on failure.
bool file_information(const char* path, BY_HANDLE_FILE_INFORMATION* info) {
  HANDLE handle = create_file(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  if (handle == INVALID_HANDLE_VALUE)
    return false;
  BOOL ok = GetFileInformationByHandle(handle, info);
  CloseHandle(handle);
  return ok != 0;
}

// Returns true when `handle` is a console.
// The system's handle behind the C stream `stream`.
HANDLE handle_of(std::FILE* stream) {
  return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
}

bool is_console_handle(HANDLE handle) {
  DWORD mode;
  return handle != INVALID_HANDLE_VALUE && handle != nullptr && GetConsoleMode(handle, &mode);
}

// The status of a process ended by Ctrl-C (STATUS_CONTROL_C_EXIT).
constexpr UINT control_c_exit = 0xC000013Au;

// The handler runs on a thread of its own: the registry of files made
// (files_made.h) and the file system change together under this lock, and
// the handler takes it too.  It belongs to the registry, the one state
// outside a run's values, and lives as long.  A critical section, so that the main thread
// may take it again while it holds interrupts off (hold_interrupts);
// made on first use, by whichever thread comes first.
CRITICAL_SECTION& files_made_lock() {
  static CRITICAL_SECTION lock;
  static const bool made = (InitializeCriticalSection(&lock), true);
  (void)made;
  return lock;
}

// Holds the lock on the list of files made for as long as it lives.
class files_made_locked {
 public:
  files_made_locked() { EnterCriticalSection(&files_made_lock()); }
  ~files_made_locked() { LeaveCriticalSection(&files_made_lock()); }
  files_made_locked(const files_made_locked&) = delete;
  files_made_locked& operator=(const files_made_locked&) = delete;
};

// Deletes `path` by its name (defined below).
bool delete_by_name(const char* path);

// Deletes `path` for the interrupt, which cannot act on the result.
void delete_in_handler(const char* path) {
  delete_by_name(path);
}

// Ctrl-C, Ctrl-Break or the console closing: removes what the run made and
// ends the process with the status of a Ctrl-C exit.  Every file of ours
// is opened with delete sharing, so it goes even while the main thread
// still has it open.  The lock is never given back: the main thread
// changes nothing more.  TerminateProcess, not ExitProcess: the main
// thread, stopped anywhere, may hold a lock of the C runtime that
// ExitProcess's clean-up would wait for.
BOOL WINAPI end_by_interrupt(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
      EnterCriticalSection(&files_made_lock());
      remove_every_made_file(delete_in_handler);
      TerminateProcess(GetCurrentProcess(), control_c_exit);
      ExitProcess(control_c_exit);
    default:
      return FALSE;
  }
}

// Opens `path` for reading, shared as the C runtime's fopen shares:
// another program may have the file open, even for writing.
// With delete sharing too, so that an interrupt can remove a file of the
// run's that is open for reading.
HANDLE reading_handle(const char* path) {
  return create_file(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
}

bool delete_by_name(const char* path) {
  wide_name wide;
  return wide_path(path, wide) && DeleteFileW(wide.text) != 0;
}

}  // namespace

bool utf8_from_wide(const wchar_t* wide, char* out, std::size_t size) {
  if (size == 0 || size > 0x7FFFFFFF)
    return false;
  return WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide, -1, out,
                             static_cast<int>(size), nullptr, nullptr) > 0;
}

std::FILE* open_for_reading(const char* path) {
  return stream_of(reading_handle(path), "rb");
}

// GetTempPath returns at most MAX_PATH characters, so the folder is found
// here the way it documents: TMP, then TEMP, then USERPROFILE, and only
// then the system's own answer.
bool temp_directory(char* dir, std::size_t size) {
  wchar_t wide[wide_capacity];
  DWORD length = 0;
  for (const wchar_t* variable : {L"TMP", L"TEMP", L"USERPROFILE"}) {
    length = GetEnvironmentVariableW(variable, wide, static_cast<DWORD>(wide_capacity - 1));
    if (length > 0 && length < wide_capacity - 1)
      break;
    length = 0;
  }
  if (length == 0)
    length = GetTempPathW(static_cast<DWORD>(wide_capacity - 1), wide);
  if (length == 0 || length >= wide_capacity - 1)
    return false;
  if (wide[length - 1] != L'\\' && wide[length - 1] != L'/') {
    wide[length] = L'\\';
    wide[length + 1] = L'\0';
  }
  return utf8_from_wide(wide, dir, size);
}

// The temporary folder is the user's own: every new file is private to its
// owner there already, so `access` changes nothing.  Delete sharing lets
// an interrupt remove the file while it is open.
std::FILE* create_new_file(const char* path, file_access, bool* name_taken) {
  *name_taken = false;
  files_made_locked locked;
  bool full = false;
  if (!room_for_made_file(path, &full)) {
    SetLastError(full ? ERROR_TOO_MANY_OPEN_FILES : ERROR_FILENAME_EXCED_RANGE);
    return nullptr;
  }
  HANDLE handle = create_file(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                              CREATE_NEW, FILE_ATTRIBUTE_NORMAL);
  if (handle == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    *name_taken = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
    return nullptr;
  }
  std::FILE* file = stream_of(handle, "wb");
  if (file == nullptr) {
    DWORD error = GetLastError();
    delete_by_name(path);
    SetLastError(error);
    return nullptr;
  }
  add_made_file(path);
  return file;
}

bool remove_file(const char* path) {
  files_made_locked locked;
  int removed = delete_by_name(path);
  DWORD error = GetLastError();
  if (removed || error == ERROR_FILE_NOT_FOUND)
    forget_made_file(path);
  SetLastError(error);
  return removed;
}

bool names_standard_output(const char*) {
  return false;
}

bool names_a_stream(const char* path) {
  // \\.\ names devices and pipes, not files.
  return std::strncmp(path, "\\\\.\\", 4) == 0 || std::strncmp(path, "//./", 4) == 0;
}

std::FILE* standard_input_in_binary() {
  _setmode(_fileno(stdin), _O_BINARY);
  return stdin;
}

// A glossary source written byte for byte: CR LF as they are, a 0x1A no
// end of anything.
std::FILE* standard_output_in_binary() {
  std::fflush(stdout);
  _setmode(_fileno(stdout), _O_BINARY);
  return stdout;
}

std::FILE* open_for_writing_in_place(const char* path) {
  return stream_of(create_file(path, GENERIC_WRITE, FILE_SHARE_READ, TRUNCATE_EXISTING,
                               FILE_ATTRIBUTE_NORMAL),
                   "wb");
}

namespace {

// The reparse data of a symbolic link, as FSCTL_GET_REPARSE_POINT gives
// it (the documented layout): two names in one buffer of UTF-16 units,
// each placed by a byte offset and a byte length.
struct symlink_reparse_data {
  DWORD tag;
  WORD data_length;
  WORD reserved;
  WORD substitute_name_offset;
  WORD substitute_name_length;
  WORD print_name_offset;
  WORD print_name_length;
  DWORD flags;
  // The names follow.
};
constexpr DWORD symlink_tag = 0xA000000Cu;     // IO_REPARSE_TAG_SYMLINK
constexpr DWORD symlink_is_relative = 1;       // SYMLINK_FLAG_RELATIVE
constexpr std::size_t largest_reparse_data = 16 * 1024;

// Reads the reparse data of the reparse point `path` into `data`.
// Returns the bytes read, or 0 on failure (with the system's error set).
DWORD read_reparse_data(const wide_name& path, DWORD* data, DWORD size) {
  HANDLE link = CreateFileW(path.text, FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                            nullptr);
  if (link == INVALID_HANDLE_VALUE)
    return 0;
  DWORD got = 0;
  BOOL read = DeviceIoControl(link, FSCTL_GET_REPARSE_POINT, nullptr, 0, data, size, &got, nullptr);
  DWORD error = GetLastError();
  CloseHandle(link);
  SetLastError(error);
  return read ? got : 0;
}

}  // namespace

bool symlink_destination(const void* data, std::size_t size, char* out, std::size_t out_size,
                        bool* relative) {
  symlink_reparse_data head;
  if (size < sizeof head)
    return false;
  std::memcpy(&head, data, sizeof head);
  if (head.tag != symlink_tag)
    return false;
  // The name shown to users is the path as the link was made; the
  // substitute name is the system's form of it (\??\C:\...).
  bool printed = head.print_name_length > 0;
  std::size_t offset = printed ? head.print_name_offset : head.substitute_name_offset;
  std::size_t length = printed ? head.print_name_length : head.substitute_name_length;
  if (sizeof head + offset + length > size || length % 2 != 0 || length == 0)
    return false;
  wchar_t name[wide_capacity];
  std::size_t units = length / 2;
  if (units + 1 > wide_capacity)
    return false;
  std::memcpy(name, static_cast<const unsigned char*>(data) + sizeof head + offset, length);
  name[units] = L'\0';
  // \??\ names the system's own namespace; \\?\ is its Win32 form.
  if (!printed && std::wcsncmp(name, L"\\??\\", 4) == 0)
    name[1] = L'\\';
  *relative = (head.flags & symlink_is_relative) != 0;
  return utf8_from_wide(name, out, out_size);
}

namespace {

// Converts the UTF-8 `text` to UTF-16 in upper case, as Windows compares
// names ignoring case.  Returns true, or false when it is no valid UTF-8 or does
// not fit.
bool upper_wide(const char* text, wchar_t* out, std::size_t size) {
  wchar_t wide[wide_capacity];
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, wide,
                          static_cast<int>(wide_capacity)) <= 0)
    return false;
  return LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide, -1, out,
                       static_cast<int>(size), nullptr, nullptr, 0) > 0;
}

// The length in UTF-16 units of the character at `text`: 2 for a
// surrogate pair, else 1.
std::size_t character_units(const wchar_t* text) {
  return text[0] >= 0xD800 && text[0] <= 0xDBFF && text[1] >= 0xDC00 && text[1] <= 0xDFFF ? 2
                                                                                          : 1;
}

// Returns true when `name` matches `pattern`, both in upper case: '*' any
// run of characters, '?' one character, anything else itself.
bool wildcard_match(const wchar_t* pattern, const wchar_t* name) {
  const wchar_t* star = nullptr;  // the last '*' seen, and where its run
  const wchar_t* resume = nullptr;  // of the name would go on
  while (*name != L'\0') {
    if (*pattern == L'*') {
      star = pattern++;
      resume = name;
    } else if (*pattern == L'?') {
      ++pattern;
      name += character_units(name);
    } else if (*pattern == *name) {
      ++pattern;
      ++name;
    } else if (star != nullptr) {
      pattern = star + 1;
      resume += character_units(resume);
      name = resume;
    } else {
      return false;
    }
  }
  while (*pattern == L'*')
    ++pattern;
  return *pattern == L'\0';
}

// `text`, UTF-8, in UTF-16; empty when it is no valid UTF-8.
std::wstring wide_text(const char* text) {
  int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, nullptr, 0);
  if (units <= 0)
    return std::wstring();
  std::wstring wide(static_cast<std::size_t>(units), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, &wide[0], units);
  wide.resize(static_cast<std::size_t>(units - 1));
  return wide;
}

// Orders two UTF-8 names as a shell lists them: by their characters,
// letter case ignored.
bool listed_before(const std::string& a, const std::string& b) {
  std::wstring wide_a = wide_text(a.c_str()), wide_b = wide_text(b.c_str());
  if ((wide_a.empty() && !a.empty()) || (wide_b.empty() && !b.empty()))
    return a < b;
  return CompareStringOrdinal(wide_a.c_str(), -1, wide_b.c_str(), -1, TRUE) == CSTR_LESS_THAN;
}

}  // namespace

// FindFirstFile gives the names in the file system's order: NTFS's is
// a shell's, a FAT drive's or a share's need not be.
void sort_names_as_listed(std::vector<std::string>& names) {
  std::sort(names.begin(), names.end(), listed_before);
}

bool is_wildcard_pattern(const char* path) {
  const char* leaf = path + last_component_start(path, path_separators);
  return std::strpbrk(leaf, "*?") != nullptr;
}

std::vector<std::string> matching_files(const char* pattern) {
  std::vector<std::string> found;
  std::size_t folder = last_component_start(pattern, path_separators);
  char search[path_capacity];
  wide_name wide;
  std::vector<wchar_t> wanted(wide_capacity), name(wide_capacity);
  if (!join_text(search, sizeof search, pattern, folder, "*") || !wide_path(search, wide) ||
      !upper_wide(pattern + folder, wanted.data(), wanted.size()))
    return found;
  WIN32_FIND_DATAW entry;
  HANDLE search_handle = FindFirstFileExW(wide.text, FindExInfoBasic, &entry,
                                          FindExSearchNameMatch, nullptr, 0);
  if (search_handle == INVALID_HANDLE_VALUE)
    return found;
  do {
    char leaf[path_capacity];
    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
        LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, entry.cFileName, -1, name.data(),
                      static_cast<int>(name.size()), nullptr, nullptr, 0) <= 0 ||
        !wildcard_match(wanted.data(), name.data()) ||
        !utf8_from_wide(entry.cFileName, leaf, sizeof leaf))
      continue;
    found.push_back(std::string(pattern, folder) + leaf);
  } while (FindNextFileW(search_handle, &entry));
  FindClose(search_handle);
  sort_names_as_listed(found);
  return found;
}

link_read read_link(const char* path, char* destination, std::size_t size, bool* relative) {
  wide_name wide;
  if (!wide_path(path, wide))
    return link_read::none;  // no file can have that name: the calls on it will say so
  DWORD attributes = GetFileAttributesW(wide.text);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
    return link_read::none;
  std::vector<DWORD> data(largest_reparse_data / sizeof(DWORD));
  DWORD got =
      read_reparse_data(wide, data.data(), static_cast<DWORD>(data.size() * sizeof(DWORD)));
  if (got == 0)
    return link_read::failed;
  // Another kind of reparse point (a junction, a file kept in the cloud)
  // is no link to a file: it is the file.
  return symlink_destination(data.data(), got, destination, size, relative) ? link_read::link
                                                                            : link_read::none;
}

void set_system_error(system_error_kind kind) {
  SetLastError(kind == system_error_kind::name_too_long ? ERROR_FILENAME_EXCED_RANGE
                                                        : ERROR_CANT_RESOLVE_FILENAME);
}

replace_check check_replaceable(const char* target) {
  wide_name wide;
  if (!wide_path(target, wide)) {
    SetLastError(ERROR_INVALID_NAME);
    return replace_check::refused;
  }
  DWORD attributes = GetFileAttributesW(wide.text);
  if (attributes == INVALID_FILE_ATTRIBUTES)
    return replace_check::absent;
  if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) {
    // What the system itself says when such a file is opened for writing.
    SetLastError(ERROR_ACCESS_DENIED);
    return replace_check::refused;
  }
  // Opening it for deletion, sharing everything, fails exactly when the
  // final move would: access denied, or another program holding it open
  // without delete sharing.
  HANDLE probe = CreateFileW(wide.text, DELETE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (probe == INVALID_HANDLE_VALUE)
    return replace_check::refused;
  CloseHandle(probe);
  return replace_check::replaceable;
}

// The attributes a replacement keeps; read-only never reaches here (such
// a file is refused), and the rest describe the data, not the user's wish.
constexpr DWORD kept_attributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// MoveFileExW gives the target the moved file's attributes and security,
// so both are copied onto the fresh file first.
void copy_metadata(const char* earlier, std::FILE*, const char* fresh_name) {
  wide_name from, to;
  if (!wide_path(earlier, from) || !wide_path(fresh_name, to))
    return;
  // A security descriptor is at most 64 KiB.
  std::vector<DWORD> descriptor(64 * 1024 / sizeof(DWORD));
  DWORD needed = 0;
  if (GetFileSecurityW(from.text, DACL_SECURITY_INFORMATION, descriptor.data(),
                       static_cast<DWORD>(descriptor.size() * sizeof(DWORD)), &needed))
    SetFileSecurityW(to.text, DACL_SECURITY_INFORMATION, descriptor.data());
  DWORD attributes = GetFileAttributesW(from.text);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & kept_attributes) != 0)
    SetFileAttributesW(to.text, attributes & kept_attributes);
}

bool replace_file(const char* fresh_name, const char* target) {
  wide_name from, to;
  if (!wide_path(fresh_name, from) || !wide_path(target, to)) {
    SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  files_made_locked locked;
  if (!MoveFileExW(from.text, to.text, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return false;
  forget_made_file(fresh_name);
  return true;
}

bool make_folder(const char* path) {
  wide_name wide;
  if (!wide_path(path, wide)) {
    SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  if (CreateDirectoryW(wide.text, nullptr))
    return true;
  if (GetLastError() != ERROR_ALREADY_EXISTS)
    return false;
  DWORD attributes = GetFileAttributesW(wide.text);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return true;
  SetLastError(ERROR_DIRECTORY);
  return false;
}

bool name_taken(const char* path) {
  wide_name wide;
  return wide_path(path, wide) && GetFileAttributesW(wide.text) != INVALID_FILE_ATTRIBUTES;
}

bool identify_file(const char* path, file_identity* identity) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!file_information(path, &info))
    return false;
  identity->device = info.dwVolumeSerialNumber;
  identity->index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return true;
}

bool file_size(const char* path, std::uint64_t* size) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!file_information(path, &info))
    return false;
  *size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  return true;
}

bool is_interactive(std::FILE* stream) {
  return _isatty(_fileno(stream)) != 0;
}

bool is_console(std::FILE* stream) {
  return is_console_handle(handle_of(stream));
}

// Returns the next UTF-16 unit typed at `console`, reading more into
// `typed` when none is waiting; -1 at the end of its input or on an
// error.
long next_typed_unit(HANDLE console, console_input& typed) {
  if (typed.next == typed.units.size()) {
    typed.units.resize(4096);
    DWORD count = 0;
    if (!ReadConsoleW(console, typed.units.data(), static_cast<DWORD>(typed.units.size()), &count,
                      nullptr) ||
        count == 0) {
      typed.units.clear();
      typed.next = 0;
      return -1;
    }
    typed.units.resize(count);
    typed.next = 0;
  }
  return typed.units[typed.next++];
}

bool read_console_line(std::FILE* in, char* line, std::size_t size, console_input& typed) {
  HANDLE console = handle_of(in);
  if (!is_console_handle(console) || size == 0)
    return false;
  // Enough for the longest answer kept; the rest of a line is dropped.
  std::vector<wchar_t> kept(4096);
  std::size_t length = 0;
  for (long unit = next_typed_unit(console, typed); unit >= 0 && unit != L'\n';
       unit = next_typed_unit(console, typed)) {
    if (unit != L'\r' && length + 1 < kept.size())
      kept[length++] = static_cast<wchar_t>(unit);
  }
  kept[length] = L'\0';
  // Whole characters only: drop UTF-16 units from the end until the rest
  // fits.
  while (length > 0 && !utf8_from_wide(kept.data(), line, size))
    kept[--length] = L'\0';
  if (length == 0)
    line[0] = '\0';
  return true;
}

unsigned long processes_on_console() {
  DWORD processes[2];
  return GetConsoleProcessList(processes, 2);
}

unsigned process_number() {
  return static_cast<unsigned>(GetCurrentProcessId() ^ GetTickCount());
}

bool ignore_broken_pipe() {
  // Windows has no SIGPIPE: a write to a closed pipe simply fails.
  return false;
}

bool is_broken_pipe(int code) {
  return code == ERROR_BROKEN_PIPE || code == ERROR_NO_DATA || code == ERROR_PIPE_NOT_CONNECTED ||
         code == -EPIPE;
}

int end_by_broken_pipe(bool) {
  return 1;
}

interrupt_hold hold_interrupts() {
  EnterCriticalSection(&files_made_lock());
  return interrupt_hold{};
}

void release_interrupts(const interrupt_hold&) {
  LeaveCriticalSection(&files_made_lock());
}

void handle_interrupts() {
  // A caller that started the program with Ctrl-C ignored (as a console
  // program with CREATE_NEW_PROCESS_GROUP) keeps it ignored: the system
  // then gives Ctrl-C to no handler.
  SetConsoleCtrlHandler(end_by_interrupt, TRUE);
}

void print_name(std::FILE* stream, const char* name) {
  HANDLE console = handle_of(stream);
  wchar_t wide[wide_capacity];
  if (!is_console_handle(console) ||
      MultiByteToWideChar(CP_UTF8, 0, name, -1, wide, static_cast<int>(wide_capacity)) <= 0) {
    std::fputs(name, stream);
    return;
  }
  // What stdio holds must reach the console first.
  std::fflush(stream);
  DWORD written;
  WriteConsoleW(console, wide, static_cast<DWORD>(std::wcslen(wide)), &written, nullptr);
}

int last_system_error() {
  return static_cast<int>(GetLastError());
}

// The C runtime keeps the system's error of its last failed call in
// _doserrno, and never resets it: clear_io_error does, before each call
// whose failure is noted.
void clear_io_error() {
  _doserrno = 0;
  errno = 0;
}

// A failure the C runtime found itself (no system call failed) goes as
// its negated errno.
int last_io_error() {
  if (_doserrno != 0)
    return static_cast<int>(_doserrno);
  return errno != 0 ? -errno : -EIO;
}

void describe_system_error(int code, char* out, std::size_t size) {
  if (code < 0) {
    std::snprintf(out, size, "%s", std::strerror(-code));
    return;
  }
  wchar_t wide[512];
  DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                nullptr, static_cast<DWORD>(code), 0, wide, 512, nullptr);
  // The system's messages end with a line break: not ours to print.
  while (length > 0 && (wide[length - 1] == L'\r' || wide[length - 1] == L'\n'))
    --length;
  wide[length] = L'\0';
  if (length == 0 || !utf8_from_wide(wide, out, size))
    std::snprintf(out, size, "system error %d", code);
}

// A pipe is written with WriteFile, past the C runtime: a write that a
// reader's going cuts short succeeds for the bytes it took, and the C
// runtime reports that as a failure without the system's cause; the next
// WriteFile says the reader has gone.
bool write_stream(std::FILE* file, const void* bytes, std::size_t count) {
  clear_io_error();
  if (count == 0)
    return true;
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_PIPE)
    return std::fwrite(bytes, 1, count, file) == count;
  if (std::fflush(file) != 0)
    return false;
  const char* next = static_cast<const char*>(bytes);
  while (count > 0) {
    const DWORD chunk = count > (1u << 30) ? (1u << 30) : static_cast<DWORD>(count);
    DWORD written = 0;
    if (!WriteFile(handle, next, chunk, &written, nullptr)) {
      _doserrno = GetLastError();
      errno = EPIPE;
      return false;
    }
    if (written == 0) {  // no progress and no cause: as the C runtime says it
      _doserrno = 0;
      errno = EIO;
      return false;
    }
    next += written;
    count -= written;
  }
  return true;
}

bool seek_stream(std::FILE* file, std::int64_t offset) {
  return _fseeki64(file, offset, SEEK_SET) == 0;
}
