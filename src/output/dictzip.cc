#include "output/dictzip.h"

#include <algorithm>
#include <cstring>

#include "common/files.h"
#include "common/platform.h"

namespace {

// The cause told when the data put is not the size told at the start.
constexpr char size_changed[] = "the data changed size while it was compressed";

// Little-endian bytes of `value`, `width` of them, appended to `out`.
void put_little(std::vector<unsigned char>& out, std::uint32_t value, int width) {
  for (int i = 0; i < width; ++i)
    out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// The gzip header for `chunks` chunks whose compressed sizes are `sizes`.
std::vector<unsigned char> header(const std::vector<std::uint16_t>& sizes) {
  const auto chunks = static_cast<std::uint32_t>(sizes.size());
  std::vector<unsigned char> out = {0x1F, 0x8B, 8, 4 /* FEXTRA */, 0, 0, 0, 0, 0, 3 /* Unix */};
  put_little(out, 4 + 6 + 2 * chunks, 2);  // XLEN: the one subfield
  out.push_back('R');
  out.push_back('A');
  put_little(out, 6 + 2 * chunks, 2);  // its LEN
  put_little(out, 1, 2);               // VER
  put_little(out, static_cast<std::uint32_t>(dictzip_chunk_length), 2);
  put_little(out, chunks, 2);
  for (std::uint16_t size : sizes)
    put_little(out, size, 2);
  return out;
}

// Writes `count` bytes at `bytes` to the file.  Returns true, or false on
// a failure (noted).
bool write_out(dictzip_writer& writer, const void* bytes, std::size_t count) {
  if (write_stream(writer.out, bytes, count))
    return true;
  note_io_failure(*writer.failure, writer.name);
  writer.failed = true;
  return false;
}

// Deflates the `length` bytes at `data` on a fresh state, ended as `flush`
// says, into writer.packed.  Returns the bytes made, or 0 on a failure
// (noted).
std::size_t deflate_alone(dictzip_writer& writer, const char* data, std::size_t length,
                          int flush) {
  z_stream& z = writer.stream;
  if (deflateReset(&z) != Z_OK) {
    note_failure(*writer.failure, writer.name, "out of memory");
    writer.failed = true;
    return 0;
  }
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
  z.avail_in = static_cast<uInt>(length);
  z.next_out = writer.packed.data();
  z.avail_out = static_cast<uInt>(writer.packed.size());
  const int status = deflate(&z, flush);
  if (status != (flush == Z_FINISH ? Z_STREAM_END : Z_OK) || z.avail_in != 0) {
    note_failure(*writer.failure, writer.name, "compression failed");
    writer.failed = true;
    return 0;
  }
  return writer.packed.size() - z.avail_out;
}

// Compresses the chunk held and writes it.  Returns true, or false on a
// failure (noted).
bool write_chunk(dictzip_writer& writer) {
  writer.crc = crc32(writer.crc, reinterpret_cast<const Bytef*>(writer.chunk.data()),
                     static_cast<uInt>(writer.held));
  // A full flush ends each chunk where it can be inflated on its own; a
  // reader inflates a chunk and expects the stream to go on.
  const std::size_t made = deflate_alone(writer, writer.chunk.data(), writer.held, Z_FULL_FLUSH);
  if (made == 0)
    return false;
  writer.sizes.push_back(static_cast<std::uint16_t>(made));
  writer.held = 0;
  return write_out(writer, writer.packed.data(), made);
}

}  // namespace

bool start_dictzip(dictzip_writer& writer, std::FILE* out, const std::string& name,
                   failure_note& failure, std::uint64_t size) {
  end_dictzip(writer);
  writer.out = out;
  writer.name = name;
  writer.failure = &failure;
  writer.size = size;
  writer.given = 0;
  writer.sizes.clear();
  writer.sizes.reserve(static_cast<std::size_t>(dictzip_chunks(size)));
  writer.held = 0;
  writer.crc = crc32(0, nullptr, 0);
  writer.failed = false;
  // The fastest level: compressing every definition is most of a
  // dictionary's conversion, and the default level takes three times as
  // long for a sixth less.
  if (deflateInit2(&writer.stream, Z_BEST_SPEED, Z_DEFLATED, -MAX_WBITS, 8,
                   Z_DEFAULT_STRATEGY) != Z_OK) {
    note_failure(failure, name, "out of memory");
    writer.failed = true;
    return false;
  }
  writer.ready = true;
  writer.chunk.resize(dictzip_chunk_length);
  writer.packed.resize(deflateBound(&writer.stream, dictzip_chunk_length) + 64);
  // The header first with room for the sizes, filled in at the end.
  const std::vector<unsigned char> head =
      header(std::vector<std::uint16_t>(static_cast<std::size_t>(dictzip_chunks(size)), 0));
  return write_out(writer, head.data(), head.size());
}

bool put_dictzip(dictzip_writer& writer, std::string_view bytes) {
  if (writer.failed)
    return false;
  if (bytes.size() > writer.size - writer.given) {
    note_failure(*writer.failure, writer.name, size_changed);
    writer.failed = true;
    return false;
  }
  writer.given += bytes.size();
  while (!bytes.empty()) {
    const std::size_t take = std::min(bytes.size(), dictzip_chunk_length - writer.held);
    std::memcpy(writer.chunk.data() + writer.held, bytes.data(), take);
    writer.held += take;
    bytes.remove_prefix(take);
    if (writer.held == dictzip_chunk_length && !write_chunk(writer))
      return false;
  }
  return true;
}

bool finish_dictzip(dictzip_writer& writer) {
  if (writer.failed)
    return false;
  if (writer.given != writer.size) {
    note_failure(*writer.failure, writer.name, size_changed);
    return false;
  }
  if (writer.held > 0 && !write_chunk(writer))
    return false;
  // The stream's end follows the last chunk, in none.
  const std::size_t end = deflate_alone(writer, nullptr, 0, Z_FINISH);
  if (end == 0 || !write_out(writer, writer.packed.data(), end))
    return false;
  std::vector<unsigned char> trailer;
  put_little(trailer, static_cast<std::uint32_t>(writer.crc), 4);
  put_little(trailer, static_cast<std::uint32_t>(writer.size), 4);  // ISIZE, modulo 2^32
  if (!write_out(writer, trailer.data(), trailer.size()))
    return false;
  const std::vector<unsigned char> head = header(writer.sizes);
  clear_io_error();
  if (std::fflush(writer.out) != 0 || !seek_file(writer.out, 0)) {
    note_io_failure(*writer.failure, writer.name);
    return false;
  }
  return write_out(writer, head.data(), head.size());
}

void end_dictzip(dictzip_writer& writer) {
  if (writer.ready)
    deflateEnd(&writer.stream);
  writer.ready = false;
}

dictzip_writer::~dictzip_writer() {
  end_dictzip(*this);
}
