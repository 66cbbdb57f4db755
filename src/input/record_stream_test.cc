#include "input/record_stream.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>

#include "common/files.h"
#include "common/owned_file.h"
#include "common/platform.h"
#include "scratch_file.h"

namespace {

// Walks `bytes` as a work file and describes every record:
// "type:length@start" and, for a term record, "[headword|definition]".
std::string walk(const std::string& bytes) {
  scratch_file work(bytes);
  owned_file file = work.open();
  static record_stream stream;
  start_record_stream(stream, file.get());
  std::string description;
  record_head head;
  text_buffer text;
  while (next_record(stream, head)) {
    description += std::to_string(head.type) + ":" + std::to_string(head.length) + "@" +
                   std::to_string(head.payload_start);
    if (head.type == term_record_type) {
      read_headword(stream, text);
      description += " [" + std::string(text.data());
      read_definition(stream, text);
      description += "|" + std::string(text.data()) + "]";
    }
    description += " ";
    end_record(stream, head);
  }
  int error = 0;
  if (stream_failed(stream, &error))
    description += "<failed>";
  return description;
}

std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values)
    out += static_cast<char>(v);
  return out;
}

TEST(RecordStream, LeadBytesAndLengthForms) {
  struct {
    std::string stream;
    const char* expected;
  } cases[] = {
      {"", ""},
      {bytes({0x41}), "1:0@1 [|] "},
      {bytes({0xF0}) + std::string(11, 'x'), "0:11@1 "},
      {bytes({0x02, 0x03}) + "abc" + bytes({0x41}), "2:3@2 1:0@6 [|] "},
      {bytes({0x31, 0x00, 0x00, 0x01, 0x00}), "1:256@5 [|] "},
      {bytes({0x12, 0x01, 0x00}), "2:256@3 "},
      {bytes({0x22, 0x00, 0x00, 0x02}) + "zz", "2:2@4 "},
      // A length past the file's end ends the stream after the record.
      {bytes({0x32, 0xFF, 0xFF, 0xFF, 0xFF, 0x41}), "2:4294967295@5 "},
      // Length bytes cut short by the end of the file: no record.
      {bytes({0x41, 0x31, 0x00, 0x00}), "1:0@1 [|] "},
      {bytes({0x01}), ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.expected, walk(c.stream));
}

TEST(RecordStream, TermFieldsAreReadFromThePayloadStart) {
  struct {
    std::string stream;
    const char* expected;
  } cases[] = {
      {bytes({0x01, 0x0A, 0x03}) + "cat" + bytes({0x00, 0x04}) + "feli",
       "1:10@2 [cat|feli] "},
      // Payload length 42 with two unread bytes at its end.
      {bytes({0x01, 0x0C, 0x03}) + "dog" + bytes({0x00, 0x04}) + "wolf" + "??" +
           bytes({0x41}),
       "1:12@2 [dog|wolf] 1:0@15 [|] "},
      // A zero byte ends the headword.
      {bytes({0x01, 0x09, 0x04}) + std::string("ab\0c", 4) + bytes({0x00, 0x02}) + "de",
       "1:9@2 [ab|de] "},
      // Lead 41 claims no payload: the fields come from the following
      // bytes, and the next record is read right after the lead byte.
      {bytes({0x41, 0x02, 0x41, 0x42}), "1:0@1 [AB|] 2:65@3 "},
      // The stream ends inside the headword, then inside the definition.
      {bytes({0x01, 0x20, 0x05}) + "tru", "1:32@2 [tru|] "},
      {bytes({0x01, 0x20, 0x02}) + "ok" + bytes({0x00, 0x09}) + "par",
       "1:32@2 [ok|par] "},
      {bytes({0x01, 0x20, 0x02}) + "ok" + bytes({0x00}), "1:32@2 [ok|] "},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.expected, walk(c.stream));
}

TEST(RecordStream, LongDefinitionsAreCutAndSteppedOver) {
  for (unsigned length : {1019u, 1020u, 1280u, 65535u}) {
    std::string definition(length, 'd');
    std::string payload = bytes({0x01, 'w', int(length >> 8), int(length & 0xFF)}) + definition;
    std::string stream = bytes({0x21, int(payload.size() >> 16), int((payload.size() >> 8) & 0xFF),
                                int(payload.size() & 0xFF)}) +
                         payload + bytes({0x41});
    std::string kept(length > 1019 ? 1019 : length, 'd');
    EXPECT_EQ("1:" + std::to_string(payload.size()) + "@4 [w|" + kept + "] 1:0@" +
                  std::to_string(4 + payload.size() + 1) + " [|] ",
              walk(stream))
        << length;
  }
}

TEST(RecordStream, RecordsAcrossBufferBoundariesAndLargeSkips) {
  std::string stream, expected;
  for (int i = 0; i < 3000; ++i) {
    std::string headword = "w" + std::to_string(i);
    std::string definition(static_cast<std::size_t>(i % 97), static_cast<char>('a' + i % 26));
    std::string payload = bytes({int(headword.size())}) + headword +
                          bytes({0x00, int(definition.size())}) + definition;
    stream += bytes({0x01, int(payload.size())});
    expected += "1:" + std::to_string(payload.size()) + "@" + std::to_string(stream.size()) +
                " [" + headword + "|" + definition + "] ";
    stream += payload;
    if (i % 1000 == 500) {
      // A record far larger than the reader's buffer.
      std::string big(200000, 'x');
      stream += bytes({0x22, 0x03, 0x0D, 0x40});
      expected += "2:200000@" + std::to_string(stream.size()) + " ";
      stream += big;
    }
  }
  EXPECT_EQ(expected, walk(stream));
}

}  // namespace

