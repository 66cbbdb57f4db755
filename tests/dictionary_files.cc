/*
 * Reads finished dictionary files back into plain structures, so that tests can compare their
 * contents with what was to be written. It covers StarDict indexes, dictzip files, dictd databases
 * and zip archives, working mostly on bytes already in memory; only the dictd database is opened
 * by name. The small integer decoders and the raw inflater at the top serve the readers below
 * them. Damaged input is not reported alike: the dictzip reader sets flags, the list readers
 * return the entries they could take, and the zip reader returns an empty map.
 */
#include "dictionary_files.h"

#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace {

// Least significant byte first: 34 12 with width 2 gives 0x1234. `width` is at most 4, and the
// caller makes sure the bytes exist. The cast to unsigned char keeps a byte of 0x80 or more from
// being sign-extended over the higher bits.
std::uint32_t little(const std::string& bytes, std::size_t at, int width) {
  std::uint32_t value = 0;
  for (int i = width - 1; i >= 0; --i)
    value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  return value;
}

// Most significant byte first, as StarDict indexes store numbers: 00 00 01 02 gives 258.
std::uint32_t big(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i)
    value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  return value;
}

// Inflates the raw deflate data `in`; *ended tells whether the stream
// ended.  Returns what it gave.
std::string inflate_raw(const std::string& in, bool* ended) {
  // Zeroed, so that zlib finds null allocator pointers and uses its own.
  z_stream stream{};
  std::string out;
  *ended = false;
  // Negative window bits mean raw deflate, with no zlib header or checksum expected; gzip and zip
  // both hold their data so.
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
    return out;
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  stream.avail_in = static_cast<uInt>(in.size());
  char buffer[65536];
  int status;
  // Goes on while input is left or the output buffer came back full, since a full buffer may mean
  // more is pending. A dictzip chunk runs out of input with Z_OK, so it leaves the loop with
  // *ended false.
  do {
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof buffer;
    status = inflate(&stream, Z_SYNC_FLUSH);
    out.append(buffer, sizeof buffer - stream.avail_out);
  } while (status == Z_OK && (stream.avail_in > 0 || stream.avail_out == 0));
  *ended = status == Z_STREAM_END;
  inflateEnd(&stream);
  return out;
}

char lower(char ch) {
  return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
}

}  // namespace

// An entry is a headword, a zero byte and two 4-byte numbers, so 9 bytes follow the text: with
// "cat" at 0 the zero is at 3 and the next entry at 12. An incomplete last entry is dropped and
// makes *whole false; `whole` may be null.
std::vector<idx_entry> read_idx(const std::string& bytes, bool* whole) {
  std::vector<idx_entry> entries;
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t zero = bytes.find('\0', at);
    if (zero == std::string::npos || zero + 9 > bytes.size())
      break;
    entries.push_back({bytes.substr(at, zero - at), big(bytes, zero + 1), big(bytes, zero + 5)});
    at = zero + 9;
  }
  if (whole != nullptr)
    *whole = at == bytes.size();
  return entries;
}

