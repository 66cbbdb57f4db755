// make_large_glossary: writes a large compiled glossary for benchmarks.
//
//   make_large_glossary OUTPUT.qdx [TERMS [SEED]]
//       about TERMS term records (default 1000000) of generated words,
//       deterministic for a seed
//   make_large_glossary OUTPUT.qdx --text FILE... [--min-mb N] [--script CP]
//       a term per paragraph of real text: its first word is the
//       headword, the paragraph the definition; the paragraphs are
//       repeated until the records reach N megabytes (default 100).
//       With --script windows-1251 or cp932, the text's ASCII letters are
//       written as Cyrillic letters, or Japanese kana and kanji, of that
//       code page: text of real shape in another script
//
// Headwords run 1 to 60 bytes, mostly letters with some digits and
// punctuation; definitions run from a few bytes to several kilobytes with
// a long tail past 1019 bytes, and carry markup, bytes above 0x7F,
// asterisks and tabs.  A few percent of the records have other types.
// The payload is one gzip member at zlib's default level.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// A small deterministic generator (xorshift64*), the same on every system.
struct random_source {
  std::uint64_t state;
  std::uint64_t next() {
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return state * 2685821657736338717ull;
  }
  unsigned below(unsigned bound) { return static_cast<unsigned>(next() % bound); }
  bool chance(unsigned percent) { return below(1000) < percent * 10; }
};

// Streams records through deflate into the output file.
class gzip_writer {
 public:
  explicit gzip_writer(std::FILE* file) : file_(file) {
    if (deflateInit2(&stream_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8,
                     Z_DEFAULT_STRATEGY) != Z_OK)
      fail("deflateInit2");
  }
  void write(const std::string& bytes) {
    pending_ += bytes;
    raw_size_ += bytes.size();
    if (pending_.size() >= (1u << 20))
      flush(Z_NO_FLUSH);
  }
  void finish() {
    flush(Z_FINISH);
    deflateEnd(&stream_);
  }
  std::uint64_t raw_size() const { return raw_size_; }

 private:
  static void fail(const char* what) {
    std::fprintf(stderr, "make_large_glossary: %s failed\n", what);
    std::exit(1);
  }
  void flush(int mode) {
    stream_.next_in = reinterpret_cast<Bytef*>(&pending_[0]);
    stream_.avail_in = static_cast<uInt>(pending_.size());
    int result;
    do {
      unsigned char out[1 << 16];
      stream_.next_out = out;
      stream_.avail_out = sizeof out;
      result = deflate(&stream_, mode);
      if (result == Z_STREAM_ERROR)
        fail("deflate");
      std::size_t have = sizeof out - stream_.avail_out;
      if (std::fwrite(out, 1, have, file_) != have)
        fail("write");
    } while (stream_.avail_out == 0 || (mode == Z_FINISH && result != Z_STREAM_END));
    pending_.clear();
  }

  std::FILE* file_;
  z_stream stream_{};
  std::string pending_;
  std::uint64_t raw_size_ = 0;
};

std::string record(unsigned type, const std::string& payload) {
  std::uint32_t length = static_cast<std::uint32_t>(payload.size());
  std::string head;
  if (length <= 11) {
    head += static_cast<char>(((length + 4) << 4) | type);
  } else {
    int width = length <= 0xFF ? 1 : length <= 0xFFFF ? 2 : length <= 0xFFFFFF ? 3 : 4;
    head += static_cast<char>(((width - 1) << 4) | type);
    for (int i = width - 1; i >= 0; --i)
      head += static_cast<char>((length >> (8 * i)) & 0xFF);
  }
  return head + payload;
}

std::string term(const std::string& headword, const std::string& definition) {
  std::size_t length = definition.size() > 0xFFFF ? 0xFFFF : definition.size();
  std::string payload(1, static_cast<char>(headword.size()));
  payload += headword;
  payload += static_cast<char>(length >> 8);
  payload += static_cast<char>(length & 0xFF);
  payload.append(definition, 0, length);
  return record(1, payload);
}

// A vocabulary of made-up words built from syllables.
std::vector<std::string> make_vocabulary(random_source& random) {
  static const char* syllables[] = {"an", "ber", "co", "da", "el", "fi", "gor", "ha",  "in",
                                    "jo", "ka", "lu", "man", "ne", "or", "pa", "qui", "ro",
                                    "sa", "te", "ul", "ve", "wi", "xa", "yo", "ze", "st"};
  std::vector<std::string> words;
  for (int i = 0; i < 4000; ++i) {
    std::string word;
    for (unsigned n = 1 + random.below(4); n > 0; --n)
      word += syllables[random.below(sizeof syllables / sizeof *syllables)];
    words.push_back(word);
  }
  return words;
}

std::string make_headword(random_source& random, const std::vector<std::string>& words) {
  std::string headword;
  unsigned target = 1 + random.below(random.chance(80) ? 16 : 60);
  while (headword.size() < target) {
    if (!headword.empty())
      headword += random.chance(10) ? "-" : " ";
    headword += words[random.below(static_cast<unsigned>(words.size()))];
  }
  headword.resize(target);
  if (random.chance(3))
    headword[0] = static_cast<char>('0' + random.below(10));  // skipped: not a letter
  else if (random.chance(30))
    headword[0] = static_cast<char>(headword[0] - 'a' + 'A');
  if (random.chance(2))
    headword += "$" + std::to_string(random.below(9));
  if (headword.size() > 60)
    headword.resize(60);
  return headword;
}

