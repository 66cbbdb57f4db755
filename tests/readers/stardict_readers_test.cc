// StarDict dictionaries as their readers take them: sdcv finds every
// headword and gives its definition back, stardict-verify passes the set,
// and dictzip reads the data at random.  (The bytes themselves:
// stardict_e2e_test.cc, which runs under wine too.)
#include <filesystem>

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

  // Every headword sdcv can be asked for is found, with its definition
  // (`html`: its line breaks written <br>); of a headword given twice,
  // sdcv shows one entry, so one of its definitions.  Returns how many
  // headwords were asked.
  int expect_found(const std::string& folder, const std::vector<stored_term>& terms,
                   bool html = false) {
    int asked = 0;
    for (const stored_term& t : terms) {
      // sdcv takes a leading '/' or '|' for a search of its own, and '\'
      // for an escape.
      if (t.written.empty() || t.written[0] == '/' || t.written[0] == '|' ||
          t.written.find('\\') != std::string::npos)
        continue;
      const std::string found = look_up(folder, t.written);
      bool any = false;
      for (const stored_term& same : terms) {
        if (same.written != t.written)
          continue;
        std::string definition = same.definition_written();
        if (html) {
          for (std::size_t at; (at = definition.find('\n')) != std::string::npos;)
            definition.replace(at, 1, "<br>");
        }
        any = any || found.find("\"word\":\"" + json_escaped(t.written) + "\",\"definition\":\"\\n" +
                                    json_escaped(definition) + "\"") != std::string::npos;
      }
      EXPECT_TRUE(any) << t.written << ": " << found;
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
  EXPECT_EQ(18, expect_found(folder, terms));
  expect_verified(folder, "mixed");
}

TEST_F(StardictReadersTest, HtmlEncodingsLongHeadwordsAndChunks) {
  const std::vector<stored_term> html = {
      {"bold", "<b>strong</b> words", "bold"},
      {"two lines", "first\nsecond", "two lines"},
  };
  const std::string html_folder = make_set("html", html);
  expect_found(html_folder, html, true);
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

}  // namespace