dictzip_file read_dictzip(const std::string& bytes) {
  dictzip_file file;
  // 18 bytes are the fixed gzip header of 10 and the trailer of 8; method 8 is deflate.
  if (bytes.size() < 18 || static_cast<unsigned char>(bytes[0]) != 0x1F ||
      static_cast<unsigned char>(bytes[1]) != 0x8B || bytes[2] != 8)
    return file;
  file.gzip = true;
  const unsigned flags = static_cast<unsigned char>(bytes[3]);
  file.mtime = little(bytes, 4, 4);
  std::size_t at = 10;
  // The optional parts follow the fixed header in the order extra field, name, comment, header
  // checksum, whatever their flag bits, so `at` must move past them in that order.
  if (flags & 4) {
    const std::uint32_t xlen = little(bytes, at, 2);
    const std::size_t extra = at + 2;
    // The table is recognised only as the first subfield. After "RA" come its 2-byte length, the
    // version (1), the chunk length, the number of chunks, and a 2-byte compressed size for each.
    if (bytes[extra] == 'R' && bytes[extra + 1] == 'A' && little(bytes, extra + 4, 2) == 1) {
      file.random_access = true;
      file.chunk_length = little(bytes, extra + 6, 2);
      const std::uint32_t count = little(bytes, extra + 8, 2);
      for (std::uint32_t i = 0; i < count; ++i)
        file.chunk_sizes.push_back(little(bytes, extra + 10 + 2 * i, 2));
    }
    at = extra + xlen;
  }
  if (flags & 8) {
    file.has_name = true;
    at = bytes.find('\0', at) + 1;
  }
  if (flags & 16)
    at = bytes.find('\0', at) + 1;
  if (flags & 2)
    at += 2;
  if (bytes.size() < at + 8)
    return file;
  const std::string compressed = bytes.substr(at, bytes.size() - at - 8);
  bool ended = false;
  file.data = inflate_raw(compressed, &ended);
  // The trailer holds the CRC-32 of the uncompressed data and then its size modulo 2^32, hence the
  // cast in the comparison.
  const uLong crc =
      crc32(0, reinterpret_cast<const Bytef*>(file.data.data()), static_cast<uInt>(file.data.size()));
  file.trailer_right = ended && little(bytes, bytes.size() - 8, 4) == crc &&
                       little(bytes, bytes.size() - 4, 4) ==
                           static_cast<std::uint32_t>(file.data.size());
  if (file.random_access) {
    // Each chunk from its own start, with a fresh inflater: what a reader
    // seeking into the file does.  A chunk never ends the stream (the
    // readers take that for an error); the stream's end follows the last.
    file.chunks_alone = true;
    std::size_t chunk_at = 0;
    std::string joined;
    for (std::size_t i = 0; i < file.chunk_sizes.size(); ++i) {
      bool chunk_ended;
      std::string part = inflate_raw(compressed.substr(chunk_at, file.chunk_sizes[i]), &chunk_ended);
      const bool last = i + 1 == file.chunk_sizes.size();
      // Every chunk but the last must give exactly chunk_length bytes, because a reader finds the
      // chunk for an offset by dividing by that length.
      if (chunk_ended || (!last && part.size() != file.chunk_length))
        file.chunks_alone = false;
      joined += part;
      chunk_at += file.chunk_sizes[i];
    }
    // substr shortens a chunk that runs past the data, so the sum of the sizes is checked here as
    // well.
    file.chunks_alone = file.chunks_alone && chunk_at <= compressed.size() && joined == file.data;
  }
  return file;
}

// Compares with ASCII case folded first, then by length, and by plain bytes only on a tie: "Cat"
// comes before "catalog", and "Apple" before "apple". Equal strings give false, as a strict order
// needs.
bool stardict_before(const std::string& a, const std::string& b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    const auto x = static_cast<unsigned char>(lower(a[i]));
    const auto y = static_cast<unsigned char>(lower(b[i]));
    if (x != y)
      return x < y;
  }
  if (a.size() != b.size())
    return a.size() < b.size();
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char x, char y) {
                                        return static_cast<unsigned char>(x) <
                                               static_cast<unsigned char>(y);
                                      });
}

// The most significant digit comes first, without padding: "BA" is 1 * 64 + 0 = 64. Digits must
// come from the alphabet below.
std::uint64_t dictd_base64(const std::string& digits) {
  static const std::string alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::uint64_t value = 0;
  for (char ch : digits)
    value = value * 64 + alphabet.find(ch);
  return value;
}