namespace {

TEST(RecordStream, WalksPastFourGibibytes) {
  // A sparse work file: a record claiming almost 4 GiB, then a term record
  // beyond it.  Offsets must be 64-bit for the walk to find it.
  scratch_file work;
  const unsigned char big_record[] = {0x32, 0xFF, 0xFF, 0xFF, 0xF0};
  const unsigned char term[] = {0x91, 0x01, 'z', 0x00, 0x01, 'q'};
  const std::uint64_t term_offset = sizeof big_record + 0xFFFFFFF0ull;
  {
    owned_file out(std::fopen(work.name(), "r+b"));
    ASSERT_TRUE(out);
    ASSERT_EQ(sizeof big_record, std::fwrite(big_record, 1, sizeof big_record, out.get()));
    ASSERT_TRUE(seek_file(out.get(), term_offset));
    ASSERT_EQ(sizeof term, std::fwrite(term, 1, sizeof term, out.get()));
    ASSERT_TRUE(close_file(out));
  }
  owned_file file = work.open();
  static record_stream stream;
  start_record_stream(stream, file.get());
  record_head head;
  text_buffer text;
  ASSERT_TRUE(next_record(stream, head));
  EXPECT_EQ(0xFFFFFFF0u, head.length);
  end_record(stream, head);
  ASSERT_TRUE(next_record(stream, head));
  EXPECT_EQ(1u, head.type);
  EXPECT_EQ(term_offset + 1, head.payload_start);
  read_headword(stream, text);
  EXPECT_STREQ("z", text.data());
  read_definition(stream, text);
  EXPECT_STREQ("q", text.data());
  end_record(stream, head);
  EXPECT_FALSE(next_record(stream, head));
  int error = 0;
  EXPECT_FALSE(stream_failed(stream, &error));
}

}  // namespace

namespace {

TEST(RecordStream, ReadErrorIsToldApartFromTheEnd) {
  // A file open for writing only cannot be read: every read fails.
#ifdef _WIN32
  GTEST_SKIP() << "the Windows C runtime under wine reports no error for such a read";
#endif
  char name[path_capacity];
  std::FILE* temp = create_temp_file("qdx", ".tmp", name, sizeof name);
  ASSERT_TRUE(temp != nullptr && std::fclose(temp) == 0);
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(name, "wb"), std::fclose);
  ASSERT_TRUE(file);
  static record_stream stream;
  start_record_stream(stream, file.get());
  record_head head;
  EXPECT_FALSE(next_record(stream, head));
  int error = 0;
  EXPECT_TRUE(stream_failed(stream, &error));
  EXPECT_EQ(EBADF, error);
  file.reset();
  EXPECT_TRUE(remove_file(name));
}

}  // namespace
