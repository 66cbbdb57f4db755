#include "output/dictzip.h"

#include <algorithm>
#include <cstring>

#include "common/files.h"
#include "common/platform.h"

namespace {

// The size a writer started unsized holds until its end: no data passes it.
constexpr std::uint64_t unsized_data = UINT64_MAX;

// Every chunk's level, the fastest: compressing every definition is most
// of a dictionary's conversion, and the default level takes three times
// as long for a sixth less.
constexpr int chunk_level = Z_BEST_SPEED;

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

// Notes that writing failed for our own `cause`, after which nothing
// more is written.  Returns false.
bool fail(dictzip_writer& writer, const char* cause) {
  note_failure(*writer.failure, writer.name, cause);
  writer.failed = true;
  return false;
}

// Notes that a call on the file failed (see note_io_failure), likewise.
bool fail_io(dictzip_writer& writer) {
  note_io_failure(*writer.failure, writer.name);
  writer.failed = true;
  return false;
}

// Writes `count` bytes at `bytes` to the file.  Returns true, or false on
// a failure (noted).
bool write_out(dictzip_writer& writer, const void* bytes, std::size_t count) {
  return write_stream(writer.out, bytes, count) || fail_io(writer);
}

// Writes the chunk `job` made, deflated, and counts it: its size in the
// index, its bytes in the CRC-32.  Returns true, or false on a failure
// (noted; the threads, if any, stop).
bool write_chunk(dictzip_writer& writer, deflate_job& job) {
  if (job.failure != nullptr) {
    stop_deflate_pool(writer.pool);
    return fail(writer, job.failure);
  }
  writer.crc = crc32_combine(writer.crc, job.crc, static_cast<z_off_t>(job.length));
  writer.sizes.push_back(static_cast<std::uint16_t>(job.made));
  job.length = 0;
  if (write_out(writer, job.output.data(), job.made))
    return true;
  stop_deflate_pool(writer.pool);
  return false;
}

// The chunk the data goes into next.
deflate_job& filling(dictzip_writer& writer) {
  return writer.threaded ? next_job(writer.pool) : writer.job;
}

// Compresses the chunk filled, here or by the threads, and writes what is
// compressed in turn: with threads, the oldest chunk once as many are in
// flight as the pool holds.  Returns true, or false on a failure (noted).
bool chunk_filled(dictzip_writer& writer) {
  if (!writer.threaded) {
    deflate_job_on(writer.stream, writer.job);
    return write_chunk(writer, writer.job);
  }
  give_job(writer.pool);
  return !pool_full(writer.pool) || write_chunk(writer, take_job(writer.pool));
}

// Writes every chunk still in flight, in order, and stops the threads.
// Returns true, or false on a failure (noted).
bool drain_chunks(dictzip_writer& writer) {
  while (writer.threaded && pool_busy(writer.pool))
    if (!write_chunk(writer, take_job(writer.pool)))
      return false;
  stop_deflate_pool(writer.pool);
  writer.threaded = false;
  return true;
}


// Makes `writer` ready for data of `size` bytes, written to `out`, shown
// as `name`: its state, its threads (where there are chunks for them).
// Returns true, or false on a failure (noted).
bool start_writer(dictzip_writer& writer, std::FILE* out, const std::string& name,
                  failure_note& failure, std::uint64_t size, unsigned threads) {
  end_dictzip(writer);
  writer.out = out;
  writer.name = name;
  writer.failure = &failure;
  writer.size = size;
  writer.given = 0;
  writer.sizes.clear();
  writer.crc = crc32(0, nullptr, 0);
  writer.failed = false;
  if (!start_chunk_stream(writer.stream, chunk_level))
    return fail(writer, "out of memory");
  writer.ready = true;
  size_job(writer.job, dictzip_chunk_length, writer.stream);
  // Threads pay where there are chunks for them (an unsized data's are
  // not known); the system may give fewer than asked, or none.
  const std::uint64_t chunks = size == unsized_data ? threads : dictzip_chunks(size);
  if (threads > 1 && chunks > 1) {
    const auto wanted = static_cast<unsigned>(std::min<std::uint64_t>(threads, chunks));
    writer.threaded =
        start_deflate_pool(writer.pool, wanted, chunk_level, dictzip_chunk_length) > 0;
  }
  return true;
}

// The last chunk, then every chunk in flight written, the threads stopped.
// Returns true, or false on a failure (noted).
bool last_chunks(dictzip_writer& writer) {
  if (filling(writer).length > 0 && !chunk_filled(writer))
    return false;
  return drain_chunks(writer);
}

// Writes the stream's end, which follows the last chunk in none, and the
// trailer.  Returns true, or false on a failure (noted).
bool write_end(dictzip_writer& writer) {
  deflate_job& end = writer.job;
  end.length = 0;
  end.flush = Z_FINISH;
  const bool ended = deflate_job_on(writer.stream, end);
  end.flush = Z_FULL_FLUSH;
  if (!ended)
    return fail(writer, end.failure);
  if (!write_out(writer, end.output.data(), end.made))
    return false;
  std::vector<unsigned char> trailer;
  put_little(trailer, static_cast<std::uint32_t>(writer.crc), 4);
  put_little(trailer, static_cast<std::uint32_t>(writer.size), 4);  // ISIZE, modulo 2^32
  return write_out(writer, trailer.data(), trailer.size());
}

}  // namespace

