// Builds compiled glossaries for tests: record streams, gzip members and
// containers, each from readable parts.
#ifndef DAREVE_TESTS_FIXTURE_BUILDER_H_
#define DAREVE_TESTS_FIXTURE_BUILDER_H_

#include <cstdint>
#include <string>

namespace fixture {

// How a record states its payload length.
enum class length_form {
  shortest,  // inline when the length is 0 to 11, else the fewest bytes
  inline_code,
  one_byte,
  two_bytes,
  three_bytes,
  four_bytes,
};

// A record of `type` whose payload is `payload`.
std::string record(unsigned type, const std::string& payload,
                   length_form form = length_form::shortest);

// A record header claiming `length` bytes, without the payload.
std::string record_head(unsigned type, std::uint32_t length, length_form form);

// The payload of a term record: headword length, headword, big-endian
// definition length, definition.  `definition_length` overrides the stated
// length when not -1.
std::string term_payload(const std::string& headword, const std::string& definition,
                         long definition_length = -1);

// A whole term record in the shortest length form.
std::string term(const std::string& headword, const std::string& definition);

struct gzip_options {
  std::string name;     // FNAME field, when not empty
  std::string comment;  // FCOMMENT field, when not empty
  std::string extra;    // FEXTRA field, when not empty
  bool header_crc = false;
  int level = 6;
};

// One gzip member holding `data`, with modification time 0.
std::string gzip(const std::string& data, const gzip_options& options = {});

// A container: five marker bytes, the payload offset byte, zero padding up
// to `offset` and the payload.  `offset` must be at least 6.
std::string container(const std::string& payload, unsigned offset = 0x40);

// A container whose byte 5 names `offset` but whose file is `total_size`
// bytes long (for offsets past the end and short files).
std::string bare_container(unsigned offset, std::size_t total_size);

// Big-endian bytes of `value`, `width` bytes wide.
std::string big_endian(std::uint32_t value, int width);

}  // namespace fixture

#endif  // DAREVE_TESTS_FIXTURE_BUILDER_H_
