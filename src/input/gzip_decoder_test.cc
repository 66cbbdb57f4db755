#include "input/gzip_decoder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/owned_file.h"
#include "common/new_file.h"
#include "common/platform.h"
#include "fixture_builder.h"
#include "scratch_file.h"

namespace {

using fixture::gzip;
using fixture::gzip_options;

struct decoded {
  gzip_outcome outcome;
  std::string bytes;
};

// Reads the whole of the file `name`.
std::string read_back(const char* name) {
  owned_file file(open_for_reading(name));
  if (!file)
    throw std::runtime_error("cannot reopen a temporary file");
  std::string bytes;
  char chunk[4096];
  std::size_t count;
  while ((count = std::fread(chunk, 1, sizeof chunk, file.get())) > 0)
    bytes.append(chunk, count);
  return bytes;
}

// Decodes `payload` with buffers of the given sizes into a scratch sink.
decoded decode(const std::string& payload, std::size_t input_size, std::size_t output_size) {
  scratch_file source(payload);
  char sink_name[path_capacity];
  owned_file sink(create_temp_file("qdx", ".tmp", sink_name, sizeof sink_name));
  if (!sink)
    throw std::runtime_error("cannot create a temporary file");
  std::vector<unsigned char> input(input_size), output(output_size);
  owned_file file = source.open();
  gzip_buffers buffers{input.data(), input_size, output.data(), output_size, nullptr};
  gzip_outcome outcome = decode_gzip(file.get(), sink.get(), buffers);
  bool closed = close_file(sink);
  std::string bytes = read_back(sink_name);
  remove_file(sink_name);
  if (!closed)
    throw std::runtime_error("cannot close a temporary file");
  return {outcome, bytes};
}

// Text that compresses, and differs from line to line.
std::string sample_text(int lines) {
  std::string text;
  for (int i = 0; i < lines; ++i)
    text += "line " + std::to_string(i * 7919 % 1000) + " of the sample text\n";
  return text;
}

// What zlib's inflate makes of the start `part` of one gzip member given
// all at once, with room for everything it can produce.
std::string inflate_at_once(const std::string& part, std::size_t data_size) {
  z_stream stream{};
  if (inflateInit2(&stream, 15 + 16) != Z_OK)
    throw std::runtime_error("inflateInit2 failed");
  std::string out(data_size + 1, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(part.data()));
  stream.avail_in = static_cast<uInt>(part.size());
  stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
  stream.avail_out = static_cast<uInt>(out.size());
  inflate(&stream, Z_NO_FLUSH);
  out.resize(stream.total_out);
  inflateEnd(&stream);
  return out;
}

// Buffer sizes from the smallest to the program's own.
const std::pair<std::size_t, std::size_t> buffer_sizes[] = {
    {2, 2}, {3, 17}, {64, 64}, {29, 64}, {64 * 1024, 64 * 1024}};

TEST(GzipDecoderTest, PayloadForms) {
  const std::string text = sample_text(40);
  const std::string member = gzip(text);
  const std::string other = gzip("second member\n");
  std::string bad_check = member;
  bad_check[bad_check.size() - 6] ^= 0x01;  // the CRC-32 in the trailer
  std::string bad_length = member;
  bad_length[bad_length.size() - 1] ^= 0x01;
  std::string reserved_flag = member;
  reserved_flag[3] = '\x20';
  struct {
    const char* what;
    std::string payload;
    gzip_outcome outcome;
    std::string bytes;  // for a damaged payload: not compared
  } cases[] = {
      {"empty", "", gzip_outcome::whole, ""},
      {"one byte, the first of the signature", "\x1f", gzip_outcome::not_compressed, "\x1f"},
      {"no signature: passed through", text, gzip_outcome::not_compressed, text},
      {"one member", member, gzip_outcome::whole, text},
      {"two members", member + other, gzip_outcome::whole, text + "second member\n"},
      {"bytes after the member", member + "not gzip", gzip_outcome::whole, text},
      {"one byte after the member", member + "\x1f", gzip_outcome::whole, text},
      {"a second signature and nothing more", member + "\x1f\x8b", gzip_outcome::cut_short,
       text},
      {"a second signature and no member", member + "\x1f\x8b" + "junk and more junk",
       gzip_outcome::damaged, ""},
      {"wrong check value", bad_check, gzip_outcome::damaged, ""},
      {"wrong length", bad_length, gzip_outcome::damaged, ""},
      {"reserved header flag", reserved_flag, gzip_outcome::damaged, ""},
  };
  for (const auto& sizes : buffer_sizes) {
    for (const auto& c : cases) {
      decoded result = decode(c.payload, sizes.first, sizes.second);
      std::string where = std::string(c.what) + ", buffers " + std::to_string(sizes.first) +
                          "/" + std::to_string(sizes.second);
      EXPECT_EQ(c.outcome, result.outcome) << where;
      if (c.outcome != gzip_outcome::damaged) {
        EXPECT_EQ(c.bytes, result.bytes) << where;
      }
    }
  }
}

// A payload cut anywhere inside a member is always reported cut short,
// with everything before the cut decoded: also where the cut meets the
// moment the output buffer fills.
TEST(GzipDecoderTest, EveryCutInsideAMemberIsReported) {
  const std::string text = sample_text(30);
  gzip_options stored;
  stored.level = 0;
  const std::string stored_member = gzip(text, stored);
  const std::string member = gzip(text);
  // A stored member is a 10-byte header, a 5-byte block header, the data
  // as it is and an 8-byte trailer.
  ASSERT_EQ(text.size() + 23, stored_member.size());
  for (const auto& sizes : {buffer_sizes[0], buffer_sizes[1], buffer_sizes[2]}) {
    std::string where = "buffers " + std::to_string(sizes.first) + "/" +
                        std::to_string(sizes.second) + ", cut at ";
    for (std::size_t cut = 2; cut < stored_member.size(); ++cut) {
      decoded result = decode(stored_member.substr(0, cut), sizes.first, sizes.second);
      std::size_t data_bytes = cut <= 15 ? 0 : std::min(cut - 15, text.size());
      ASSERT_EQ(gzip_outcome::cut_short, result.outcome) << where << cut << " (stored)";
      ASSERT_EQ(text.substr(0, data_bytes), result.bytes) << where << cut << " (stored)";
    }
    for (std::size_t cut = 2; cut < member.size(); ++cut) {
      decoded result = decode(member.substr(0, cut), sizes.first, sizes.second);
      ASSERT_EQ(gzip_outcome::cut_short, result.outcome) << where << cut;
      ASSERT_EQ(inflate_at_once(member.substr(0, cut), text.size()), result.bytes)
          << where << cut;
    }
  }
}

TEST(GzipDecoderTest, WriteError) {
  std::vector<unsigned char> input(64), output(64);
  gzip_buffers buffers{input.data(), input.size(), output.data(), output.size(), nullptr};
  scratch_file member(gzip(sample_text(10)));
  scratch_file other;
  // A sink open only for reading takes no bytes.
  owned_file payload = member.open();
  owned_file read_only_sink = other.open();
  // An earlier failure's cause, as a batch's earlier glossary may leave
  // it: the failure now must be told by its own.
#ifdef _WIN32
  constexpr int disk_full = 112;  // ERROR_DISK_FULL
  _doserrno = disk_full;
#endif
  errno = ENOSPC;
  EXPECT_EQ(gzip_outcome::write_error, decode_gzip(payload.get(), read_only_sink.get(), buffers));
  char cause[512], stale[512];
  describe_system_error(last_io_error(), cause, sizeof cause);
#ifdef _WIN32
  describe_system_error(disk_full, stale, sizeof stale);
#else
  describe_system_error(ENOSPC, stale, sizeof stale);
#endif
  EXPECT_STRNE(stale, cause);
}

TEST(GzipDecoderTest, ReadError) {
#ifdef _WIN32
  GTEST_SKIP() << "the Windows C runtime reads nothing from a stream open for writing, and "
                  "reports no error";
#endif
  std::vector<unsigned char> input(64), output(64);
  gzip_buffers buffers{input.data(), input.size(), output.data(), output.size(), nullptr};
  // A payload open only for writing gives no bytes.
  char name[path_capacity];
  owned_file write_only(create_temp_file("qdx", ".tmp", name, sizeof name));
  ASSERT_TRUE(write_only);
  char sink_name[path_capacity];
  owned_file sink(create_temp_file("qdx", ".tmp", sink_name, sizeof sink_name));
  ASSERT_TRUE(sink);
  EXPECT_EQ(gzip_outcome::read_error, decode_gzip(write_only.get(), sink.get(), buffers));
  write_only.reset();
  sink.reset();
  remove_file(name);
  remove_file(sink_name);
}

}  // namespace
