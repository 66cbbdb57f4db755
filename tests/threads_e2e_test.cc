// --threads, end to end: the dictionaries are the same bytes on any number
// of threads, and a thread count that is no number is refused.
#include <string>
#include <vector>

#include "dictionary_files.h"
#include "e2e_support.h"
#include "output/dictzip.h"

namespace {

using fixture::container;
using fixture::gzip;
using fixture::term;

class ThreadsTest : public ConversionTest {};

// Records of `count` terms whose definitions compress as text does,
// a few megabytes of data in all: dozens of dictzip chunks.
std::string many_chunks_of_terms(int count) {
  const char* words[] = {"pot ", "a pan ", "lid, ", "kettle ", "<b>wok</b> ", "ladle; "};
  std::string records;
  unsigned seed = 7;
  for (int i = 0; i < count; ++i) {
    std::string definition;
    while (definition.size() < 120) {
      seed = seed * 1103515245u + 12345u;
      definition += words[(seed >> 16) % 6];
    }
    records += term("term" + std::to_string(seed % 100000), definition);
  }
  return records;
}

TEST_F(ThreadsTest, TheSameBytesOnAnyNumberOfThreads) {
  // Dozens of chunks; three where a build lowers dictzip's limit, since
  // past it the data is not compressed at all.
  const int terms = dictzip_most_chunks >= 64 ? 30000 : 1100;
  const std::string glossary = container(gzip(many_chunks_of_terms(terms)));
  const struct {
    const char* format;
    strings files;
  } formats[] = {{"stardict", {"dict.dict.dz", "dict.idx", "dict.ifo"}},
                 {"dictd", {"dict.dict.dz", "dict.index"}}};
  for (const auto& format : formats) {
    std::vector<std::string> first;
    for (const char* threads : {"1", "2", "4", "0"}) {
      write_file(path("dict.qdx"), glossary);
      const run_result result = run({"-q", "--format", format.format, "-a", "A", "-t", "T", "-d",
                                     "D", "--threads", threads, "dict.qdx"},
                                    "");
      ASSERT_EQ(0, result.exit_status) << format.format << " -T " << threads << ": " << result.err;
      std::vector<std::string> files;
      for (const std::string& name : format.files)
        files.push_back(read_file(path(name)));
      ASSERT_GE(read_dictzip(files.front()).chunk_sizes.size(), 3u) << "too few chunks to share";
      if (first.empty())
        first = files;
      else
        EXPECT_TRUE(first == files) << format.format << " on " << threads << " threads";
    }
  }
}

TEST_F(ThreadsTest, AThreadCountThatIsNoNumberIsRefused) {
  write_file(path("dict.qdx"), container(gzip(term("ant", "an insect"))));
  for (const char* value : {"x", "257", "-1", ""}) {
    const run_result result = run({"-T", value, "-a", "A", "-t", "T", "-d", "D", "dict.qdx"}, "");
    EXPECT_EQ(1, result.exit_status) << value;
    EXPECT_EQ(std::string("dareve: option --threads needs a number from 0 to 256, not '") + value +
                  "'\nTry 'dareve --help' for more information.\n",
              result.err);
    EXPECT_EQ(strings({"dict.qdx"}), list_dir(dir())) << value;
  }
  // A format that compresses nothing takes it, and ignores it.
  EXPECT_EQ(0, run({"-q", "-T", "3", "-a", "A", "-t", "T", "-d", "D", "dict.qdx"}, "").exit_status);
}

}  // namespace
