// Runs a fuzz target once on each file given, or each file in each folder
// given: the seed corpus and every regression fixture run as plain tests.
#include <dirent.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

void collect(const std::string& path, std::vector<std::string>& files) {
  struct stat info;
  FUZZ_CHECK(stat(path.c_str(), &info) == 0, "corpus path exists");
  if (!S_ISDIR(info.st_mode)) {
    files.push_back(path);
    return;
  }
  DIR* dir = opendir(path.c_str());
  FUZZ_CHECK(dir != nullptr, "open corpus folder");
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] != '.')
      collect(path + "/" + entry->d_name, files);
  }
  closedir(dir);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i)
    collect(argv[i], files);
  LLVMFuzzerInitialize(&argc, &argv);
  for (const std::string& file : files) {
    std::string bytes = read_whole_file(file);
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  }
  std::fprintf(stderr, "replayed %zu inputs\n", files.size());
  return files.empty() ? 1 : 0;
}
