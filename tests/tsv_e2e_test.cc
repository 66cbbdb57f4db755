// --format tsv, end to end: the UTF-8 text rules, the escapes, reading the
// file back, and every road a single-file format takes.
#include <filesystem>

#include "e2e_support.h"

namespace {

using fixture::container;
using fixture::gzip;
using fixture::term;

// `text` escaped as the tab-separated file writes it.
std::string escaped(const std::string& text) {
  std::string out;
  for (char ch : text) {
    if (ch == '\\')
      out += "\\\\";
    else if (ch == '\t')
      out += "\\t";
    else if (ch == '\n')
      out += "\\n";
    else
      out += ch;
  }
  return out;
}

// The lines of a tab-separated file, read back: each split at its first
// tab, the escapes undone.
std::vector<std::pair<std::string, std::string>> read_back(const std::string& file) {
  std::vector<std::pair<std::string, std::string>> terms;
  auto unescape = [](const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] != '\\' || i + 1 == text.size()) {
        out += text[i];
        continue;
      }
      char next = text[++i];
      out += next == 't' ? '\t' : next == 'n' ? '\n' : next;
    }
    return out;
  };
  std::size_t start = 0;
  for (std::size_t end; (end = file.find('\n', start)) != std::string::npos; start = end + 1) {
    std::string line = file.substr(start, end - start);
    std::size_t tab = line.find('\t');
    terms.emplace_back(unescape(line.substr(0, tab)),
                       tab == std::string::npos ? "<no tab>" : unescape(line.substr(tab + 1)));
  }
  EXPECT_EQ(file.size(), start) << "the last line ends with LF";
  return terms;
}

// The console of a successful run that writes `output` with `count` terms.
std::string tsv_console(const std::string& output, long count) {
  return "zlib header@0x40\ntsv filename:" + output + "\nwriting TSV" +
         std::string(static_cast<std::size_t>(count > 0 ? (count - 1) / 100 : 0), '.') +
         std::to_string(count) + " terms written to file!\n";
}

using TsvTest = ConversionTest;

TEST_F(TsvTest, TheWholeTextInUtf8EscapedAndReadBack) {
  const std::string kot = "\xD0\xBA\xD0\xBE\xD1\x82";  // кот
  struct {
    std::string headword, definition;  // as stored
    std::string written_headword, written_definition;  // as decoded
  } terms[] = {
      {"plain", "text", "plain", "text"},
      {"back\\slash", "a\\b\\", "back\\slash", "a\\b\\"},
      // A headword's controls are a space; a definition keeps its tabs
      // and line breaks, CR LF, CR and LF one line break each.
      {"tab\tand\r\nbreak", "one\ttwo", "tab and break", "one\ttwo"},
      {"lines", "a\r\nb\rc\nd\r\n\r\ne", "lines", "a\nb\nc\nd\n\ne"},
      {"runs", "a\x01\x02" "b\x1B\n\x7F" "c", "runs", "a b \n c"},
      // A headword ends at its '$' after its first byte and at a zero
      // byte; a definition at a zero byte only.
      {"Apple$2", "cost $5", "Apple", "cost $5"},
      {"$sign", "first", "$sign", "first"},
      {std::string("ze\0ro", 5), std::string("ends\0more", 9), "ze", "ends"},
      // OmegaT reads a line led by '#' as a comment: written as it is.
      {"#tag", "a hashtag", "#tag", "a hashtag"},
      {" ago", "with a space", " ago", "with a space"},
      {"cat", "one", "cat", "one"},
      {"cat", "two", "cat", "two"},
      {kot, "\xD0\xBA\xD0\xBE\xD1\x88\xD0\xBA\xD0\xB0", kot, "\xD0\xBA\xD0\xBE\xD1\x88\xD0\xBA\xD0\xB0"},
      {"long", std::string(12000, 'x'), "long", std::string(12000, 'x')},
  };
  std::string records, expected;
  for (const auto& t : terms) {
    records += term(t.headword, t.definition);
    expected += escaped(t.written_headword) + "\t" + escaped(t.written_definition) + "\n";
  }
  records += term("", "an empty headword is left out");
  write_file(path("dict.qdx"), container(gzip(records)));
  // No questions: a tab-separated file has no header.
  run_result result = run({"--format", "tsv", "dict.qdx"}, "");
  EXPECT_EQ(tsv_console("dict.tsv", 14), result.out);
  EXPECT_EQ("dareve: dict.qdx: terms left out: 1 of 15 (empty headwords)\n", result.err);
  EXPECT_EQ(0, result.exit_status);
  const std::string file = read_file(path("dict.tsv"));
  EXPECT_EQ(expected, file);
  auto back = read_back(file);
  ASSERT_EQ(sizeof terms / sizeof terms[0], back.size());
  for (std::size_t i = 0; i < back.size(); ++i) {
    EXPECT_EQ(terms[i].written_headword, back[i].first) << i;
    EXPECT_EQ(terms[i].written_definition, back[i].second) << i;
  }
  EXPECT_EQ(strings({"dict.qdx", "dict.tsv"}), list_dir(dir()));
}