// `base` is the path without a suffix. A database that cannot be opened gives an empty list, and
// so does a missing index.
std::vector<dictd_entry> read_dictd_database(const std::string& base) {
  std::vector<dictd_entry> entries;
  std::string data;
  // zlib's reader takes the uncompressed .dict as it is.
  gzFile packed = gzopen((base + ".dict.dz").c_str(), "rb");
  if (packed == nullptr)
    packed = gzopen((base + ".dict").c_str(), "rb");
  if (packed == nullptr)
    return entries;
  char buffer[65536];
  int count;
  // gzread returns 0 at the end and -1 on an error; both end the loop.
  while ((count = gzread(packed, buffer, sizeof buffer)) > 0)
    data.append(buffer, static_cast<std::size_t>(count));
  gzclose(packed);
  std::ifstream index(base + ".index", std::ios::binary);
  for (std::string line; std::getline(index, line);) {
    std::vector<std::string> fields;
    std::istringstream parts(line);
    for (std::string field; std::getline(parts, field, '\t');)
      fields.push_back(field);
    // rfind from position 0 tests for a prefix: the database's entries about itself are not terms.
    if (fields.size() < 3 || fields[0].rfind("00database", 0) == 0)
      continue;
    const std::uint64_t offset = dictd_base64(fields[1]), length = dictd_base64(fields[2]);
    if (offset + length > data.size())
      continue;
    // The fourth field, where there is one, is the headword as written; otherwise the key is the
    // headword.
    entries.push_back({fields.size() > 3 ? fields[3] : fields[0],
                       data.substr(static_cast<std::size_t>(offset),
                                   static_cast<std::size_t>(length))});
  }
  return entries;
}

// Maps each name to its unpacked contents. It is all or nothing: one bad header or entry empties
// the result, so a caller never sees part of an archive.
std::map<std::string, std::string> read_zip(const std::string& bytes) {
  std::map<std::string, std::string> files;
  // The end of the central directory: its signature, within the last
  // 64 KiB and 22 bytes.
  const std::size_t end = bytes.rfind(std::string("PK\x05\x06", 4));
  if (end == std::string::npos || end + 22 > bytes.size())
    return files;
  const std::size_t count = little(bytes, end + 10, 2);
  std::size_t at = little(bytes, end + 16, 4);
  for (std::size_t i = 0; i < count; ++i) {
    if (at + 46 > bytes.size() || bytes.compare(at, 4, "PK\x01\x02", 4) != 0)
      return {};
    const std::size_t method = little(bytes, at + 10, 2);
    const std::size_t packed = little(bytes, at + 20, 4), size = little(bytes, at + 24, 4);
    const std::size_t name_length = little(bytes, at + 28, 2);
    const std::size_t extra_length = little(bytes, at + 30, 2);
    const std::size_t comment_length = little(bytes, at + 32, 2);
    const std::size_t local = little(bytes, at + 42, 4);
    const std::string name = bytes.substr(at + 46, name_length);
    // Moves on to the next central record; the fields of this one have to be read before it.
    at += 46 + name_length + extra_length + comment_length;
    if (local + 30 > bytes.size() || bytes.compare(local, 4, "PK\x03\x04", 4) != 0)
      return {};
    // The local header's own name and extra lengths are used, since its extra field may differ in
    // length from the central one.
    const std::size_t data = local + 30 + little(bytes, local + 26, 2) + little(bytes, local + 28, 2);
    if (data + packed > bytes.size())
      return {};
    if (method == 0) {
      files[name] = bytes.substr(data, packed);
      continue;
    }
    std::string out(size, '\0');
    z_stream z{};
    inflateInit2(&z, -MAX_WBITS);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data() + data));
    z.avail_in = static_cast<uInt>(packed);
    z.next_out = reinterpret_cast<Bytef*>(&out[0]);
    z.avail_out = static_cast<uInt>(size);
    const int status = inflate(&z, Z_FINISH);
    inflateEnd(&z);
    // The output buffer has exactly the declared size, so a single Z_FINISH call must both reach
    // the stream's end and fill it.
    if (status != Z_STREAM_END || z.avail_out != 0)
      return {};
    files[name] = out;
  }
  return files;
}