bool start_dictzip_unsized(dictzip_writer& writer, std::FILE* spill, const std::string& name,
                           failure_note& failure, unsigned threads) {
  if (!start_writer(writer, spill, name, failure, unsized_data, threads))
    return false;
  writer.unsized = true;
  return true;
}

bool end_dictzip_chunks(dictzip_writer& writer, bool* fits) {
  *fits = false;
  if (writer.failed || !last_chunks(writer))
    return false;
  writer.size = writer.given;
  *fits = fits_dictzip(writer.size);
  return true;
}

bool write_dictzip_from(dictzip_writer& writer, std::FILE* chunks, const std::string& chunks_name,
                        std::FILE* out, const std::string& out_name) {
  writer.out = out;
  writer.name = out_name;
  const std::vector<unsigned char> head = header(writer.sizes);
  if (!write_out(writer, head.data(), head.size()))
    return false;
  std::vector<unsigned char> piece(64 * 1024);
  for (;;) {
    clear_io_error();
    const std::size_t got = std::fread(piece.data(), 1, piece.size(), chunks);
    if (got == 0 && std::ferror(chunks)) {
      note_io_failure(*writer.failure, chunks_name);
      writer.failed = true;
      return false;
    }
    if (got == 0)
      break;
    if (!write_out(writer, piece.data(), got))
      return false;
  }
  return write_end(writer);
}

bool start_dictzip(dictzip_writer& writer, std::FILE* out, const std::string& name,
                   failure_note& failure, std::uint64_t size, unsigned threads) {
  if (!start_writer(writer, out, name, failure, size, threads))
    return false;
  writer.sizes.reserve(static_cast<std::size_t>(dictzip_chunks(size)));
  const std::uint64_t chunks = dictzip_chunks(size);
  // The header first with room for the sizes, filled in at the end.
  const std::vector<unsigned char> head =
      header(std::vector<std::uint16_t>(static_cast<std::size_t>(chunks), 0));
  return write_out(writer, head.data(), head.size());
}

bool put_dictzip(dictzip_writer& writer, std::string_view bytes) {
  if (writer.failed)
    return false;
  if (bytes.size() > writer.size - writer.given)
    return fail(writer, size_changed);
  writer.given += bytes.size();
  while (!bytes.empty()) {
    deflate_job& job = filling(writer);
    const std::size_t take = std::min(bytes.size(), dictzip_chunk_length - job.length);
    std::memcpy(job.input.data() + job.length, bytes.data(), take);
    job.length += take;
    bytes.remove_prefix(take);
    if (job.length == dictzip_chunk_length && !chunk_filled(writer))
      return false;
  }
  return true;
}

bool finish_dictzip(dictzip_writer& writer) {
  if (writer.failed)
    return false;
  if (writer.given != writer.size)
    return fail(writer, size_changed);
  if (!last_chunks(writer) || !write_end(writer))
    return false;
  const std::vector<unsigned char> head = header(writer.sizes);
  clear_io_error();
  if (std::fflush(writer.out) != 0 || !seek_file(writer.out, 0))
    return fail_io(writer);
  return write_out(writer, head.data(), head.size());
}

void end_dictzip(dictzip_writer& writer) {
  stop_deflate_pool(writer.pool);
  writer.threaded = false;
  writer.unsized = false;
  if (writer.ready)
    deflateEnd(&writer.stream);
  writer.ready = false;
}

dictzip_writer::~dictzip_writer() {
  end_dictzip(*this);
}
