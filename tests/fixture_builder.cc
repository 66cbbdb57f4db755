/*
 * Input is built from the inside out: a term payload goes behind a record head, joined records are
 * compressed into a gzip member, and that member goes behind a container header. Each function
 * returns a new string and shares no state with the others, so a test can cut or recombine the
 * pieces at any layer. Stated lengths and offsets can be made to disagree with the bytes that
 * follow.
 */
#include "fixture_builder.h"

#include <zlib.h>

#include <stdexcept>
#include <vector>

namespace fixture {

std::string big_endian(std::uint32_t value, int width) {
  std::string out;
  // Bits above `width` bytes are dropped: 0x12345 at width 2 gives 23 45. A width over 4 would
  // shift by 32 bits or more, which is undefined.
  for (int i = width - 1; i >= 0; --i)
    out += static_cast<char>((value >> (8 * i)) & 0xFF);
  return out;
}

std::string record_head(unsigned type, std::uint32_t length, length_form form) {
  if (form == length_form::shortest) {
    if (length <= 11)
      form = length_form::inline_code;
    else if (length <= 0xFF)
      form = length_form::one_byte;
    else if (length <= 0xFFFF)
      form = length_form::two_bytes;
    else if (length <= 0xFFFFFF)
      form = length_form::three_bytes;
    else
      form = length_form::four_bytes;
  }
  if (form == length_form::inline_code) {
    if (length > 11)
      throw std::invalid_argument("inline lengths are 0 to 11");
    // The high nibble is 4 to 15 here, since 0 to 3 mark the longer forms: type 1 with length 5
    // gives 0x91.
    return std::string(1, static_cast<char>(((length + 4) << 4) | (type & 0x0F)));
  }
  // This relies on the enum's order from one_byte to four_bytes. Type 1 with length 300 in two
  // bytes gives code 1, so 11 01 2C.
  int code = static_cast<int>(form) - static_cast<int>(length_form::one_byte);
  return std::string(1, static_cast<char>((code << 4) | (type & 0x0F))) +
         big_endian(length, code + 1);
}

std::string record(unsigned type, const std::string& payload, length_form form) {
  return record_head(type, static_cast<std::uint32_t>(payload.size()), form) + payload;
}

std::string term_payload(const std::string& headword, const std::string& definition,
                         long definition_length) {
  if (headword.size() > 255)
    throw std::invalid_argument("headwords hold at most 255 bytes");
  // Only the low 16 bits are written below, so a size of 65536 is stated as 0.
  std::uint32_t stated = definition_length < 0 ? static_cast<std::uint32_t>(definition.size())
                                               : static_cast<std::uint32_t>(definition_length);
  return std::string(1, static_cast<char>(headword.size())) + headword +
         big_endian(stated, 2) + definition;
}

std::string term(const std::string& headword, const std::string& definition) {
  return record(1, term_payload(headword, definition));
}

std::string gzip(const std::string& data, const gzip_options& options) {
  z_stream stream{};
  // Adding 16 to the window bits selects the gzip wrapper, which deflateSetHeader requires.
  if (deflateInit2(&stream, options.level, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2 failed");
  // zlib keeps pointers into these until deflate ends.
  std::vector<Bytef> name(options.name.begin(), options.name.end());
  std::vector<Bytef> comment(options.comment.begin(), options.comment.end());
  std::vector<Bytef> extra(options.extra.begin(), options.extra.end());
  name.push_back(0);
  comment.push_back(0);
  gz_header header{};
  header.os = 3;
  header.name = options.name.empty() ? Z_NULL : name.data();
  header.comment = options.comment.empty() ? Z_NULL : comment.data();
  header.extra = options.extra.empty() ? Z_NULL : extra.data();
  header.extra_len = static_cast<uInt>(options.extra.size());
  header.hcrc = options.header_crc;
  deflateSetHeader(&stream, &header);

  // deflate is called just once, so the buffer must hold the whole member.
  std::string out(deflateBound(&stream, static_cast<uLong>(data.size())) + 64 +
                      options.name.size() + options.comment.size() + options.extra.size(),
                  '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
  stream.avail_out = static_cast<uInt>(out.size());
  int result = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  // Ending the stream before the check frees zlib's state even when the throw follows.
  deflateEnd(&stream);
  if (result != Z_STREAM_END)
    throw std::runtime_error("deflate did not finish");
  return out;
}

std::string container(const std::string& payload, unsigned offset) {
  if (offset < 6 || offset > 255)
    throw std::invalid_argument("a payload offset lies from 6 to 255");
  // The explicit 5 keeps the trailing zero byte, where a plain literal would stop.
  std::string out("QDX\x01\x00", 5);
  out += static_cast<char>(offset);
  out.resize(offset, '\0');
  return out + payload;
}

std::string bare_container(unsigned offset, std::size_t total_size) {
  std::string out("QDX\x01\x00", 5);
  out += static_cast<char>(offset);
  // A size below 6 cuts into the header itself: 3 leaves just "QDX".
  out.resize(total_size, '\0');
  return out;
}

}  // namespace fixture