TEST_F(TsvTest, TextNotUtf8IsToldOrDecodedByItsEncoding) {
  const std::string fffd = "\xEF\xBF\xBD";
  const std::string russian =
      "\xD0\xBA\xD0\xBE\xD1\x82\t\xD0\xBA\xD0\xBE\xD1\x88\xD0\xBA\xD0\xB0\\n2\n";
  write_file(path("ru.qdx"), container(gzip(term("\xEA\xEE\xF2", "\xEA\xEE\xF8\xEA\xE0\n2"))));
  // Read as UTF-8, as named: replaced and warned of.
  run_result strict = run({"-q", "--format=TSV", "--encoding", "utf-8", "ru.qdx"}, "");
  EXPECT_EQ(fffd + fffd + fffd + "\t" + fffd + fffd + fffd + fffd + fffd + "\\n2\n",
            read_file(path("ru.tsv")));
  EXPECT_EQ("dareve: warning: ru.qdx: text not valid in utf-8: 8 replaced by U+FFFD\n", strict.err);
  EXPECT_EQ(2, strict.exit_status);
  // Told by default, and said so.
  run_result told = run({"-q", "--format", "tsv", "ru.qdx"}, "");
  EXPECT_EQ(russian, read_file(path("ru.tsv")));
  EXPECT_EQ("dareve: ru.qdx: text read as windows-1251 (detected; --encoding names another)\n",
            told.err);
  EXPECT_EQ(0, told.exit_status);
  run_result decoded = run({"-q", "--format", "tsv", "--encoding", "windows-1251", "ru.qdx"}, "");
  EXPECT_EQ(russian, read_file(path("ru.tsv")));
  EXPECT_EQ("", decoded.err);
  EXPECT_EQ(0, decoded.exit_status);
}

TEST_F(TsvTest, EveryRoadOfAFormatOfOneFile) {
  write_file(path("a.qdx"), container(gzip(term("ant", "an insect"))));
  write_file(path("b.v2.qdx"), container(gzip(term("bee", "makes honey"))));
  const std::string a = "ant\tan insect\n", b = "bee\tmakes honey\n";
  run_options binary;
  binary.binary_output = true;
  // -o, -c and the glossary from standard input, which needs no answers.
  run_result named = run({"-q", "--format", "tsv", "-o", "out.txt", "a.qdx"}, "");
  EXPECT_EQ(0, named.exit_status) << named.err;
  EXPECT_EQ(a, read_file(path("out.txt")));
  run_result piped = run({"--format", "tsv", "-c", "a.qdx"}, "", binary);
  EXPECT_EQ(a, piped.out);
  EXPECT_EQ("", piped.err);
  run_options from_stdin = binary;
  from_stdin.input_through_pipe = true;
  run_result streamed = run({"--format", "tsv", "-"}, read_file(path("a.qdx")), from_stdin);
  EXPECT_EQ(a, streamed.out);
  EXPECT_EQ(0, streamed.exit_status) << streamed.err;
  // A batch, beside the inputs and into a folder.
  run_result batch = run({"--format", "tsv", "a.qdx", "b.v2.qdx"}, "");
  EXPECT_EQ(tsv_console("a.tsv", 1) + tsv_console("b.v2.tsv", 1), batch.out);
  EXPECT_EQ(a, read_file(path("a.tsv")));
  EXPECT_EQ(b, read_file(path("b.v2.tsv")));
  run_result folder = run({"-q", "--format", "tsv", "--output-dir", "out", "a.qdx", "b.v2.qdx"}, "");
  EXPECT_EQ(0, folder.exit_status) << folder.err;
  EXPECT_EQ(a, read_file(path("out/a.tsv")));
  EXPECT_EQ(b, read_file(path("out/b.v2.tsv")));
  EXPECT_EQ(strings({"a.qdx", "a.tsv", "b.v2.qdx", "b.v2.tsv", "out", "out.txt"}),
            list_dir(dir()));
  // A failure tells the format's own line.
  run_result failed = run({"--format", "tsv", "-o", "missing/x.tsv", "a.qdx"}, "");
  EXPECT_TRUE(ends_with(failed.out, "error writing TSV.\n")) << failed.out;
  expect_cause_line(failed.err, "missing/x.tsv", "No such file or directory");
  EXPECT_EQ(1, failed.exit_status);
  EXPECT_EQ(strings{}, temporary_payload_files());
}

TEST_F(TsvTest, FormatsListedUnknownAndTheirOwnFilesRefused) {
  run_result list = run({"--format", "list"}, "");
  // Each name with its words for people, the default first.
  EXPECT_EQ("gls: Glossary source, the text the glossary compiler builds from\n"
            "tsv: Tab-separated UTF-8 text, for OmegaT, flash cards, spreadsheets and scripts\n"
            "stardict: StarDict dictionary, for GoldenDict, KOReader and sdcv\n",
            list.out.substr(0, list.out.find("dictd:")));
  EXPECT_EQ(0, list.exit_status);
  write_file(path("dict.qdx"), one_term_glossary());
  run_result unknown = run({"--format", "csv", "dict.qdx"}, "");
  EXPECT_EQ("", unknown.out);
  EXPECT_EQ("dareve: unknown format csv; 'dareve --format list' names them\n"
            "Try 'dareve --help' for more information.\n",
            unknown.err);
  EXPECT_EQ(1, unknown.exit_status);
  // An input the run would write to.
  write_file(path("old.tsv"), one_term_glossary());
  run_result refused = run({"-q", "--format", "tsv", "old.tsv"}, "");
  EXPECT_EQ("invalid filename\n", refused.out);
  expect_cause_line(refused.err, "old.tsv", "a name ending in .dat or .tsv would be overwritten",
                    true);
  EXPECT_EQ(one_term_glossary(), read_file(path("old.tsv")));
  EXPECT_EQ(strings({"dict.qdx", "old.tsv"}), list_dir(dir()));
}

}  // namespace
