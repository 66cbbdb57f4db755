// --format stardict, end to end: the three files byte for byte, as their
// format describes them (dictionary_files.h reads them back), the set
// replacing an earlier one as a whole, and the streams it cannot take.
// The readers themselves check the same dictionaries in
// readers/stardict_readers_test.cc.
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "dictionary_files.h"
#include "e2e_support.h"
#include "term_tables.h"

namespace {

using fixture::container;
using fixture::gzip;
using fixture::term;
using term_tables::records_of;
using term_tables::stored_term;

// `text` as a dictionary of HTML holds it: line breaks "<br>", and, unless
// it is HTML itself, '&', '<' and '>' escaped.
std::string as_html(const std::string& text, bool escape) {
  std::string out;
  for (char ch : text) {
    if (ch == '\n')
      out += "<br>";
    else if (escape && ch == '&')
      out += "&amp;";
    else if (escape && ch == '<')
      out += "&lt;";
    else if (escape && ch == '>')
      out += "&gt;";
    else
      out += ch;
  }
  return out;
}

class StardictTest : public ConversionTest {
 protected:
  // Checks the set `stem`.ifo, .idx, .dict.dz against `terms` as written,
  // the definitions in `html` being HTML: the index holds one entry a
  // headword (the same bytes), in StarDict's order, each pointing at its
  // text in the data, which holds the texts in the index's order: the
  // definitions of the headword's terms in the glossary's order, joined
  // by an empty line, or by <hr> where a definition is HTML and each
  // other definition is escaped.  Returns the .ifo.
  std::string expect_set(const std::string& stem, const std::vector<stored_term>& terms,
                         const std::set<std::string>& html = {}) {
    const dictzip_file data = read_dictzip(read_file(path(stem + ".dict.dz")));
    EXPECT_TRUE(data.random_access) << stem;
    EXPECT_TRUE(data.chunks_alone) << stem;
    EXPECT_TRUE(data.trailer_right) << stem;
    EXPECT_EQ(0u, data.mtime);
    EXPECT_FALSE(data.has_name);
    EXPECT_EQ(58315u, data.chunk_length);
    std::vector<stored_term> kept;
    bool html_dictionary = false;
    for (const stored_term& t : terms) {
      if (t.written.empty())
        continue;
      kept.push_back(t);
      html_dictionary = html_dictionary || html.count(t.definition_written()) > 0;
    }
    std::stable_sort(kept.begin(), kept.end(), [](const stored_term& a, const stored_term& b) {
      return stardict_before(a.written, b.written);
    });
    std::vector<std::pair<std::string, std::string>> entries_expected;
    for (const stored_term& t : kept) {
      const std::string& definition = t.definition_written();
      const std::string text =
          html_dictionary ? as_html(definition, html.count(definition) == 0) : definition;
      if (!entries_expected.empty() && entries_expected.back().first == t.written)
        entries_expected.back().second += (html_dictionary ? "<hr>" : "\n\n") + text;
      else
        entries_expected.emplace_back(t.written, text);
    }
    std::string texts;
    for (const auto& entry : entries_expected)
      texts += entry.second;
    EXPECT_TRUE(texts == data.data) << stem;
    const std::string index = read_file(path(stem + ".idx"));
    bool whole = false;
    const std::vector<idx_entry> entries = read_idx(index, &whole);
    EXPECT_TRUE(whole) << stem;
    EXPECT_EQ(entries_expected.size(), entries.size()) << stem;
    std::uint64_t offset = 0;
    for (std::size_t i = 0; i < std::min(entries_expected.size(), entries.size()); ++i) {
      EXPECT_EQ(entries_expected[i].first, entries[i].headword) << stem << " " << i;
      EXPECT_EQ(offset, entries[i].offset) << stem << " " << entries[i].headword;
      EXPECT_EQ(entries_expected[i].second, data.data.substr(entries[i].offset, entries[i].size))
          << stem << " " << entries[i].headword;
      offset += entries[i].size;
    }
    const std::string description = read_file(path(stem + ".ifo"));
    EXPECT_NE(std::string::npos,
              description.find("\nwordcount=" + std::to_string(entries_expected.size()) + "\n"))
        << description;
    EXPECT_NE(std::string::npos,
              description.find(html_dictionary ? "sametypesequence=h\n" : "sametypesequence=m\n"))
        << description;
    return description;
  }

