// make_fixture: builds a compiled glossary from a text file.
//
//   make_fixture SOURCE.txt OUTPUT.qdx
//
// Each line of SOURCE is one record:
//   headword<TAB>definition     a term record
//   @record TYPE<TAB>payload    a record of another type
// Lines that are empty or begin with '#' are skipped.  In every field
// \t, \n, \r, \\ and \xHH stand for the byte they name, so a fixture can
// hold tabs, line breaks and bytes above 0x7F while staying readable.
#include <cstdio>
#include <cstdlib>
#include <fstream>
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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make_fixture SOURCE.txt OUTPUT.qdx\n";
    return 2;
  }
  try {
    std::ifstream source(argv[1], std::ios::binary);
    if (!source)
      throw std::runtime_error(std::string("cannot read ") + argv[1]);
    std::string records, line;
    while (std::getline(source, line))
      records += line_record(line);
    std::ofstream output(argv[2], std::ios::binary | std::ios::trunc);
    std::string bytes = fixture::container(fixture::gzip(records));
    output.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!output.flush())
      throw std::runtime_error(std::string("cannot write ") + argv[2]);
  } catch (const std::exception& error) {
    std::cerr << "make_fixture: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
