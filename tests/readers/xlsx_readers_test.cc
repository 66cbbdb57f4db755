// Spreadsheets as their readers take them: openpyxl reads every cell back
// equal to the decoded texts (a text past a cell's limit cut at a
// character's end), as text, with the header row bold and frozen and the
// sheet named after the title; gnumeric's ssconvert turns the workbook
// into CSV without a word of warning.  (The bytes themselves:
// xlsx_e2e_test.cc, which runs under wine too.)
#include <sstream>

#include "e2e_support.h"
#include "formats/xlsx_writer.h"
#include "reader_support.h"

namespace {

using fixture::container;
using fixture::gzip;
using fixture::term;

class XlsxReadersTest : public ConversionTest {
 protected:
  // What openpyxl reads from `file`: the sheet's name, whether A1 is bold,
  // the frozen cell, the widths of columns A and B, then a line a row:
  // each cell's type and text, tab-parted, the text's escapes (Excel's
  // _xHHHH_) undone, its backslashes, line breaks and tabs written \\, \n
  // and \t.
  std::string read_back(const std::string& file) {
    const std::string script =
        "import sys\n"
        "import openpyxl\n"
        "from openpyxl.utils.escape import unescape\n"
        "book = openpyxl.load_workbook(sys.argv[1])\n"
        "show = lambda t: unescape(t or '').replace('\\\\', '\\\\\\\\').replace('\\n', '\\\\n')"
        ".replace('\\t', '\\\\t')\n"
        "for sheet in book.worksheets:\n"
        "    print(sheet.title, sheet['A1'].font.b, sheet.freeze_panes,\n"
        "          sheet.column_dimensions['A'].width, sheet.column_dimensions['B'].width)\n"
        "    for row in sheet.iter_rows():\n"
        "        print('\\t'.join(c.data_type + ':' + show(c.value) for c in row))\n"
        "print('title', book.properties.title, 'author', book.properties.creator,\n"
        "      'about', book.properties.description)\n";
    write_file(path("read.py"), script);
    int status = -1;
    const std::string out = capture("/usr/bin/python3 " + shell_quoted(path("read.py")) + " " +
                                        shell_quoted(file) + " 2>&1",
                                    &status);
    EXPECT_EQ(0, status) << out;
    return out;
  }
};

// `text` as read_back shows it.
std::string shown(const std::string& text) {
  std::string out;
  for (char ch : text)
    out += ch == '\\' ? std::string("\\\\") : ch == '\n' ? std::string("\\n")
           : ch == '\t' ? std::string("\\t") : std::string(1, ch);
  return out;
}

TEST_F(XlsxReadersTest, EveryCellReadsBackAsItsText) {
  const std::string long_text = std::string(40000, 'x');
  struct {
    std::string headword, definition;  // as stored, in UTF-8
    std::string read;                  // the definition as read back
  } const terms[] = {
      {"\xD0\xBA\xD0\xBE\xD1\x82", "a cat, in Russian", "a cat, in Russian"},
      {"\xE6\x9D\xB1\xE4\xBA\xAC", "\xE9\xA6\x96\xE9\x83\xBD", "\xE9\xA6\x96\xE9\x83\xBD"},
      {"smile", "\xF0\x9F\x98\x80 a face", "\xF0\x9F\x98\x80 a face"},
      {"=1+1", "a formula that stays text", "a formula that stays text"},
      {"0012", "a number that stays text", "a number that stays text"},
      {"\"quoted", "\"quote at the start", "\"quote at the start"},
      {"long", long_text, std::string(32767, 'x')},
      {"lines", "one\r\ntwo\tand a tab", "one\\ntwo\\tand a tab"},
      {"marks", "a & b < c > d", "a & b < c > d"},
      {"odd", "not a character: \xEF\xBF\xBF", "not a character: \xEF\xBF\xBD"},
      {"_x0041_", "literal _x0041_ and _x005F_", "literal _x0041_ and _x005F_"},
      {"empty", "", ""},
      {std::string(60, 'w'), "wider than the column's limit", "wider than the column's limit"},
  };
  std::string records;
  for (const auto& t : terms)
    records += term(t.headword, t.definition);
  write_file(path("dict.qdx"), container(gzip(records)));
  run_result result = run({"-q", "--format", "xlsx", "-a", "Ann & Co", "-t", "Terms: <1/2>?", "-d",
                           "About it", "dict.qdx"},
                          "");
  EXPECT_EQ("dareve: dict.qdx: texts cut to a spreadsheet cell's 32,767 characters: 1\n",
            result.err);
  std::istringstream lines(read_back(path("dict.xlsx")));
  std::string line;
  std::getline(lines, line);
  // Column A as wide as the widest headword up to 50 characters (where
  // a build's sheets hold a few rows, the sheet's widest).
  if (std::size(terms) <= xlsx_most_terms)
    EXPECT_EQ("Terms_ <1_2>_ True A2 50.7109375 80.7109375", line);
  else
    EXPECT_EQ(0u, line.find("Terms_ <1_2>_ True A2 ")) << line;
  std::getline(lines, line);
  EXPECT_EQ("s:English\ts:Definition", line);
  std::size_t row = 0;
  for (const auto& t : terms) {
    // A build whose sheets hold a few rows goes on in the next sheet.
    if (row > 0 && row % xlsx_most_terms == 0) {
      std::getline(lines, line);
      EXPECT_EQ(0u, line.find("Terms_ <1_2>_ " + std::to_string(row / xlsx_most_terms + 1) +
                              " True A2 "))
          << line;
      std::getline(lines, line);
      EXPECT_EQ("s:English\ts:Definition", line);
    }
    ++row;
    std::getline(lines, line);
    EXPECT_EQ("s:" + shown(t.headword) + "\t" + (t.read.empty() ? "n:" : "s:" + t.read), line)
        << t.headword;
  }
  std::getline(lines, line);
  EXPECT_EQ("title Terms: <1/2>? author Ann & Co about About it", line);

  // gnumeric reads it without a warning.
  int status = -1;
  const std::string report = capture("cd " + shell_quoted(dir()) +
                                         " && ssconvert dict.xlsx dict.csv 2>&1", &status);
  EXPECT_EQ(0, status) << report;
  EXPECT_EQ("", report);
  EXPECT_EQ(0u, read_file(path("dict.csv")).find("English,Definition\n"));
}

TEST_F(XlsxReadersTest, TheHeaderNamesTheLanguages) {
  write_file(path("dict.qdx"), container(gzip(term("chat", "cat"))));
  for (const auto& languages :
       {std::make_pair(strings{"--source-language", "French", "--target-language", "English"},
                       std::string("s:French\ts:English")),
        std::make_pair(strings{"--source-language", "French", "--target-language", "french"},
                       std::string("s:French\ts:Definition"))}) {
    strings args = {"-q", "--format", "xlsx", "-a", "", "-t", "", "-d", ""};
    args.insert(args.end(), languages.first.begin(), languages.first.end());
    args.push_back("dict.qdx");
    EXPECT_EQ(0, run(args, "").exit_status);
    std::istringstream lines(read_back(path("dict.xlsx")));
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(0u, line.find("Terms True A2"));
    std::getline(lines, line);
    EXPECT_EQ(languages.second, line);
  }
}

}  // namespace
