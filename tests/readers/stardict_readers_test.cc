// StarDict dictionaries as their readers take them: sdcv finds every
// headword and gives its definition back, stardict-verify passes the set,
// and dictzip reads the data at random.  (The bytes themselves:
// stardict_e2e_test.cc, which runs under wine too.)
#include <filesystem>
#include <map>
#include <set>

#include "dictionary_files.h"
#include "e2e_support.h"
#include "reader_support.h"
#include "term_tables.h"

namespace {

using fixture::container;
using fixture::gzip;
using term_tables::records_of;
using term_tables::stored_term;

class StardictReadersTest : public ConversionTest {
 protected:
  // Converts `terms` into the StarDict set `stem` in a folder of its own,
  // with `extra` options.  Returns the folder.
  std::string make_set(const std::string& stem, const std::vector<stored_term>& terms,
                       const strings& extra = {}) {
    const std::string folder = path(stem);
    std::filesystem::create_directories(folder);
    write_file(path(stem + ".qdx"), container(gzip(records_of(terms))));
    strings args = {"-q", "--format", "stardict", "-a", "A", "-t", stem, "-d", "D",
                    "--output-dir", stem};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(stem + ".qdx");
    run_result result = run(args, "");
    EXPECT_LE(result.exit_status, 0) << result.err;
    return folder;
  }

  // What sdcv finds for `word` in the dictionaries of `folder`, as JSON.
  std::string look_up(const std::string& folder, const std::string& word) {
    const std::string home = path("home");
    std::filesystem::create_directories(home);
    return capture("LC_ALL=C.UTF-8 HOME=" + shell_quoted(home) + " XDG_CACHE_HOME=" + shell_quoted(home) +
                   " sdcv -n -e -x -2 " + shell_quoted(folder) + " -j " + shell_quoted(word) + " 2>&1");
  }

  // Every headword sdcv can be asked for is found, with the definitions
  // of all its terms in the glossary's order, joined by an empty line, or
  // in a dictionary of HTML (`html`) by <hr>, with its line breaks
  // written <br> and every definition that is no HTML escaped (those of
  // `html_definitions` are HTML).  Returns how many headwords were asked.
  int expect_found(const std::string& folder, const std::vector<stored_term>& terms,
                   bool html = false, const std::set<std::string>& html_definitions = {}) {
    int asked = 0;
    std::set<std::string> done;
    for (const stored_term& t : terms) {
      // sdcv takes a leading '/' or '|' for a search of its own, and '\'
      // for an escape.
      if (t.written.empty() || t.written[0] == '/' || t.written[0] == '|' ||
          t.written.find('\\') != std::string::npos || !done.insert(t.written).second)
        continue;
      std::string expected;
      bool first = true;
      for (const stored_term& same : terms) {
        if (same.written != t.written)
          continue;
        std::string definition = same.definition_written();
        if (html) {
          const bool escape = html_definitions.count(definition) == 0;
          std::string rendered;
          for (char ch : definition)
            rendered += ch == '\n'              ? std::string("<br>")
                        : escape && ch == '&' ? std::string("&amp;")
                        : escape && ch == '<' ? std::string("&lt;")
                        : escape && ch == '>' ? std::string("&gt;")
                                              : std::string(1, ch);
          definition = rendered;
        }
        if (!first)
          expected += html ? "<hr>" : "\n\n";
        expected += definition;
        first = false;
      }
      const std::string found = look_up(folder, t.written);
      EXPECT_NE(std::string::npos, found.find("\"word\":\"" + json_escaped(t.written) +
                                              "\",\"definition\":\"\\n" +
                                              json_escaped(expected) + "\""))
          << t.written << ": " << found;
      ++asked;
    }
    return asked;
  }

