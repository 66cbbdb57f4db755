#include "fuzz_support.h"

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "output/glossary_format.h"
#include "output/text_filter.h"

void fuzz_check(bool condition, const char* what, const char* file, int line) {
  if (condition)
    return;
  std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what);
  std::abort();
}

namespace {

// The scratch folder's path, kept outside any object so that it is still
// there when the exit handler runs after static objects are destroyed.
char scratch_path[4096];

// Removes the scratch folder and the folders directly inside it.
void remove_scratch_dir() {
  const std::string dir = scratch_path;
  DIR* handle = opendir(dir.c_str());
  if (handle == nullptr)
    return;
  while (dirent* entry = readdir(handle)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..")
      continue;
    std::string path = dir + "/" + name;
    struct stat info;
    if (lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
      empty_dir(path);
    rmdir(path.c_str());
    unlink(path.c_str());
  }
  closedir(handle);
  rmdir(dir.c_str());
}

}  // namespace

const std::string& scratch_dir() {
  static std::string dir = [] {
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/dareve-fuzz-XXXXXX";
    FUZZ_CHECK(mkdtemp(&pattern[0]) != nullptr, "scratch folder");
    FUZZ_CHECK(pattern.size() < sizeof scratch_path, "scratch path fits");
    std::strcpy(scratch_path, pattern.c_str());
    std::atexit(remove_scratch_dir);
    return pattern;
  }();
  return dir;
}

void silence_stdout() {
  FUZZ_CHECK(std::freopen("/dev/null", "w", stdout) != nullptr, "stdout to /dev/null");
}

std::string read_whole_file(const std::string& path) {
  std::string out;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  FUZZ_CHECK(file != nullptr, "open for reading");
  char buffer[65536];
  std::size_t count;
  while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0)
    out.append(buffer, count);
  FUZZ_CHECK(!std::ferror(file), "read");
  std::fclose(file);
  return out;
}

void write_whole_file(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  FUZZ_CHECK(file != nullptr, "open for writing");
  FUZZ_CHECK(size == 0 || std::fwrite(data, 1, size, file) == size, "write");
  FUZZ_CHECK(std::fclose(file) == 0, "close");
}

bool path_exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

void empty_dir(const std::string& dir) {
  DIR* handle = opendir(dir.c_str());
  FUZZ_CHECK(handle != nullptr, "open scratch folder");
  while (dirent* entry = readdir(handle)) {
    std::string name = entry->d_name;
    std::string path = dir + "/" + name;
    struct stat info;
    if (name != "." && name != ".." && lstat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode))
      unlink(path.c_str());
  }
  closedir(handle);
}

bool dir_is_empty(const std::string& dir) {
  DIR* handle = opendir(dir.c_str());
  FUZZ_CHECK(handle != nullptr, "open folder");
  bool empty = true;
  while (dirent* entry = readdir(handle)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
      empty = false;
  }
  closedir(handle);
  return empty;
}

namespace {

bool is_letter(char ch) {
  return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
}

// Takes the line that starts at `at` up to its CR LF.  Returns false when
// no CR LF follows.
bool take_line(const std::string& text, std::size_t& at, std::string& line) {
  std::size_t end = text.find("\r\n", at);
  if (end == std::string::npos)
    return false;
  line = text.substr(at, end - at);
  at = end + 2;
  return true;
}

void check_permitted(const std::string& line) {
  for (char ch : line)
    FUZZ_CHECK(is_allowed_char(static_cast<unsigned char>(ch)), "refused byte in a term line");
}

}  // namespace

long check_glossary_source(const std::string& output) {
  FUZZ_CHECK(compose_header("T", "A", "D"), "compose header");
  std::string header = header_text.data();
  FUZZ_CHECK(output.compare(0, header.size(), header) == 0, "output starts with the header");
  std::size_t at = header.size();
  long blocks = 0;
  std::string headword, definition, empty;
  while (at < output.size()) {
    FUZZ_CHECK(take_line(output, at, headword), "headword line ends with CR LF");
    FUZZ_CHECK(take_line(output, at, definition), "definition line ends with CR LF");
    FUZZ_CHECK(take_line(output, at, empty) && empty.empty(), "block ends with an empty line");
    FUZZ_CHECK(!headword.empty() && is_letter(headword[0]), "headword begins with a letter");
    FUZZ_CHECK(headword.find('$', 1) == std::string::npos, "no '$' after a headword's start");
    FUZZ_CHECK(definition.size() <= 1019, "definition within 1019 bytes");
    check_permitted(headword);
    check_permitted(definition);
    ++blocks;
  }
  return blocks;
}

long count_term_records(const std::uint8_t* data, std::size_t size) {
  long terms = 0;
  std::uint64_t at = 0;
  while (at < size) {
    unsigned lead = data[at++];
    unsigned code = lead >> 4;
    std::uint64_t length = code >= 4 ? code - 4 : 0;
    if (code < 4) {
      if (at + code + 1 > size)
        break;
      for (unsigned i = 0; i <= code; ++i)
        length = (length << 8) | data[at++];
    }
    terms += (lead & 0x0F) == 1;
    at += length;
  }
  return terms;
}
