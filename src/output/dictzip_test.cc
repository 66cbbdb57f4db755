#include "output/dictzip.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "common/owned_file.h"
#include "common/platform.h"
#include "dictionary_files.h"
#include "scratch_file.h"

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

// `text` written as dictzip in pieces of `piece` bytes, read back.
std::string written(const std::string& text, std::size_t piece) {
  scratch_file file;
  owned_file out(std::fopen(file.name(), "wb"));
  failure_note failure;
  dictzip_writer writer;
  EXPECT_TRUE(start_dictzip(writer, out.get(), file.name(), failure, text.size()));
  for (std::size_t at = 0; at < text.size(); at += piece)
    EXPECT_TRUE(put_dictzip(writer, std::string_view(text).substr(at, piece)));
  EXPECT_TRUE(finish_dictzip(writer));
  EXPECT_TRUE(close_file(out));
  EXPECT_FALSE(failure.noted);
  owned_file in = file.open();
  std::string bytes;
  char buffer[65536];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, in.get())) > 0;)
    bytes.append(buffer, got);
  return bytes;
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

TEST(Dictzip, DataOtherThanTheSizeToldFails) {
  scratch_file file;
  owned_file out(std::fopen(file.name(), "wb"));
  failure_note failure;
  dictzip_writer writer;
  ASSERT_TRUE(start_dictzip(writer, out.get(), "d.dict.dz", failure, 10));
  EXPECT_TRUE(put_dictzip(writer, "12345"));
  EXPECT_FALSE(finish_dictzip(writer));  // five bytes short
  EXPECT_TRUE(failure.noted);
  EXPECT_EQ("d.dict.dz", failure.name);
  failure_note too_much;
  ASSERT_TRUE(start_dictzip(writer, out.get(), "d.dict.dz", too_much, 4));
  EXPECT_FALSE(put_dictzip(writer, "12345"));
  EXPECT_TRUE(too_much.noted);
}

}  // namespace