  // stardict-verify passes the set `stem` in `folder`.
  void expect_verified(const std::string& folder, const std::string& stem) {
    const std::string report = capture("/usr/lib/stardict-tools/stardict-verify " +
                                       shell_quoted(folder + "/" + stem + ".ifo") + " 2>&1");
    EXPECT_NE(std::string::npos, report.find("Verification result: OK.")) << report;
    EXPECT_EQ(std::string::npos, report.find("Wrong key order")) << report;
  }
};

TEST_F(StardictReadersTest, EveryHeadwordIsFoundAndTheSetVerified) {
  const std::vector<stored_term> terms = term_tables::mixed_terms();
  const std::string folder = make_set("mixed", terms);
  EXPECT_EQ(17, expect_found(folder, terms));
  expect_verified(folder, "mixed");
}

TEST_F(StardictReadersTest, HtmlEncodingsLongHeadwordsAndChunks) {
  const std::vector<stored_term> html = {
      {"bold", "<b>strong</b> words", "bold"},
      {"two lines", "first\nsecond", "two lines"},
  };
  const std::string html_folder = make_set("html", html);
  expect_found(html_folder, html, true, {"<b>strong</b> words"});
  expect_verified(html_folder, "html");

  std::string cut;
  for (int i = 0; i < 127; ++i)
    cut += "\xD0\xB0";
  const std::vector<stored_term> cyrillic = {
      {"\xEA\xEE\xF2", std::string(60000, 'y') + " end", "\xD0\xBA\xD0\xBE\xD1\x82"},
      {std::string(200, '\xE0'), "a long headword", cut},
      {"\xB8\xE6", std::string(59000, 'z') + " end", "\xD1\x91\xD0\xB6"},
  };
  const std::string folder = make_set("cyrillic", cyrillic, {"--encoding", "windows-1251"});
  EXPECT_EQ(3, expect_found(folder, cyrillic));
  expect_verified(folder, "cyrillic");
  const std::vector<stored_term> japanese = {
      {"\x93\x8C\x8B\x9E", "\x8E\xF1\x93\x73", "\xE6\x9D\xB1\xE4\xBA\xAC",
       "\xE9\xA6\x96\xE9\x83\xBD"},
  };
  const std::string ja_folder = make_set("ja", japanese, {"--encoding", "cp932"});
  EXPECT_EQ(1, expect_found(ja_folder, japanese));

  // dictzip knows the data for its own, and reads a definition from the
  // middle of the second chunk.
  const std::string data = folder + "/cyrillic.dict.dz";
  const std::string listed = capture("dictzip -l " + shell_quoted(data) + " 2>&1");
  EXPECT_EQ(0u, listed.find("type"));
  EXPECT_NE(std::string::npos, listed.find("\ndzip ")) << listed;
  const std::vector<idx_entry> entries = read_idx(read_file(folder + "/cyrillic.idx"));
  for (const idx_entry& entry : entries) {
    if (entry.headword != "\xD1\x91\xD0\xB6")
      continue;
    int status = -1;
    const std::string read = capture("dictzip -dc -s " + std::to_string(entry.offset) + " -e " +
                                     std::to_string(entry.size) + " " + shell_quoted(data),
                                     &status);
    EXPECT_EQ(0, status);
    EXPECT_EQ(std::string(59000, 'z') + " end", read);
  }
}

TEST_F(StardictReadersTest, WhatAReaderShowsIsWhatTheGlossaryHolds) {
  // Each definition, whether it is HTML, and the text a reader of HTML
  // shows for it (line breaks as line breaks).
  struct shown {
    std::string definition;
    bool html;
    std::string text;
  };
  const std::vector<shown> table = {
      {"<b>bold</b> text", true, "bold text"},
      {"<B>upper</B>", true, "upper"},
      {"<font color=\"red\">red</font>", true, "red"},
      {"<a href='x'>link</a>", true, "link"},
      {"one<br/>two", true, "one\ntwo"},
      {"<i>caf&eacute;</i>", true, "caf\xC3\xA9"},
      {"<b>&#233;</b>", true, "\xC3\xA9"},
      {"a<b and c>d", false, "a<b and c>d"},
      {"if a<b and c>d then x&y; see <stdio.h>", false, "if a<b and c>d then x&y; see <stdio.h>"},
      {"x < y", false, "x < y"},
      {"AT&T", false, "AT&T"},
      {"<b>unclosed", false, "<b>unclosed"},
      {"</i> alone", false, "</i> alone"},
      {"two\nlines & more", false, "two\nlines & more"},
  };
  std::vector<stored_term> mixed, plain;
  std::set<std::string> html_definitions;
  for (const shown& s : table) {
    const std::string headword = "word" + std::to_string(mixed.size());
    mixed.push_back({headword, s.definition, headword});
    if (s.html)
      html_definitions.insert(s.definition);
    else
      plain.push_back({headword, s.definition, headword});
  }
  // A headword given three times shows all three, in order.
  for (const char* definition : {"first", "second <i>x</i>", "third a<b"})
    mixed.push_back({"thrice", definition, "thrice"});
  html_definitions.insert("second <i>x</i>");
  for (const char* definition : {"first", "second", "third a<b"})
    plain.push_back({"thrice", definition, "thrice"});
  const std::string mixed_folder = make_set("mixed", mixed);
  expect_found(mixed_folder, mixed, true, html_definitions);
  expect_verified(mixed_folder, "mixed");
  const std::string plain_folder = make_set("plain", plain);
  expect_found(plain_folder, plain);
  expect_verified(plain_folder, "plain");

  // As an HTML reader renders each stored entry: Python's HTML parser
  // gives back the text of each definition, <hr> between those of one
  // headword.
  const std::vector<idx_entry> entries = read_idx(read_file(mixed_folder + "/mixed.idx"));
  const std::string data = read_dictzip(read_file(mixed_folder + "/mixed.dict.dz")).data;
  std::string stored;
  for (const idx_entry& entry : entries)
    stored += data.substr(entry.offset, entry.size) + '\0';
  write_file(path("stored"), stored);
  const std::string script =
      "import sys\n"
      "from html.parser import HTMLParser\n"
      "class Text(HTMLParser):\n"
      "    def __init__(self):\n"
      "        super().__init__(convert_charrefs=True)\n"
      "        self.text = ''\n"
      "    def handle_starttag(self, tag, attrs):\n"
      "        self.text += {'br': '\\n', 'hr': '|'}.get(tag, '')\n"
      "    handle_startendtag = handle_starttag\n"
      "    def handle_data(self, data):\n"
      "        self.text += data\n"
      "for entry in open(sys.argv[1], encoding='utf-8').read().split('\\0')[:-1]:\n"
      "    parser = Text()\n"
      "    parser.feed(entry)\n"
      "    parser.close()\n"
      "    sys.stdout.write(parser.text + '\\0')\n";
  write_file(path("render.py"), script);
  int status = -1;
  const std::string rendered =
      capture("/usr/bin/python3 " + shell_quoted(path("render.py")) + " " +
                  shell_quoted(path("stored")),
              &status);
  ASSERT_EQ(0, status) << rendered;
  std::map<std::string, std::string> expected;
  for (std::size_t i = 0; i < table.size(); ++i)
    expected["word" + std::to_string(i)] = table[i].text;
  expected["thrice"] = "first|second x|third a<b";
  std::size_t at = 0;
  for (const idx_entry& entry : entries) {
    const std::size_t end = rendered.find('\0', at);
    ASSERT_NE(std::string::npos, end);
    EXPECT_EQ(expected[entry.headword], rendered.substr(at, end - at)) << entry.headword;
    at = end + 1;
  }
  EXPECT_EQ(expected.size(), entries.size());
}

}  // namespace
