// TBX files as their readers take them: well-formed and valid against ISO
// 30042's core structure DTD (xmllint), every term read back by
// translate-toolkit, and
// with it every target of a bilingual file; the definitions of a
// monolingual one, which translate-toolkit leaves aside, through XPath.
// (The bytes themselves: tbx_e2e_test.cc.)
#include <cstdio>
#include <sstream>

#include "dictionary_files.h"
#include "e2e_support.h"
#include "reader_support.h"
#include "term_tables.h"

#ifndef DAREVE_TBX_DTD
#error "DAREVE_TBX_DTD names the TBX core structure DTD"
#endif

namespace {

using fixture::container;
using fixture::gzip;

class TbxReadersTest : public ConversionTest {
 protected:
  // Converts `records` into `name`.tbx with `extra` options and checks
  // that it is well-formed XML.  Returns its path.
  std::string make_tbx(const std::string& name, const std::string& records,
                       const strings& extra = {}) {
    write_file(path(name + ".qdx"), container(gzip(records)));
    strings args = {"-q", "--format", "tbx", "-a", "Ann & Co", "-t", "Terms <" + name + ">", "-d",
                    "A test"};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(name + ".qdx");
    run_result result = run(args, "");
    EXPECT_LE(result.exit_status, 0) << result.err;
    const std::string file = path(name + ".tbx");
    int status = -1;
    const std::string report = capture("xmllint --noout " + shell_quoted(file) + " 2>&1", &status);
    EXPECT_EQ(0, status) << name << ": " << report;
    return file;
  }

  // The units translate-toolkit reads from `file`: source, a tab, target,
  // a line each (their line breaks and tabs as \n and \t).
  std::vector<std::pair<std::string, std::string>> units(const std::string& file) {
    const std::string script =
        "import sys\n"
        "from translate.storage import tbx\n"
        "store = tbx.tbxfile.parsefile(open(sys.argv[1], 'rb'))\n"
        "escape = lambda t: (t or '').replace('\\\\', '\\\\\\\\').replace('\\n', '\\\\n')"
        ".replace('\\t', '\\\\t')\n"
        "for unit in store.units:\n"
        "    sys.stdout.write(escape(unit.source) + '\\t' + escape(unit.target) + '\\n')\n";
    write_file(path("read.py"), script);
    int status = -1;
    const std::string out =
        capture("/usr/bin/python3 " + shell_quoted(path("read.py")) + " " + shell_quoted(file), &status);
    EXPECT_EQ(0, status) << out;
    std::vector<std::pair<std::string, std::string>> read;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
      const std::size_t tab = line.find('\t');
      read.emplace_back(line.substr(0, tab), tab == std::string::npos ? "" : line.substr(tab + 1));
    }
    return read;
  }
};

// `text` as units() escapes it.
std::string escaped(const std::string& text) {
  std::string out;
  for (char ch : text)
    out += ch == '\\' ? std::string("\\\\") : ch == '\n' ? std::string("\\n")
           : ch == '\t' ? std::string("\\t") : std::string(1, ch);
  return out;
}

TEST_F(TbxReadersTest, MonolingualAndBilingualFilesReadBack) {
  std::vector<term_tables::stored_term> terms = term_tables::mixed_terms();
  terms.push_back({"AT&T", "<b>bold</b> & co", "AT&T"});
  // TBX keeps a headword's spaces: only an empty one is left out.
  for (term_tables::stored_term& t : terms) {
    if (t.headword == "  padded  ")
      t.written = "  padded  ";
    if (t.headword == "   ")
      t.written = "   ";
  }
  const std::string records = term_tables::records_of(terms);
  const std::string mono = make_tbx("mono", records);
  const auto mono_units = units(mono);
  ASSERT_EQ(terms.size(), mono_units.size());
  for (std::size_t i = 0; i < terms.size(); ++i) {
    EXPECT_EQ(escaped(terms[i].written), mono_units[i].first) << i;
    // The definition, through XPath.
    int status = -1;
    const std::string definition = capture(
        "xmllint --xpath " +
            shell_quoted("string(//termEntry[@id='t" + std::to_string(i + 1) +
                   "']/langSet/descrip[@type='definition'])") +
            " " + shell_quoted(mono),
        &status);
    // xmllint ends what it prints with a line break of its own.
    EXPECT_EQ(terms[i].definition_written() + "\n", definition) << i;
  }
  const std::string bi = make_tbx("bi", records, {"--target-language", "French"});
  const auto bi_units = units(bi);
  ASSERT_EQ(terms.size(), bi_units.size());
  for (std::size_t i = 0; i < terms.size(); ++i) {
    EXPECT_EQ(escaped(terms[i].written), bi_units[i].first) << i;
    EXPECT_EQ(escaped(terms[i].definition_written()), bi_units[i].second) << i;
  }
}

// Every kind of term, monolingual and bilingual, valid against ISO 30042's
// core structure DTD, which is not the project's to ship: where it is not
// beside the checkout the test says it is skipped.
TEST_F(TbxReadersTest, ValidAgainstTheCoreStructureDtd) {
  if (!file_exists(DAREVE_TBX_DTD))
    GTEST_SKIP() << "no TBX core structure DTD at " << DAREVE_TBX_DTD;
  std::vector<term_tables::stored_term> terms = term_tables::mixed_terms();
  terms.push_back({"AT&T", "<b>bold</b> & co\xEF\xBF\xBF", "AT&T"});
  const std::string records = term_tables::records_of(terms);
  for (const strings& extra : {strings{}, strings{"--target-language", "French"},
                               strings{"-a", "", "-d", ""}}) {
    const std::string file = make_tbx("valid", records, extra);
    int status = -1;
    const std::string report =
        capture("xmllint --noout --dtdvalid " + shell_quoted(DAREVE_TBX_DTD) + " " +
                    shell_quoted(file) + " 2>&1",
                &status);
    EXPECT_EQ(0, status) << report;
  }
}

TEST_F(TbxReadersTest, AFreeDictDictionaryReadBackWhole) {
  const std::vector<dictd_entry> entries =
      read_dictd_database("/usr/share/dictd/freedict-eng-fra");
  ASSERT_GT(entries.size(), 1000u) << "Debian's dict-freedict-eng-fra";
  std::string records;
  for (const dictd_entry& entry : entries)
    records += fixture::term(entry.headword, entry.text.substr(entry.text.find('\n') + 1));
  const std::string file = make_tbx("eng-fra", records, {"--target-language", "French"});
  const auto read = units(file);
  ASSERT_EQ(entries.size(), read.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(escaped(entries[i].headword), read[i].first) << i;
    std::string definition = entries[i].text.substr(entries[i].text.find('\n') + 1);
    while (!definition.empty() && definition.back() == '\n')
      definition.pop_back();
    EXPECT_EQ(escaped(definition), read[i].second.substr(0, escaped(definition).size())) << i;
  }
}

}  // namespace
