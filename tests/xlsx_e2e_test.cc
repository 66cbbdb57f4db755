// --format xlsx, end to end: every road a single file takes (-o, -c, -,
// --output-dir, batches), the same bytes on every run and system (the
// bundled sample against the workbook kept in tests/data), the refusals
// and the notes.  What the cells hold, read back by openpyxl and
// gnumeric: readers/xlsx_readers_test.cc.
#include <filesystem>

#include "e2e_support.h"
#include "formats/xlsx_writer.h"

namespace {

using fixture::container;
using fixture::gzip;
using fixture::term;

class XlsxTest : public ConversionTest {
 protected:
  // The options that answer for the bundled sample's workbook in
  // tests/data/sample.xlsx, made by the same options.
  const strings sample_options = {"-q",       "--format", "xlsx", "--encoding", "windows-1252",
                                  "-a",       "Me",       "-t",   "Sample glossary",
                                  "-d",       "The bundled sample"};
  strings with(const strings& more) const {
    strings all = sample_options;
    all.insert(all.end(), more.begin(), more.end());
    return all;
  }
};

TEST_F(XlsxTest, TheSameBytesByEveryRoad) {
  write_file(path("sample.qdx"), read_file(std::string(DAREVE_SAMPLE_DIR) + "/sample.qdx"));
  run_result result = run(with({"sample.qdx"}), "");
  EXPECT_EQ(0, result.exit_status) << result.err;
  // The kept workbook is one sheet; a build whose sheets hold a few rows
  // makes more, and each road must still make the same.
  const std::string expected =
      xlsx_most_terms == 1048575
          ? read_file(std::string(DAREVE_TEST_DATA_DIR) + "/sample.xlsx")
          : read_file(path("sample.xlsx"));
  ASSERT_FALSE(expected.empty());
  EXPECT_TRUE(expected == read_file(path("sample.xlsx")));
  EXPECT_EQ(0, run(with({"-o", "named.xlsx", "sample.qdx"}), "").exit_status);
  EXPECT_TRUE(expected == read_file(path("named.xlsx")));
  run_options binary;
  binary.binary_output = true;
  result = run(with({"-c", "sample.qdx"}), "", binary);
  EXPECT_EQ(0, result.exit_status) << result.err;
  EXPECT_TRUE(expected == result.out);
  result = run(with({"-"}), read_file(path("sample.qdx")), binary);
  EXPECT_EQ(0, result.exit_status) << result.err;
  EXPECT_TRUE(expected == result.out);
  write_file(path("copy.qdx"), read_file(path("sample.qdx")));
  EXPECT_EQ(0, run(with({"--output-dir", "out", "sample.qdx", "copy.qdx"}), "").exit_status);
  EXPECT_TRUE(expected == read_file(path("out/sample.xlsx")));
  EXPECT_TRUE(expected == read_file(path("out/copy.xlsx")));
  EXPECT_EQ(strings{}, temporary_payload_files());
  EXPECT_EQ(strings{}, list_dir(tmp_dir()));
}

TEST_F(XlsxTest, AsksInItsOwnNameAndTellsWhatItCut) {
  write_file(path("dict.qdx"), container(gzip(term("long", std::string(40000, 'x')) +
                                              term("short", "fits"))));
  run_result result = run({"--format", "xlsx", "dict.qdx"}, "Me\nT\nD\n");
  EXPECT_EQ("xlsx Author:xlsx Title:xlsx Description:zlib header@0x40\nxlsx filename:dict.xlsx\n"
            "writing XLSX2 terms written to file!\n",
            result.out);
  EXPECT_EQ("dareve: dict.qdx: texts cut to a spreadsheet cell's 32,767 characters: 1\n",
            result.err);
  EXPECT_EQ(0, result.exit_status);
  // Without a term, a workbook of its header row alone, as tab-separated
  // text writes an empty file.
  write_file(path("none.qdx"), container(gzip(fixture::record(2, "other"))));
  result = run({"-q", "--format", "xlsx", "-a", "", "-t", "", "-d", "", "none.qdx"}, "");
  EXPECT_EQ("dareve: warning: none.qdx: no term written\n", result.err);
  EXPECT_EQ(2, result.exit_status);
  EXPECT_TRUE(file_exists(path("none.xlsx")));
}

TEST_F(XlsxTest, ItsOwnFilesAreNoInputAndATerminalGetsNone) {
  write_file(path("x.xlsx"), "an earlier file");
  run_result input = run({"-q", "--format", "xlsx", "-a", "", "-t", "", "-d", "", "x.xlsx"}, "");
  expect_cause_line(input.err, "x.xlsx", "a name ending in .dat or .xlsx would be overwritten",
                    true);
  EXPECT_EQ("an earlier file", read_file(path("x.xlsx")));
  if (testing_windows_program())
    GTEST_SKIP() << "under wine a terminal is a console window made for the run";
  write_file(path("dict.qdx"), container(gzip(term("ant", "an insect"))));
  run_options terminal;
  terminal.console = true;
  run_result result =
      run({"--format", "xlsx", "-a", "", "-t", "", "-d", "", "-c", "dict.qdx"}, "", terminal);
  EXPECT_EQ("dareve: xlsx writes binary data, not to a terminal: redirect it or give -o NAME\n"
            "Try 'dareve --help' for more information.\n",
            result.err);
  EXPECT_EQ(1, result.exit_status);
}

}  // namespace