  std::string ifo(const std::string& title, std::size_t words, std::size_t index_size,
                  const std::string& extra, char type) {
    return "StarDict's dict ifo file\nversion=2.4.2\nbookname=" + title +
           "\nwordcount=" + std::to_string(words) + "\nidxfilesize=" + std::to_string(index_size) +
           "\n" + extra + "sametypesequence=" + type + "\n";
  }
};

TEST_F(StardictTest, ASetInTheReadersOrder) {
  const std::vector<stored_term> terms = term_tables::mixed_terms();
  write_file(path("dict.qdx"), container(gzip(records_of(terms))));
  run_result result = run({"--format", "stardict", "-a", "Ann Author", "-t", "Mixed terms",
                           "-d", "Every kind of headword", "dict.qdx"},
                          "");
  EXPECT_EQ("zlib header@0x40\nstardict filename:dict.ifo\nwriting StarDict18 terms written to "
            "file!\n",
            result.out);
  EXPECT_EQ("dareve: dict.qdx: terms left out: 1 of 19 (empty headwords)\n"
            "dareve: dict.qdx: headwords given more than once: 1, their definitions joined in "
            "one entry each\n",
            result.err);
  EXPECT_EQ(0, result.exit_status);
  const std::string description = expect_set("dict", terms);
  EXPECT_EQ(ifo("Mixed terms", 17, read_file(path("dict.idx")).size(),
                "author=Ann Author\ndescription=Every kind of headword\n", 'm'),
            description);
  EXPECT_EQ(strings({"dict.dict.dz", "dict.idx", "dict.ifo", "dict.qdx"}), list_dir(dir()));
  EXPECT_EQ(strings{}, temporary_payload_files());
}

TEST_F(StardictTest, HtmlLongTextsOtherEncodingsAndTheTitle) {
  // A definition that is HTML makes a dictionary of HTML, whose line
  // breaks are <br>; without answers the title is the stem.
  const std::vector<stored_term> html = {
      {"bold", "<b>strong</b> words", "bold"},
      {"two lines", "first\nsecond", "two lines"},
  };
  write_file(path("html.qdx"), container(gzip(records_of(html))));
  run_result result = run({"-q", "--format", "stardict", "-a", "", "-t", "", "-d", "", "html.qdx"},
                          "");
  EXPECT_EQ(0, result.exit_status) << result.err;
  EXPECT_EQ(ifo("html", 2, read_file(path("html.idx")).size(), "", 'h'),
            expect_set("html", html, {"<b>strong</b> words"}));

  // Definitions across several chunks; a headword of 200 Cyrillic letters
  // in windows-1251 is 400 bytes of UTF-8, cut to 254 at a letter's end.
  const std::string letters(200, '\xE0');
  std::string cut;
  for (int i = 0; i < 127; ++i)
    cut += "\xD0\xB0";
  std::vector<stored_term> long_texts = {
      {"first", std::string(65000, 'x'), "first"},
      {letters, "a long headword", cut},
      {"\xEA\xEE\xF2", std::string(60000, 'y'), "\xD0\xBA\xD0\xBE\xD1\x82"},
  };
  write_file(path("long.qdx"), container(gzip(records_of(long_texts))));
  result = run({"-q", "--format", "stardict", "--encoding", "windows-1251", "-a", "A", "-t", "T",
                "-d", "D", "long.qdx"},
               "");
  EXPECT_EQ("dareve: long.qdx: headwords cut to 255 bytes: 1\n", result.err);
  EXPECT_EQ(0, result.exit_status);
  expect_set("long", long_texts);
  EXPECT_EQ(3u, read_dictzip(read_file(path("long.dict.dz"))).chunk_sizes.size());

  // cp932: Japanese headwords.
  const std::vector<stored_term> japanese = {
      {"\x93\x8C\x8B\x9E", "\x8E\xF1\x93\x73", "\xE6\x9D\xB1\xE4\xBA\xAC",
       "\xE9\xA6\x96\xE9\x83\xBD"},
  };
  write_file(path("ja.qdx"), container(gzip(records_of(japanese))));
  result = run({"-q", "--format", "stardict", "--encoding", "shift_jis", "-a", "", "-t", "",
                "-d", "", "ja.qdx"},
               "");
  EXPECT_EQ(0, result.exit_status) << result.err;
  expect_set("ja", japanese);
}

TEST_F(StardictTest, HtmlOnlyWhereItIsHtmlAndOneEntryAHeadword) {
  // Definitions that are HTML, and text that only looks like it.
  const std::set<std::string> html = {
      "<b>bold</b>",         "<B>upper</B>",        "<font color=\"red\">red</font>",
      "<a href='x'>link</a>", "one<br/>two",         "<i>caf&eacute;</i>",
      "<b>&#233;</b>",
  };
  const std::vector<std::string> not_html = {
      "a<b and c>d", "<stdio.h>", "x < y", "AT&T", "<b>unclosed", "</i> alone",
      "line one\nline two",
  };
  // Text comes first: the sizes of what came before the first HTML
  // definition count too.
  std::vector<stored_term> mixed, plain;
  for (const std::string& definition : not_html) {
    const std::string headword = "t" + std::to_string(plain.size());
    mixed.push_back({headword, definition, headword});
    plain.push_back({headword, definition, headword});
  }
  for (const std::string& definition : html) {
    const std::string headword = "h" + std::to_string(mixed.size());
    mixed.push_back({headword, definition, headword});
  }
  // One headword three times: one entry, its definitions in order.
  for (const char* definition : {"first a<b", "<b>second</b>", "third"}) {
    mixed.push_back({"same", definition, "same"});
    plain.push_back({"same", std::string(definition) == "<b>second</b>" ? "second" : definition,
                     "same"});
  }
  // A headword that differs only in case is another entry.
  mixed.push_back({"Same", "other case", "Same"});
  plain.push_back({"Same", "other case", "Same"});
  const std::set<std::string> html_in_mixed = [&html] {
    std::set<std::string> all = html;
    all.insert("<b>second</b>");
    return all;
  }();
  for (const auto& set : {std::make_pair(std::string("mixed"), &mixed),
                          std::make_pair(std::string("plain"), &plain)}) {
    write_file(path(set.first + ".qdx"), container(gzip(records_of(*set.second))));
    run_result result = run({"--format", "stardict", "-q", "-a", "", "-t", "", "-d", "",
                             set.first + ".qdx"},
                            "");
    EXPECT_EQ("dareve: " + set.first + ".qdx: headwords given more than once: 1, their "
              "definitions joined in one entry each\n",
              result.err);
    EXPECT_EQ(0, result.exit_status);
    expect_set(set.first, *set.second, html_in_mixed);
  }
  // The joins as stored, in full.
  const dictzip_file mixed_data = read_dictzip(read_file(path("mixed.dict.dz")));
  EXPECT_NE(std::string::npos,
            mixed_data.data.find("first a&lt;b<hr><b>second</b><hr>third"));
  EXPECT_NE(std::string::npos, mixed_data.data.find("a&lt;b and c&gt;d&lt;stdio.h&gt;"));
  EXPECT_NE(std::string::npos, mixed_data.data.find("line one<br>line two"));
  const dictzip_file plain_data = read_dictzip(read_file(path("plain.dict.dz")));
  EXPECT_NE(std::string::npos, plain_data.data.find("first a<b\n\nsecond\n\nthird"));
  EXPECT_NE(std::string::npos, plain_data.data.find("a<b and c>d<stdio.h>"));
}

TEST_F(StardictTest, TheSetReplacesTheEarlierOneAsAWhole) {
  const std::vector<std::string> earlier_set = {"dict.ifo", "dict.idx", "dict.dict.dz",
                                                "dict.dict", "dict.idx.oft"};
  auto lay_out_earlier_set = [&] {
    for (const std::string& name : earlier_set)
      write_file(path(name), "earlier " + name);
  };
  const strings args = {"-q", "--format", "stardict", "-a", "A", "-t", "T", "-d", "D", "dict.qdx"};
  const std::vector<stored_term> terms = {{"ant", "an insect", "ant"}};
  // A sound glossary replaces it, the other data variant and the cache.
  lay_out_earlier_set();
  write_file(path("dict.qdx"), container(gzip(records_of(terms))));
  run_result result = run(args, "");
  EXPECT_EQ(0, result.exit_status) << result.err;
  expect_set("dict", terms);
  EXPECT_EQ(strings({"dict.dict.dz", "dict.idx", "dict.ifo", "dict.qdx"}), list_dir(dir()));
  // A damaged one, or one without a term, keeps it as it was.
  std::string cut = gzip(records_of(terms));
  cut.resize(cut.size() - 4);
  struct {
    const char* what;
    std::string glossary;
    std::string err;
  } keeps[] = {
      {"cut short", container(cut),
       "dareve: warning: dict.qdx: payload cut short, terms may be missing\n"
       "dareve: warning: dict.qdx: the earlier dict.ifo is kept; --force replaces it\n"},
      {"no term", container(gzip(fixture::record(2, "other"))),
       "dareve: warning: dict.qdx: no term written; the earlier dict.ifo is kept\n"},
  };
  for (const auto& k : keeps) {
    std::filesystem::remove_all(dir());
    std::filesystem::create_directory(dir());
    lay_out_earlier_set();
    write_file(path("dict.qdx"), k.glossary);
    result = run(args, "");
    EXPECT_EQ(k.err, result.err) << k.what;
    EXPECT_EQ(2, result.exit_status) << k.what;
    for (const std::string& name : earlier_set)
      EXPECT_EQ("earlier " + name, read_file(path(name))) << k.what;
    EXPECT_EQ(6u, list_dir(dir()).size()) << k.what;
  }
  // Without an earlier set, no term writes no dictionary at all.
  std::filesystem::remove_all(dir());
  std::filesystem::create_directory(dir());
  write_file(path("dict.qdx"), container(gzip(fixture::record(2, "other"))));
  result = run(args, "");
  EXPECT_EQ("dareve: warning: dict.qdx: no term written\n", result.err);
  EXPECT_EQ(2, result.exit_status);
  EXPECT_EQ(strings({"dict.qdx"}), list_dir(dir()));
  EXPECT_EQ(strings{}, temporary_payload_files());
}

TEST_F(StardictTest, AsksInItsOwnNameAndTellsItsLimits) {
  write_file(path("dict.qdx"), container(gzip(term("ant", "an insect"))));
  run_result result = run({"--format", "stardict", "dict.qdx"}, "Me\nMy title\nAbout\n");
  EXPECT_EQ(0u, result.out.find("stardict Author:stardict Title:stardict Description:"))
      << result.out;
  EXPECT_NE(std::string::npos, read_file(path("dict.ifo")).find("\nbookname=My title\n"));
  // An answer past the format's limit is cut, and said so.
  result = run({"-q", "--format", "stardict", "-a", "A", "-t", std::string(5000, 't'), "-d", "D",
                "dict.qdx"},
               "");
  EXPECT_EQ("dareve: dict.qdx: title cut to StarDict's limit of 4095 bytes\n", result.err);
  EXPECT_EQ(0, result.exit_status);
}

TEST_F(StardictTest, TheIfoArrivesLast) {
  // A reader that sees the .ifo finds the rest of the set in place: the
  // folder, watched, sees it renamed in after the others.
  write_file(path("dict.qdx"), container(gzip(term("ant", "an insect"))));
  for (const char* name : {"dict.ifo", "dict.idx", "dict.dict.dz"})
    write_file(path(name), "earlier");
  const int watch = inotify_init1(IN_NONBLOCK);
  ASSERT_LE(0, watch);
  ASSERT_LE(0, inotify_add_watch(watch, dir().c_str(), IN_MOVED_TO));
  run_result result =
      run({"-q", "--format", "stardict", "-a", "A", "-t", "T", "-d", "D", "dict.qdx"}, "");
  EXPECT_EQ(0, result.exit_status) << result.err;
  std::vector<std::string> arrived;
  alignas(inotify_event) char events[64 * 1024];
  for (ssize_t got; (got = read(watch, events, sizeof events)) > 0;) {
    for (char* at = events; at < events + got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(at);
      const std::string name = event->len > 0 ? event->name : "";
      if (name == "dict.ifo" || name == "dict.idx" || name == "dict.dict.dz")
        arrived.push_back(name);
      at += sizeof(inotify_event) + event->len;
    }
  }
  close(watch);
  ASSERT_EQ(3u, arrived.size());
  EXPECT_EQ("dict.ifo", arrived.back());
}

TEST_F(StardictTest, NamedSetsFoldersAndStreamsRefused) {
  write_file(path("a.qdx"), container(gzip(term("ant", "an insect"))));
  write_file(path("b.v2.qdx"), container(gzip(term("bee", "makes honey"))));
  const strings answers = {"-q", "--format", "stardict", "-a", "A", "-t", "T", "-d", "D"};
  auto with = [&answers](const strings& more) {
    strings all = answers;
    all.insert(all.end(), more.begin(), more.end());
    return all;
  };
  // -o names the set, with or without its .ifo; --output-dir and batches.
  EXPECT_EQ(0, run(with({"-o", "named", "a.qdx"}), "").exit_status);
  EXPECT_EQ(0, run(with({"-o", "other.ifo", "a.qdx"}), "").exit_status);
  EXPECT_EQ(0, run(with({"--output-dir", "out", "a.qdx", "b.v2.qdx"}), "").exit_status);
  EXPECT_EQ(strings({"a.qdx", "b.v2.qdx", "named.dict.dz", "named.idx", "named.ifo",
                     "other.dict.dz", "other.idx", "other.ifo", "out"}),
            list_dir(dir()));
  EXPECT_EQ(strings({"a.dict.dz", "a.idx", "a.ifo", "b.v2.dict.dz", "b.v2.idx", "b.v2.ifo"}),
            list_dir(path("out")));
  // Several files cannot go to a stream.
  std::vector<strings> streams = {{"-c", "a.qdx"}, {"-o", "-", "a.qdx"}, {"-"}};
  if (!testing_windows_program()) {
    streams.push_back({"-o", "/dev/stdout", "a.qdx"});
    ASSERT_EQ(0, mkfifo(path("fifo").c_str(), 0644));
    streams.push_back({"-o", "fifo", "a.qdx"});
  }
  for (const strings& stream : streams) {
    run_options options;
    options.hold_stdin_open = true;
    run_result refused = run(with(stream), "", options);
    EXPECT_EQ("", refused.out) << stream[0];
    EXPECT_EQ("dareve: stardict writes several files: give -o NAME or --output-dir\n"
              "Try 'dareve --help' for more information.\n",
              refused.err)
        << stream[0];
    EXPECT_EQ(1, refused.exit_status);
  }
  // Its own files are no input.
  for (const char* name : {"x.ifo", "x.idx", "x.dict", "x.dict.dz"}) {
    write_file(path(name), "an earlier file");
    run_result input = run(with({name}), "");
    expect_cause_line(input.err, name,
                      "a name ending in .dat, .ifo, .idx, .dict or .dz would be overwritten",
                      true);
  }
}

}  // namespace
