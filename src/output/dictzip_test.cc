#include "output/dictzip.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "common/owned_file.h"
#include "common/platform.h"
#include "dictionary_files.h"
#include "scratch_file.h"
#include "watchdog.h"

namespace {

// `size` bytes of text that compresses somewhat, as definitions do.
std::string some_text(std::size_t size) {
  std::mt19937 random(static_cast<unsigned>(size));
  const char* words[] = {"ant ", "bee ", "a small insect ", "\n", "honey, ", "colony "};
  std::string text;
  while (text.size() < size)
    text += words[random() % 6];
  text.resize(size);
  return text;
}

// The bytes `file` holds.
std::string bytes_of(const scratch_file& file) {
  owned_file in = file.open();
  std::string bytes;
  char buffer[65536];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, in.get())) > 0;)
    bytes.append(buffer, got);
  return bytes;
}

// `text` written as dictzip in pieces of `piece` bytes on `threads`
// threads, read back.
std::string written(const std::string& text, std::size_t piece, unsigned threads = 1) {
  scratch_file file;
  owned_file out(std::fopen(file.name(), "wb"));
  failure_note failure;
  dictzip_writer writer;
  EXPECT_TRUE(start_dictzip(writer, out.get(), file.name(), failure, text.size(), threads));
  for (std::size_t at = 0; at < text.size(); at += piece)
    EXPECT_TRUE(put_dictzip(writer, std::string_view(text).substr(at, piece)));
  EXPECT_TRUE(finish_dictzip(writer));
  EXPECT_TRUE(close_file(out));
  EXPECT_FALSE(failure.noted);
  return bytes_of(file);
}

TEST(Dictzip, ChunksAtEverySizeInflateAloneWithTheRightTrailer) {
  for (std::size_t size : {0u, 1u, 58314u, 58315u, 58316u, 116630u}) {
    const std::string text = some_text(size);
    for (std::size_t piece : {std::size_t(1000), std::size_t(200000)}) {
      const dictzip_file file = read_dictzip(written(text, piece));
      EXPECT_TRUE(file.gzip && file.random_access) << size;
      EXPECT_EQ(58315u, file.chunk_length);
      EXPECT_EQ((size + 58314) / 58315, file.chunk_sizes.size()) << size;
      EXPECT_TRUE(file.chunks_alone) << size;
      EXPECT_TRUE(file.trailer_right) << size;
      EXPECT_TRUE(text == file.data) << size << " in pieces of " << piece;
    }
  }
}

// Compressed on threads, the chunks come out the same bytes in the same
// order, whatever the number of threads and however the data comes; 21
// chunks go round a pool's ring of jobs several times.
TEST(Dictzip, ThreadsMakeTheSameBytes) {
  watchdog dog("Dictzip.ThreadsMakeTheSameBytes");
  for (std::size_t size : {58315u, 116631u, 21 * 58315u - 7}) {
    const std::string text = some_text(size);
    const std::string alone = written(text, 4096, 1);
    EXPECT_EQ(text, read_dictzip(alone).data);
    for (unsigned threads : {2u, 3u, 4u})
      for (std::size_t piece : {std::size_t(1), std::size_t(70000)}) {
        if (piece == 1 && size > 200000)
          continue;
        EXPECT_TRUE(alone == written(text, piece, threads))
            << size << " bytes on " << threads << " threads in pieces of " << piece;
        dog.progress();
      }
  }
}

// `text` written unsized: its chunks to a spill as the pieces come, then
// put together; the bytes read back, and whether they fit.
std::string written_unsized(const std::string& text, std::size_t piece, unsigned threads,
                            bool* fits) {
  scratch_file spill, file;
  owned_file chunks(std::fopen(spill.name(), "wb"));
  failure_note failure;
  dictzip_writer writer;
  EXPECT_TRUE(start_dictzip_unsized(writer, chunks.get(), spill.name(), failure, threads));
  // Its size unknown, the data still has threads to compress it.
  EXPECT_EQ(threads > 1, writer.threaded) << threads;
  for (std::size_t at = 0; at < text.size(); at += piece)
    EXPECT_TRUE(put_dictzip(writer, std::string_view(text).substr(at, piece)));
  EXPECT_TRUE(end_dictzip_chunks(writer, fits));
  EXPECT_TRUE(close_file(chunks));
  if (!*fits)
    return "";
  owned_file from = spill.open();
  owned_file out(std::fopen(file.name(), "wb"));
  EXPECT_TRUE(write_dictzip_from(writer, from.get(), spill.name(), out.get(), file.name()));
  EXPECT_TRUE(close_file(out));
  EXPECT_FALSE(failure.noted);
  return bytes_of(file);
}

// Data whose size is told only at its end, its chunks compressed as they
// fill and spilled, makes the very bytes of the data told beforehand, on
// any number of threads; past the index's reach, nothing is written.
TEST(Dictzip, UnsizedDataMakesTheSameBytes) {
  watchdog dog("Dictzip.UnsizedDataMakesTheSameBytes");
  for (std::size_t size : {0u, 1u, 58315u, 58316u, 3 * 58315u + 11}) {
    const std::string text = some_text(size);
    const std::string sized = written(text, 4096, 1);
    for (unsigned threads : {1u, 2u, 3u}) {
      bool fits = false;
      const std::string unsized = written_unsized(text, 7000, threads, &fits);
      EXPECT_EQ(fits_dictzip(size), fits) << size;
      if (fits) {
        EXPECT_TRUE(sized == unsized) << size << " bytes on " << threads << " threads";
      }
      dog.progress();
    }
  }
}

#ifndef _WIN32
// A file that takes no more fails the writing while threads compress: the
// cause is told, the threads stop, nothing hangs.
TEST(Dictzip, AFailureWhileThreadsCompressStopsThem) {
  watchdog dog("Dictzip.AFailureWhileThreadsCompressStopsThem");
  owned_file full(std::fopen("/dev/full", "wb"));
  ASSERT_TRUE(full);
  const std::string text = some_text(40 * 58315);
  failure_note failure;
  dictzip_writer writer;
  bool written = start_dictzip(writer, full.get(), "d.dict.dz", failure, text.size(), 4);
  for (std::size_t at = 0; written && at < text.size(); at += 65536)
    written = put_dictzip(writer, std::string_view(text).substr(at, 65536));
  written = written && finish_dictzip(writer);
  EXPECT_FALSE(written);
  EXPECT_TRUE(failure.noted);
  EXPECT_EQ("d.dict.dz", failure.name);
  end_dictzip(writer);
  EXPECT_TRUE(writer.pool.threads.empty());
}
#endif

TEST(Dictzip, DataOtherThanTheSizeToldFails) {
  scratch_file file;
  owned_file out(std::fopen(file.name(), "wb"));
  failure_note failure;
  dictzip_writer writer;
  ASSERT_TRUE(start_dictzip(writer, out.get(), "d.dict.dz", failure, 10, 1));
  EXPECT_TRUE(put_dictzip(writer, "12345"));
  EXPECT_FALSE(finish_dictzip(writer));  // five bytes short
  EXPECT_TRUE(failure.noted);
  EXPECT_EQ("d.dict.dz", failure.name);
  failure_note too_much;
  ASSERT_TRUE(start_dictzip(writer, out.get(), "d.dict.dz", too_much, 4, 1));
  EXPECT_FALSE(put_dictzip(writer, "12345"));
  EXPECT_TRUE(too_much.noted);
}

}  // namespace
