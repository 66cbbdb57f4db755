// Reading back what the dictionary formats write, for the tests: StarDict's
// index, dictzip files, dictd databases and zip archives, taken apart byte
// by byte from their formats' own descriptions, not from the program's
// code.
#ifndef DAREVE_TESTS_DICTIONARY_FILES_H_
#define DAREVE_TESTS_DICTIONARY_FILES_H_

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// One entry of a StarDict .idx.
struct idx_entry {
  std::string headword;
  std::uint32_t offset;
  std::uint32_t size;
};

// The entries of the .idx `bytes`; an entry cut short is left out, and
// *whole (when given) tells whether every byte was taken.
std::vector<idx_entry> read_idx(const std::string& bytes, bool* whole = nullptr);

// A dictzip file taken apart.
struct dictzip_file {
  bool gzip = false;           // the gzip signature, deflate
  bool random_access = false;  // FEXTRA's first subfield is "RA", version 1
  std::uint32_t mtime = 0;
  bool has_name = false;       // FNAME
  std::uint32_t chunk_length = 0;
  std::vector<std::uint32_t> chunk_sizes;
  bool chunks_alone = false;   // each chunk inflates on its own, to
                               // chunk_length bytes but the last
  bool trailer_right = false;  // CRC32 and ISIZE match the data
  std::string data;            // the whole data, inflated
};

dictzip_file read_dictzip(const std::string& bytes);

// An entry of a dictd database: the headword its index shows (its fourth
// field, else its key) and its text.
struct dictd_entry {
  std::string headword;
  std::string text;
};

// The entries of the dictd database `base`.index and `base`.dict.dz (or
// `base`.dict), in the index's order, but the database's own
// (00database...).
std::vector<dictd_entry> read_dictd_database(const std::string& base);

// A number in dictd's base 64.
std::uint64_t dictd_base64(const std::string& digits);

// The files of the zip archive `bytes` (as an .xlsx is), by name, each
// inflated; empty when the archive cannot be read.
std::map<std::string, std::string> read_zip(const std::string& bytes);

// StarDict's order of headwords: ASCII letters folded and bytes unsigned,
// ties by the bytes (g_ascii_strcasecmp, then strcmp).
bool stardict_before(const std::string& a, const std::string& b);

#endif  // DAREVE_TESTS_DICTIONARY_FILES_H_
