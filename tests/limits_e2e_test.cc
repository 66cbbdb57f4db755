// The formats at their limits, reached with little data in a build that
// lowers them (DAREVE_SMALL_LIMITS): data past what dictzip's index holds
// stays uncompressed, StarDict's past its 32-bit offsets fails, the set
// put in place or the earlier one kept as a whole; a spreadsheet's rows
// go on in a second sheet.
#include <algorithm>
#include <filesystem>
#include <map>

#include "dictionary_files.h"
#include "e2e_support.h"
#include "formats/xlsx_writer.h"
#include "output/dictzip.h"
#include "formats/stardict_writer.h"
#include "term_tables.h"

namespace {

using fixture::container;
using fixture::gzip;
using term_tables::records_of;
using term_tables::stored_term;

class LimitsTest : public ConversionTest {
 protected:
  void SetUp() override {
    ConversionTest::SetUp();
    if (dictzip_most_chunks == 32762)
      GTEST_SKIP() << "the real limits take gigabytes: a build with DAREVE_SMALL_LIMITS tests them";
  }

  // `count` terms t0, t1, ... whose definitions are `size` copies of `ch`.
  static std::vector<stored_term> terms_of(int count, std::size_t size, char ch = 'x') {
    std::vector<stored_term> terms;
    for (int i = 0; i < count; ++i)
      terms.push_back({"t" + std::to_string(i), std::string(size, ch), "t" + std::to_string(i)});
    return terms;
  }