unsigned definition_length(random_source& random) {
  unsigned roll = random.below(1000);
  if (roll < 760)
    return 5 + random.below(115);
  if (roll < 940)
    return 120 + random.below(380);
  if (roll < 990)
    return 500 + random.below(1300);
  return 1800 + random.below(4200);
}

std::string make_definition(random_source& random, const std::vector<std::string>& words) {
  unsigned target = definition_length(random);
  std::string text;
  while (text.size() < target) {
    unsigned roll = random.below(1000);
    if (roll < 8)
      text += "<b>";
    else if (roll < 12)
      text += "<a href=\"#" + words[random.below(4000)] + "\">";
    else if (roll < 14)
      text += "*";
    else if (roll < 15)
      text += "\t";
    else if (roll < 17)
      text += "\xE9";
    text += words[random.below(static_cast<unsigned>(words.size()))];
    text += random.chance(8) ? ", " : " ";
  }
  text.resize(target);
  return text;
}

std::string other_record(random_source& random) {
  unsigned type = 2 + random.below(14);
  std::size_t size = random.chance(2) ? 2000 + random.below(30000) : random.below(40);
  return record(type, std::string(size, static_cast<char>('a' + random.below(26))));
}

void write_generated(gzip_writer& out, long terms, std::uint64_t seed) {
  random_source random{seed * 0x9E3779B97F4A7C15ull + 1};
  std::vector<std::string> words = make_vocabulary(random);
  for (long i = 0; i < terms; ++i) {
    if (random.chance(3))
      out.write(other_record(random));
    out.write(term(make_headword(random, words), make_definition(random, words)));
  }
}

// Reads the paragraphs of `files`: runs of non-empty lines, joined by
// spaces, each the definition of one entry, as in a printed dictionary.
std::vector<std::string> read_paragraphs(const std::vector<std::string>& files) {
  std::vector<std::string> paragraphs;
  for (const std::string& file : files) {
    std::ifstream in(file, std::ios::binary);
    std::string line, paragraph;
    while (std::getline(in, line)) {
      std::size_t start = line.find_first_not_of(" \t");
      if (start == std::string::npos) {
        if (!paragraph.empty())
          paragraphs.push_back(paragraph);
        paragraph.clear();
        continue;
      }
      paragraph += (paragraph.empty() ? "" : " ") + line.substr(start);
    }
    if (!paragraph.empty())
      paragraphs.push_back(paragraph);
  }
  return paragraphs;
}

// `text` with its ASCII letters written in the code page `script`:
// windows-1251's Cyrillic letters, or cp932's hiragana (lower case) and
// kanji (upper case), two bytes each.
std::string in_script(const std::string& text, const std::string& script) {
  std::string out;
  out.reserve(text.size() * 2);
  for (char ch : text) {
    bool lower = ch >= 'a' && ch <= 'z', upper = ch >= 'A' && ch <= 'Z';
    if (!lower && !upper) {
      out += ch;
    } else if (script == "windows-1251") {
      out += static_cast<char>((lower ? 0xE0 : 0xC0) + (ch - (lower ? 'a' : 'A')));
    } else {
      out += static_cast<char>(lower ? 0x82 : 0x88);
      out += static_cast<char>((lower ? 0x9F : 0xA0) + (ch - (lower ? 'a' : 'A')));
    }
  }
  return out;
}

void write_text(gzip_writer& out, const std::vector<std::string>& files, double min_mb,
                const std::string& script) {
  std::vector<std::string> paragraphs = read_paragraphs(files);
  if (!script.empty()) {
    for (std::string& paragraph : paragraphs)
      paragraph = in_script(paragraph, script);
  }
  if (paragraphs.empty()) {
    std::fprintf(stderr, "make_large_glossary: no text read\n");
    std::exit(1);
  }
  while (static_cast<double>(out.raw_size()) < min_mb * 1e6) {
    for (const std::string& paragraph : paragraphs) {
      std::size_t end = paragraph.find_first_of(" \t");
      std::string headword = paragraph.substr(0, end == std::string::npos ? paragraph.size() : end);
      if (headword.size() > 60)
        headword.resize(60);
      out.write(term(headword, paragraph));
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: make_large_glossary OUTPUT.qdx [TERMS [SEED]]\n"
                 "       make_large_glossary OUTPUT.qdx --text FILE... [--min-mb N]\n");
    return 2;
  }
  std::FILE* file = std::fopen(argv[1], "wb");
  if (file == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  const unsigned char head[64] = {'Q', 'D', 'X', 1, 0, 64};
  std::fwrite(head, 1, sizeof head, file);
  gzip_writer out(file);
  if (argc > 2 && std::strcmp(argv[2], "--text") == 0) {
    std::vector<std::string> files;
    double min_mb = 100;
    std::string script;
    for (int i = 3; i < argc; ++i) {
      if (std::strcmp(argv[i], "--min-mb") == 0 && i + 1 < argc)
        min_mb = std::atof(argv[++i]);
      else if (std::strcmp(argv[i], "--script") == 0 && i + 1 < argc)
        script = argv[++i];
      else
        files.push_back(argv[i]);
    }
    write_text(out, files, min_mb, script);
  } else {
    long terms = argc > 2 ? std::atol(argv[2]) : 1000000;
    std::uint64_t seed = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1;
    write_generated(out, terms, seed);
  }
  out.finish();
  if (std::fclose(file) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  std::printf("%s: %.1f MB of records\n", argv[1], static_cast<double>(out.raw_size()) / 1e6);
  return 0;
}
