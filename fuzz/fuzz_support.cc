/*
 * Runs glossary conversions with fixed answers and compares what they write, and what they print,
 * with the plain model's result. Captured console and error output lives in a subfolder of the
 * scratch folder, made at first use, so empty_dir can clear the scratch folder between inputs
 * while stdout stays open on its file. capture_console must precede the first take_console, and
 * each take_errors needs its own capture_errors before it. A failed check aborts, which runs no
 * exit handlers, so the scratch folder then stays on disk.
 */
#include "fuzz_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "expected_header.h"
#include "formats/formats.h"
#include "output/output_set.h"
#include "plain_model.h"


// The three answers must stay equal to those check_against_model passes to expected_header.
void start_fuzz_run(fuzz_run& f, const std::string& input) {
  start_glossary_run(f.run, input, f.request, f.out);
  glossary_description& d = f.run.description;
  d.fields[title_field] = "T";
  d.fields[author_field] = "A";
  d.fields[description_field] = "D";
  d.fields[source_language_field] = "English";
  d.fields[target_language_field] = "English";
}

// f.request.format must be set, since it is dereferenced at once.
void name_fuzz_output(fuzz_run& f, const std::string& output) {
  const format_info& format = *f.request.format;
  output_naming naming;
  naming.input = f.run.input;
  naming.given = output.c_str();
  for (std::size_t i = 0; i < format.file_count; ++i)
    naming.files.push_back({format.files[i].suffix, format.files[i].stale});
  FUZZ_CHECK(name_output_set(naming, f.run.outputs, f.outcome.failure), "the output is named");
}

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
    // lstat keeps a link to a folder from being followed, so the files behind it survive.
    if (lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
      empty_dir(path);
    // The type needs no test: rmdir removes an emptied folder and fails on a file, which unlink
    // then removes.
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
    // mkdtemp writes the chosen name over the six X's, so pattern holds the real path from here
    // on.
    FUZZ_CHECK(mkdtemp(&pattern[0]) != nullptr, "scratch folder");
    // Strictly less leaves room for the closing zero byte: 4095 characters is the longest path
    // that fits.
    FUZZ_CHECK(pattern.size() < sizeof scratch_path, "scratch path fits");
    std::strcpy(scratch_path, pattern.c_str());
    std::atexit(remove_scratch_dir);
    return pattern;
  }();
  return dir;
}

namespace {

// In a folder of its own, so that emptying the scratch folder keeps it.
std::string console_path() {
  static const std::string path = [] {
    std::string folder = scratch_dir() + "/console";
    FUZZ_CHECK(mkdir(folder.c_str(), 0700) == 0, "console folder");
    return folder + "/stdout";
  }();
  return path;
}

}  // namespace

void capture_console() {
  FUZZ_CHECK(std::freopen(console_path().c_str(), "w", stdout) != nullptr, "stdout to a file");
}

std::string take_console() {
  // Text still in stdout's buffer would be missing from the read below.
  FUZZ_CHECK(std::fflush(stdout) == 0, "flush the console");
  std::string console = read_whole_file(console_path());
  // Reopening with "w" truncates the file, so the next call returns only newer text.
  capture_console();
  return console;
}

namespace {

// The original standard error while a capture is on, otherwise -1.
int saved_stderr = -1;

std::string errors_path() {
  return scratch_dir() + "/console/stderr";
}

}  // namespace

void capture_errors() {
  console_path();  // makes the console folder
  // Sends earlier text to the old destination before descriptor 2 changes.
  std::fflush(stderr);
  saved_stderr = dup(2);
  int fd = open(errors_path().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  FUZZ_CHECK(saved_stderr >= 0 && fd >= 0 && dup2(fd, 2) == 2, "standard error to a file");
  // Descriptor 2 keeps the file open, so this extra one can go.
  close(fd);
}

std::string take_errors() {
  std::fflush(stderr);
  // Comes before the read, so that a failure message from read_whole_file reaches the real
  // standard error.
  FUZZ_CHECK(dup2(saved_stderr, 2) == 2, "standard error back");
  close(saved_stderr);
  saved_stderr = -1;
  return read_whole_file(errors_path());
}

std::string read_whole_file(const std::string& path) {
  std::string out;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr)
    std::fprintf(stderr, "cannot open %s\n", path.c_str());
  FUZZ_CHECK(file != nullptr, "open for reading");
  char buffer[65536];
  std::size_t count;
  while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0)
    out.append(buffer, count);
  // fread returns 0 both at the end and on an error; only this tells them apart.
  FUZZ_CHECK(!std::ferror(file), "read");
  std::fclose(file);
  return out;
}

void write_whole_file(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  FUZZ_CHECK(file != nullptr, "open for writing");
  // With size 0 fwrite is skipped, so data may be null.
  FUZZ_CHECK(size == 0 || std::fwrite(data, 1, size, file) == size, "write");
  // Closing flushes the last buffered bytes, so a late write error shows up here.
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
    // Subfolders stay, and a link is removed without touching its target.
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


model_output check_against_model(const std::string& output, const std::string& records,
                                 const std::string& console, bool full_text,
                                 const char* encoding) {
  const model_output model = model_writing_stage(records, full_text, encoding);
  FUZZ_CHECK(read_whole_file(output) == expected_header("T", "A", "D") + model.blocks,
             "the glossary source is the model's, byte for byte");
  // For 250 terms the model expects (250 - 1) / 100 = 2 dots before the count.
  FUZZ_CHECK(console == model_console(output, model.count),
             "the console shows the model's count and dots");
  return model;
}
