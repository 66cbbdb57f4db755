#include "output/dictzip.h"

#include <zlib.h>

#include <vector>

#include "common/files.h"
#include "common/platform.h"

namespace {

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

struct deflater {
  z_stream stream{};
  bool ready = false;
  ~deflater() {
    if (ready)
      deflateEnd(&stream);
  }
};

}  // namespace

int write_dictzip(std::FILE* out, std::uint64_t size,
                  const std::function<std::size_t(char*, std::size_t)>& read) {
  const std::uint64_t chunks = (size + dictzip_chunk_length - 1) / dictzip_chunk_length;
  std::vector<std::uint16_t> sizes(static_cast<std::size_t>(chunks), 0);
  // The header first with room for the sizes, filled in at the end.
  std::vector<unsigned char> head = header(sizes);
  if (!write_stream(out, head.data(), head.size()))
    return -1;
  deflater z;
  // The fastest level: compressing every definition is most of a
  // dictionary's conversion, and the default level takes three times as
  // long for a sixth less.
  if (deflateInit2(&z.stream, Z_BEST_SPEED, Z_DEFLATED, -MAX_WBITS, 8,
                   Z_DEFAULT_STRATEGY) != Z_OK)
    return -1;
  z.ready = true;
  std::vector<char> chunk(dictzip_chunk_length);
  std::vector<unsigned char> packed(deflateBound(&z.stream, dictzip_chunk_length) + 64);
  uLong crc = crc32(0, nullptr, 0);
  std::uint64_t left = size;
  for (std::uint64_t i = 0; i < chunks; ++i) {
    const std::size_t want = static_cast<std::size_t>(
        left < dictzip_chunk_length ? left : dictzip_chunk_length);
    std::size_t got = 0;
    while (got < want) {
      std::size_t more = read(chunk.data() + got, want - got);
      if (more == 0)
        return -2;
      got += more;
    }
    left -= want;
    crc = crc32(crc, reinterpret_cast<const Bytef*>(chunk.data()), static_cast<uInt>(want));
    z.stream.next_in = reinterpret_cast<Bytef*>(chunk.data());
    z.stream.avail_in = static_cast<uInt>(want);
    z.stream.next_out = packed.data();
    z.stream.avail_out = static_cast<uInt>(packed.size());
    // A full flush ends each chunk where it can be inflated on its own;
    // a reader inflates a chunk and expects the stream to go on.
    if (deflate(&z.stream, Z_FULL_FLUSH) != Z_OK || z.stream.avail_in != 0)
      return -1;
    const std::size_t produced = packed.size() - z.stream.avail_out;
    sizes[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(produced);
    if (!write_stream(out, packed.data(), produced))
      return -1;
  }
  // The stream's end follows the last chunk, in none.
  z.stream.next_in = nullptr;
  z.stream.avail_in = 0;
  z.stream.next_out = packed.data();
  z.stream.avail_out = static_cast<uInt>(packed.size());
  if (deflate(&z.stream, Z_FINISH) != Z_STREAM_END ||
      !write_stream(out, packed.data(), packed.size() - z.stream.avail_out))
    return -1;
  std::vector<unsigned char> trailer;
  put_little(trailer, static_cast<std::uint32_t>(crc), 4);
  put_little(trailer, static_cast<std::uint32_t>(size), 4);  // ISIZE, modulo 2^32
  if (!write_stream(out, trailer.data(), trailer.size()))
    return -1;
  head = header(sizes);
  clear_io_error();
  if (std::fflush(out) != 0 || !seek_file(out, 0) || !write_stream(out, head.data(), head.size()))
    return -1;
  return 0;
}