  // Lays out an earlier set of `names`, each holding "earlier NAME".
  void lay_out(const std::vector<std::string>& names) {
    for (const std::string& name : names)
      write_file(path(name), "earlier " + name);
  }
};

TEST_F(LimitsTest, PastDictzipsLimitTheDataStaysUncompressed) {
  const std::uint64_t limit = dictzip_most_chunks * dictzip_chunk_length;
  // Past dictzip's limit, within StarDict's; an HTML definition makes
  // the data what an HTML dictionary holds.
  std::vector<stored_term> terms = terms_of(3, 60000);
  terms.push_back({"html", "<b>bold</b>\nline", "html"});
  ASSERT_GT(3 * 60000u, limit);
  ASSERT_LT(3 * 60000u + 100, stardict_most_data);
  write_file(path("dict.qdx"), container(gzip(records_of(terms))));
  lay_out({"dict.ifo", "dict.idx", "dict.dict.dz", "dict.idx.oft"});
  run_result result =
      run({"-q", "--format", "stardict", "-a", "A", "-t", "T", "-d", "D", "dict.qdx"}, "");
  EXPECT_EQ("dareve: dict.qdx: definitions past dictzip's limit: dict.dict written uncompressed\n",
            result.err);
  EXPECT_EQ(0, result.exit_status);
  EXPECT_EQ(strings({"dict.dict", "dict.idx", "dict.ifo", "dict.qdx"}), list_dir(dir()));
  const std::string data = read_file(path("dict.dict"));
  const std::vector<idx_entry> entries = read_idx(read_file(path("dict.idx")));
  ASSERT_EQ(4u, entries.size());
  EXPECT_EQ("html", entries[0].headword);
  EXPECT_EQ("<b>bold</b><br>line", data.substr(entries[0].offset, entries[0].size));
  for (std::size_t i = 1; i < entries.size(); ++i)
    EXPECT_TRUE(std::string(60000, 'x') == data.substr(entries[i].offset, entries[i].size)) << i;
  EXPECT_EQ(std::string::npos, read_file(path("dict.ifo")).find("earlier"));
  EXPECT_EQ(strings{}, list_dir(tmp_dir()));

  // dictd alike: the .index and an uncompressed .dict.
  write_file(path("words.qdx"), container(gzip(records_of(terms_of(3, 60000)))));
  lay_out({"words.index", "words.dict.dz"});
  result = run({"-q", "--format", "dictd", "-a", "A", "-t", "T", "-d", "D", "words.qdx"}, "");
  EXPECT_EQ("dareve: words.qdx: definitions past dictzip's limit: words.dict written "
            "uncompressed\n",
            result.err);
  EXPECT_EQ(0, result.exit_status);
  EXPECT_FALSE(file_exists(path("words.dict.dz")));
  const std::vector<dictd_entry> database = read_dictd_database(path("words"));
  ASSERT_EQ(3u, database.size());
  // Each entry: its headword on a line, then its definition wrapped.
  for (const dictd_entry& entry : database) {
    EXPECT_EQ(0u, entry.text.rfind(entry.headword + "\nxxx", 0)) << entry.headword;
    EXPECT_EQ(60000, std::count(entry.text.begin(), entry.text.end(), 'x')) << entry.headword;
  }
  EXPECT_EQ(strings{}, list_dir(tmp_dir()));
}

TEST_F(LimitsTest, PastStardictsOffsetsTheGlossaryFailsAndTheEarlierSetStays) {
  // Past the limit as stored, and past it only once escaped for an HTML
  // dictionary.
  std::vector<stored_term> escaped = terms_of(5, 20000, '&');
  escaped.push_back({"html", "<b>bold</b>", "html"});
  ASSERT_LT(5 * 20000u + 11, stardict_most_data);
  ASSERT_GT(5 * 20000u * 5, stardict_most_data);
  const std::vector<std::vector<stored_term>> glossaries = {
      terms_of(static_cast<int>(stardict_most_data / 60000) + 1, 60000), escaped};
  for (const std::vector<stored_term>& terms : glossaries) {
    std::filesystem::remove_all(dir());
    std::filesystem::create_directory(dir());
    write_file(path("dict.qdx"), container(gzip(records_of(terms))));
    const std::vector<std::string> earlier = {"dict.ifo", "dict.idx", "dict.dict.dz"};
    lay_out(earlier);
    run_result result =
        run({"--format", "stardict", "-a", "A", "-t", "T", "-d", "D", "dict.qdx"}, "");
    EXPECT_EQ(1, result.exit_status) << terms.size();
    EXPECT_NE(std::string::npos, result.out.find("error writing StarDict.\n")) << result.out;
    EXPECT_EQ("dareve: dict.qdx: too large for a StarDict dictionary (definitions past 4 GiB)\n",
              result.err);
    for (const std::string& name : earlier)
      EXPECT_EQ("earlier " + name, read_file(path(name)));
    EXPECT_EQ(strings({"dict.dict.dz", "dict.idx", "dict.ifo", "dict.qdx"}), list_dir(dir()));
    EXPECT_EQ(strings{}, list_dir(tmp_dir()));
  }
}

TEST_F(LimitsTest, PastASheetsRowsTheTermsGoOnInTheNext) {
  // Twice a sheet's terms and two: three sheets, every term once, in order.
  const int count = static_cast<int>(2 * xlsx_most_terms + 2);
  write_file(path("dict.qdx"), container(gzip(records_of(terms_of(count, 3)))));
  run_result result =
      run({"-q", "--format", "xlsx", "-a", "A", "-t", "Words: all", "-d", "D", "dict.qdx"}, "");
  EXPECT_EQ("", result.err);
  EXPECT_EQ(0, result.exit_status);
  const std::map<std::string, std::string> files = read_zip(read_file(path("dict.xlsx")));
  const std::string& workbook = files.at("xl/workbook.xml");
  EXPECT_NE(std::string::npos, workbook.find("<sheet name=\"Words_ all\""));
  EXPECT_NE(std::string::npos, workbook.find("<sheet name=\"Words_ all 2\""));
  EXPECT_NE(std::string::npos, workbook.find("<sheet name=\"Words_ all 3\""));
  // Each sheet's texts in order: its header, then its terms.
  std::vector<std::string> headwords;
  for (int sheet = 1; sheet <= 3; ++sheet) {
    const std::string& xml = files.at("xl/worksheets/sheet" + std::to_string(sheet) + ".xml");
    std::vector<std::string> texts;
    for (std::size_t at = xml.find("<t>"); at != std::string::npos; at = xml.find("<t>", at + 1))
      texts.push_back(xml.substr(at + 3, xml.find("</t>", at) - at - 3));
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ("English", texts[0]);
    EXPECT_EQ("Definition", texts[1]);
    EXPECT_EQ(sheet < 3 ? 2 + 2 * xlsx_most_terms : 2u + 2u * 2u, texts.size()) << sheet;
    for (std::size_t i = 2; i < texts.size(); i += 2)
      headwords.push_back(texts[i]);
  }
  ASSERT_EQ(static_cast<std::size_t>(count), headwords.size());
  for (int i = 0; i < count; ++i)
    EXPECT_EQ("t" + std::to_string(i), headwords[static_cast<std::size_t>(i)]);
}

}  // namespace
