// --threads, end to end: the dictionaries are the same bytes on any number
// of threads, and a thread count that is no number is refused.
#include <filesystem>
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

// With a second thread the payload is inflated while the walk follows it;
// whatever the payload meets, the run is the one thread's, line for line
// and byte for byte: a whole payload, one cut short, one damaged near its
// end (its writing's lines never shown), one stored uncompressed, each
// large enough for the walk to wait on the inflating, in formats that
// detect the encoding (a second pass over the work file) and not, with
// an earlier output in place.
TEST_F(ThreadsTest, WhatAPayloadMeetsIsToldAlikeOnOneThreadOrTwo) {
  const std::string records = many_chunks_of_terms(20000);
  const std::string member = gzip(records);
  std::string damaged = member;
  damaged[damaged.size() - 5] ^= 0x55;  // the CRC-32 in the trailer
  std::string broken_data = member;
  for (std::size_t i = member.size() - 2000; i < member.size() - 1000; ++i)
    broken_data[i] = '\xFF';
  const struct {
    const char* what;
    std::string glossary;
  } payloads[] = {
      {"whole", container(member)},
      {"cut short", container(member.substr(0, member.size() - 3000))},
      {"a wrong check value", container(damaged)},
      {"damaged data near the end", container(broken_data)},
      {"stored as it is", container(records)},
  };
  const char* earlier = "an earlier output\n";
  for (const auto& payload : payloads) {
    for (const char* format : {"gls", "tsv", "stardict"}) {
      struct run_seen {
        run_result result;
        std::vector<std::string> files;
      };
      std::vector<run_seen> seen;
      for (const char* threads : {"1", "2"}) {
        std::filesystem::remove_all(dir());
        std::filesystem::create_directory(dir());
        write_file(path("dict.qdx"), payload.glossary);
        write_file(path(std::string("dict.") + (std::string(format) == "stardict" ? "ifo" : format)),
                   earlier);
        run_seen run_now{run({"--format", format, "-a", "A", "-t", "T", "-d", "D", "-T", threads,
                              "dict.qdx"},
                             ""),
                         {}};
        for (const std::string& name : list_dir(dir()))
          run_now.files.push_back(name + ": " + read_file(path(name)));
        seen.push_back(run_now);
      }
      const std::string what = std::string(payload.what) + " as " + format;
      EXPECT_EQ(seen[0].result.out, seen[1].result.out) << what;
      EXPECT_EQ(seen[0].result.err, seen[1].result.err) << what;
      EXPECT_EQ(seen[0].result.exit_status, seen[1].result.exit_status) << what;
      EXPECT_TRUE(seen[0].files == seen[1].files) << what;
      EXPECT_EQ(strings{}, temporary_payload_files()) << what;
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
