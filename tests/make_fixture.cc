// make_fixture: builds a compiled glossary from a text file, or checks
// that one holds what the text file describes.
//
//   make_fixture SOURCE.txt OUTPUT.qdx
//   make_fixture --check SOURCE.txt GLOSSARY.qdx
//
// The check compares the container's header and the decompressed records,
// not the compressed bytes, which differ between zlib builds.
//
// Each line of SOURCE is one record:
//   headword<TAB>definition     a term record
//   @record TYPE<TAB>payload    a record of another type
// Lines that are empty or begin with '#' are skipped.  In every field
// \t, \n, \r, \\ and \xHH stand for the byte they name, so a fixture can
// hold tabs, line breaks and bytes above 0x7F while staying readable.
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <iostream>
#include <stdexcept>
#include <string>

#include "fixture_builder.h"

namespace {

std::string unescape(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    char code = text[++i];
    switch (code) {
      case 't': out += '\t'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case '\\': out += '\\'; break;
      case 'x':
        if (i + 2 >= text.size())
          throw std::invalid_argument("\\x needs two hex digits");
        out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
        i += 2;
        break;
      default: throw std::invalid_argument(std::string("unknown escape \\") + code);
    }
  }
  return out;
}

// Turns one source line into its record; empty for lines that hold none.
std::string line_record(const std::string& line) {
  if (line.empty() || line[0] == '#')
    return "";
  std::size_t tab = line.find('\t');
  if (tab == std::string::npos)
    throw std::invalid_argument("no tab in line: " + line);
  std::string head = line.substr(0, tab), body = unescape(line.substr(tab + 1));
  const std::string other = "@record ";
  if (head.rfind(other, 0) == 0)
    return fixture::record(static_cast<unsigned>(std::stoul(head.substr(other.size()))), body);
  return fixture::term(unescape(head), body);
}

// Reads all of `path`.
std::string read_all(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    throw std::runtime_error(std::string("cannot read ") + path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The records that the source text at `path` describes.
std::string records_of(const char* path) {
  std::ifstream source(path, std::ios::binary);
  if (!source)
    throw std::runtime_error(std::string("cannot read ") + path);
  std::string records, line;
  while (std::getline(source, line))
    records += line_record(line);
  return records;
}

// Decompresses the gzip member `member` with zlib directly.
std::string gunzip(const std::string& member) {
  z_stream stream{};
  if (inflateInit2(&stream, 15 + 16) != Z_OK)
    throw std::runtime_error("inflateInit2 failed");
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(member.data()));
  stream.avail_in = static_cast<uInt>(member.size());
  std::string out;
  int result;
  do {
    char chunk[65536];
    stream.next_out = reinterpret_cast<Bytef*>(chunk);
    stream.avail_out = sizeof chunk;
    result = inflate(&stream, Z_NO_FLUSH);
    out.append(chunk, sizeof chunk - stream.avail_out);
  } while (result == Z_OK);
  inflateEnd(&stream);
  if (result != Z_STREAM_END)
    throw std::runtime_error("the payload is no complete gzip member");
  return out;
}

// Returns 0 when `glossary` holds the container header and the records of
// `source_path`, 1 (with a message) otherwise.
int check(const char* source_path, const char* glossary_path) {
  std::string expected = fixture::container(fixture::gzip(records_of(source_path)));
  std::string actual = read_all(glossary_path);
  unsigned offset = static_cast<unsigned char>(expected[5]);
  if (actual.compare(0, offset, expected, 0, offset) != 0) {
    std::cerr << glossary_path << ": the container header differs\n";
    return 1;
  }
  if (gunzip(actual.substr(offset)) != records_of(source_path)) {
    std::cerr << glossary_path << " is out of date; rebuild it from " << source_path << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  bool checking = argc == 4 && std::string(argv[1]) == "--check";
  if (argc != 3 && !checking) {
    std::cerr << "usage: make_fixture SOURCE.txt OUTPUT.qdx\n"
                 "       make_fixture --check SOURCE.txt GLOSSARY.qdx\n";
    return 2;
  }
  try {
    if (checking)
      return check(argv[2], argv[3]);
    std::string bytes = fixture::container(fixture::gzip(records_of(argv[1])));
    std::ofstream output(argv[2], std::ios::binary | std::ios::trunc);
    output.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!output.flush())
      throw std::runtime_error(std::string("cannot write ") + argv[2]);
  } catch (const std::exception& error) {
    std::cerr << "make_fixture: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
