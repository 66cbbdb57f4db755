// --encoding auto, the default of every format but the glossary source,
// end to end: glossaries of real text (Debian's translations, stored in
// each code page by Python's codecs: tests/language_texts.py) are told
// and decoded exactly, a ten-term one too or with the fallback said;
// UTF-8 with stray windows-1252 bytes; a code page told from terms past a
// long run of ASCII; ASCII and UTF-8 said nothing of.
#include <cstdio>

#include "e2e_support.h"

namespace {

using fixture::container;
using fixture::gzip;
using fixture::term;

// A term as stored and as UTF-8.
struct language_term {
  std::string headword, definition;
  std::string utf8_headword, utf8_definition;
};

std::string from_hex(const std::string& hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return bytes;
}

// The terms tests/language_texts.py gives for `language` in `code_page`
// (a Python codec's name), with `limit` ("--bytes N" or "--terms N").
std::vector<language_term> language_terms(const std::string& language, const std::string& code_page,
                                          const std::string& limit) {
  const std::string command = "/usr/bin/python3 " DAREVE_TESTS_DIR "/language_texts.py " +
                              language + " " + code_page + " " + limit;
  std::vector<language_term> terms;
  std::FILE* pipe = popen(command.c_str(), "r");
  EXPECT_NE(nullptr, pipe) << command;
  if (pipe == nullptr)
    return terms;
  std::string out;
  char buffer[65536];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    out.append(buffer, got);
  EXPECT_EQ(0, pclose(pipe)) << command;
  for (std::size_t start = 0, end; (end = out.find('\n', start)) != std::string::npos;
       start = end + 1) {
    std::vector<std::string> fields;
    std::string line = out.substr(start, end - start);
    for (std::size_t at = 0, tab;; at = tab + 1) {
      tab = line.find('\t', at);
      fields.push_back(from_hex(line.substr(at, tab == std::string::npos ? tab : tab - at)));
      if (tab == std::string::npos)
        break;
    }
    if (fields.size() == 4)
      terms.push_back({fields[0], fields[1], fields[2], fields[3]});
  }
  EXPECT_FALSE(terms.empty()) << command;
  return terms;
}

// `text` escaped as a tab-separated file holds it.
std::string escaped(const std::string& text) {
  std::string out;
  for (char ch : text)
    out += ch == '\\' ? std::string("\\\\") : ch == '\t' ? std::string("\\t")
           : ch == '\n' ? std::string("\\n") : std::string(1, ch);
  return out;
}

// The tab-separated file of `terms`.
std::string tsv_of(const std::vector<language_term>& terms) {
  std::string out;
  for (const language_term& t : terms)
    out += escaped(t.utf8_headword) + "\t" + escaped(t.utf8_definition) + "\n";
  return out;
}

std::string records_of(const std::vector<language_term>& terms) {
  std::string records;
  for (const language_term& t : terms)
    records += term(t.headword, t.definition);
  return records;
}

class DetectionTest : public ConversionTest {
 protected:
  // Converts `records` into dict.tsv with the encoding told.
  run_result convert_to_tsv(const std::string& records) {
    write_file(path("dict.qdx"), container(gzip(records)));
    return run({"-q", "--format", "tsv", "-o", "dict.tsv", "dict.qdx"}, "");
  }
};

// Each code page, the language written in it, and the name the note says.
struct code_page {
  const char* language;
  const char* codec;
  const char* name;
};

const code_page code_pages[] = {
    {"cs", "cp1250", "windows-1250"}, {"pl", "cp1250", "windows-1250"},
    {"ru", "cp1251", "windows-1251"}, {"bg", "cp1251", "windows-1251"},
    {"fr", "cp1252", "windows-1252"}, {"de", "cp1252", "windows-1252"},
    {"el", "cp1253", "windows-1253"}, {"tr", "cp1254", "windows-1254"},
    {"he", "cp1255", "windows-1255"}, {"ar", "cp1256", "windows-1256"},
    {"lt", "cp1257", "windows-1257"}, {"vi", "cp1258", "windows-1258"},
    {"ja", "cp932", "cp932"},         {"zh_CN", "cp936", "cp936"},
    {"ko", "cp949", "cp949"},         {"zh_TW", "cp950", "cp950"},
    {"th", "cp874", "windows-874"},   {"ru", "koi8_r", "koi8-r"},
    {"ru", "cp866", "ibm866"},        {"cs", "iso8859_2", "iso-8859-2"},
};

TEST_F(DetectionTest, EveryCodePageIsToldAndDecodedExactly) {
  for (const code_page& page : code_pages) {
    const std::vector<language_term> terms = language_terms(page.language, page.codec, "--bytes 4000");
    const run_result result = convert_to_tsv(records_of(terms));
    const std::string what = std::string(page.language) + " in " + page.codec;
    EXPECT_EQ("dareve: dict.qdx: text read as " + std::string(page.name) +
                  " (detected; --encoding names another)\n",
              result.err)
        << what;
    EXPECT_EQ(0, result.exit_status) << what;
    EXPECT_TRUE(tsv_of(terms) == read_file(path("dict.tsv"))) << what;
  }
}

TEST_F(DetectionTest, TenTermsAreDecodedExactlyOrTheFallbackSaid) {
  for (const code_page& page : code_pages) {
    const std::vector<language_term> terms = language_terms(page.language, page.codec, "--terms 10");
    const run_result result = convert_to_tsv(records_of(terms));
    const std::string what = std::string(page.language) + " in " + page.codec;
    if (result.err.find("encoding not recognised") != std::string::npos) {
      EXPECT_EQ("dareve: dict.qdx: encoding not recognised; text read as windows-1252; --encoding "
                "names another\n",
                result.err.substr(result.err.rfind("dareve: dict.qdx: encoding")))
          << what;
      continue;
    }
    EXPECT_EQ(0, result.exit_status) << what << ": " << result.err;
    EXPECT_TRUE(tsv_of(terms) == read_file(path("dict.tsv"))) << what << ": " << result.err;
  }
}

TEST_F(DetectionTest, UnsureOfShortTextItSaysTheFallback) {
  // Ten terms of Thai the detector calls UTF-8, which their count refused:
  // no answer, and the fallback said.
  const std::vector<language_term> thai = language_terms("th", "cp874", "--terms 10 --seed 16");
  const run_result result = convert_to_tsv(records_of(thai));
  EXPECT_EQ("dareve: dict.qdx: encoding not recognised; text read as windows-1252; --encoding "
            "names another\n",
            result.err);
  EXPECT_EQ(0, result.exit_status);
}

TEST_F(DetectionTest, StrayBytesInUtf8AreReadAsWindows1252) {
  // 110 KB of French in UTF-8: six apostrophes pasted as windows-1252's
  // 0x92 in its first terms, inside the sample, three in its last ones,
  // past it.
  std::vector<language_term> terms = language_terms("fr", "utf_8", "--bytes 110000");
  ASSERT_GT(terms.size(), 100u);
  std::vector<std::string> with_strays;
  int pasted = 0;
  for (std::size_t i = 0; i < terms.size() && pasted < 9; ++i) {
    const bool early = pasted < 6, late = i + 20 >= terms.size();
    language_term& t = terms[i];
    const std::size_t quote = t.definition.find('\'');
    if ((!early && !late) || quote == std::string::npos)
      continue;
    t.definition.replace(quote, 1, "\x92");
    t.utf8_definition.replace(t.utf8_definition.find('\''), 1, "\xE2\x80\x99");
    with_strays.push_back(t.utf8_headword);
    ++pasted;
  }
  ASSERT_EQ(9, pasted);
  run_result result = convert_to_tsv(records_of(terms));
  EXPECT_EQ("dareve: dict.qdx: 9 bytes not valid UTF-8 read as windows-1252, in '" + with_strays[0] +
                "', '" + with_strays[1] + "' and '" + with_strays[2] + "'\n",
            result.err);
  EXPECT_EQ(0, result.exit_status);
  EXPECT_TRUE(tsv_of(terms) == read_file(path("dict.tsv")));

  // Past the sample, strays that break the count it was told UTF-8 by:
  // a warning, and --encoding the way out.
  const std::vector<language_term> legacy = language_terms("fr", "cp1252", "--bytes 200000");
  std::string records = records_of(language_terms("fr", "utf_8", "--bytes 100000"));
  long long past = 0;
  for (std::size_t i = 0; i < 3000 && i < legacy.size(); ++i) {
    records += term(legacy[i].headword, legacy[i].definition);
    for (char ch : legacy[i].headword + legacy[i].definition)
      past += static_cast<unsigned char>(ch) >= 0x80;
  }
  result = convert_to_tsv(records);
  EXPECT_EQ(2, result.exit_status);
  EXPECT_NE(std::string::npos,
            result.err.find("dareve: warning: dict.qdx: " + std::to_string(past) +
                            " bytes not valid UTF-8 past the sample; --encoding names the "
                            "glossary's encoding\n"))
      << result.err;
  EXPECT_EQ(std::string::npos, result.err.find("read as windows-1252, in")) << result.err;
}

TEST_F(DetectionTest, ACodePageIsToldFromTermsPastAsciiAndAsciiOrUtf8SaysNothing) {
  // 100 KB of ASCII, then Russian in windows-1251.
  std::string ascii_records;
  std::string ascii_tsv;
  for (int i = 0; ascii_records.size() < 100 * 1024; ++i) {
    const std::string headword = "term " + std::to_string(i);
    const std::string definition = "a plain definition of the term numbered " + std::to_string(i);
    ascii_records += term(headword, definition);
    ascii_tsv += headword + "\t" + definition + "\n";
  }
  const std::vector<language_term> russian = language_terms("ru", "cp1251", "--bytes 3000");
  run_result result = convert_to_tsv(ascii_records + records_of(russian));
  EXPECT_EQ("dareve: dict.qdx: text read as windows-1251 (detected; --encoding names another)\n",
            result.err);
  EXPECT_TRUE(ascii_tsv + tsv_of(russian) == read_file(path("dict.tsv")));
  // ASCII alone, and UTF-8: nothing said.
  result = convert_to_tsv(ascii_records);
  EXPECT_EQ("", result.err);
  EXPECT_EQ(0, result.exit_status);
  const std::vector<language_term> utf8 = language_terms("ja", "utf_8", "--bytes 3000");
  result = convert_to_tsv(ascii_records + records_of(utf8));
  EXPECT_EQ("", result.err);
  EXPECT_TRUE(ascii_tsv + tsv_of(utf8) == read_file(path("dict.tsv")));
}

TEST_F(DetectionTest, WrittenByAGuessFromTheFirstTextsWrittenAgainByTheDecision) {
  // Hundreds of ASCII terms, then the first text past ASCII in UTF-8, the
  // hundreds after it Russian in windows-1251: the guess from the first is
  // wrong, and what was written by it is given up.  All is as the
  // encoding named writes it: the file, the dots, the count; and on one
  // thread or two.
  const std::vector<language_term> russian = language_terms("ru", "cp1251", "--terms 450");
  ASSERT_EQ(450u, russian.size());
  std::string records;
  for (int i = 0; i < 251; ++i)
    records += term("plain " + std::to_string(i), "ascii");
  records += term("caf\xC3\xA9", "a drink") + records_of(russian);
  write_file(path("dict.qdx"), container(gzip(records)));
  const run_result named =
      run({"--format", "tsv", "--encoding", "windows-1251", "-o", "dict.tsv", "dict.qdx"}, "");
  ASSERT_EQ(0, named.exit_status) << named.err;
  ASSERT_NE(std::string::npos, named.out.find(".......702 terms written")) << named.out;
  const std::string named_tsv = read_file(path("dict.tsv"));
  for (const char* threads : {"1", "2"}) {
    const run_result detected =
        run({"--format", "tsv", "-T", threads, "-o", "dict.tsv", "dict.qdx"}, "");
    EXPECT_EQ("dareve: dict.qdx: text read as windows-1251 (detected; --encoding names another)\n",
              detected.err) << threads;
    EXPECT_EQ(named.out, detected.out) << threads;
    EXPECT_TRUE(named_tsv == read_file(path("dict.tsv"))) << threads;
  }
}

TEST_F(DetectionTest, NamedEncodingsAndTheGlossarySource) {
  const std::vector<language_term> russian = language_terms("ru", "cp1251", "--bytes 3000");
  write_file(path("dict.qdx"), container(gzip(records_of(russian))));
  // utf-8 named keeps its strict reading.
  run_result result = run({"-q", "--format", "tsv", "--encoding", "utf-8", "-o", "strict.tsv",
                           "dict.qdx"}, "");
  EXPECT_EQ(2, result.exit_status);
  EXPECT_EQ(0u, result.err.find("dareve: warning: dict.qdx: text not valid in utf-8: ")) << result.err;
  // The glossary source keeps its plain rules, which leave out every term
  // of Cyrillic headwords; their one note leads to a readable result.
  result = run({"-q", "-a", "", "-t", "", "-d", "", "dict.qdx"}, "");
  EXPECT_EQ(2, result.exit_status);
  EXPECT_EQ("dareve: warning: dict.qdx: no term written\n"
            "dareve: dict.qdx: terms left out: " + std::to_string(russian.size()) + " of " +
                std::to_string(russian.size()) + "; texts cut: 0; --encoding auto writes them "
                "as UTF-8 (--full-text keeps the bytes as stored, for the old compiler)\n",
            result.err);
  // Following it, --encoding auto decodes.
  result = run({"-q", "-a", "", "-t", "", "-d", "", "--encoding", "auto", "dict.qdx"}, "");
  EXPECT_EQ("dareve: dict.qdx: text read as windows-1251 (detected; --encoding names another)\n",
            result.err);
  EXPECT_NE(std::string::npos, read_file(path("dict.gls")).find(russian[0].utf8_definition));
  // The list names auto first.
  result = run({"--encoding", "list"}, "");
  EXPECT_EQ(0u, result.out.find("auto\nutf-8: "));
}

}  // namespace
