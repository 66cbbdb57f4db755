// The documentation against what it documents: every option word of the
// command-line tables in --help, the manual page and the Windows users'
// README; the layout table of HACKING.md against the source tree; the
// installer's Send To entries against the format table.
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "driver/command_line.h"
#include "formats/formats.h"
#include "gtest/gtest.h"

namespace {

namespace fs = std::filesystem;

const fs::path source_dir = DAREVE_SOURCE_DIR;

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The manual page as it reads: roff's "\-" is a '-'.
std::string manual_page_text() {
  std::string page = read_text(source_dir / "doc" / "dareve.1.in");
  std::string text;
  for (std::size_t i = 0; i < page.size(); ++i) {
    if (page.compare(i, 2, "\\-") == 0) {
      text += '-';
      ++i;
    } else {
      text += page[i];
    }
  }
  return text;
}

bool is_word_byte(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
}

// Whether `text` holds `word` whole: not inside a longer word or option.
bool names_word(const std::string& text, const std::string& word) {
  for (std::size_t at = text.find(word); at != std::string::npos;
       at = text.find(word, at + 1)) {
    bool starts = at == 0 || !is_word_byte(text[at - 1]);
    std::size_t end = at + word.size();
    bool ends = end == text.size() || !is_word_byte(text[end]);
    if (starts && ends)
      return true;
  }
  return false;
}

TEST(DocsTest, EveryOptionIsNamedInEveryReference) {
  const std::vector<std::string> words = option_words();
  ASSERT_FALSE(words.empty());
  const struct {
    const char* what;
    std::string text;
  } references[] = {
      {"--help", help_text()},
      {"the manual page", manual_page_text()},
      {"README.txt", read_text(source_dir / "packaging" / "README-windows.txt.in")},
  };
  for (const auto& reference : references) {
    ASSERT_FALSE(reference.text.empty()) << reference.what;
    for (const std::string& word : words)
      EXPECT_TRUE(names_word(reference.text, word)) << reference.what << " leaves out " << word;
  }
}

// The suffixes `format` refuses as an input's, as its refusal lists them:
// ".dat or .gls".
std::string refused_suffix_list(const format_info& format) {
  const std::string phrase = refused_input_phrase(format);
  const std::string head = "a name ending in ", tail = " would be overwritten";
  return phrase.substr(head.size(), phrase.size() - head.size() - tail.size());
}

// Every format of the table, by its name, in every reference: --help, the
// manual page (with the suffixes its inputs may not end in) and the
// Windows users' README.
TEST(DocsTest, EveryFormatIsNamedInEveryReference) {
  const std::string manual = manual_page_text();
  const std::string readme = read_text(source_dir / "packaging" / "README-windows.txt.in");
  const std::string help = help_text();
  for (const format_info* format : all_formats()) {
    const std::string name = format->name;
    EXPECT_TRUE(names_word(help, name)) << "--help leaves out " << name;
    EXPECT_TRUE(names_word(readme, name)) << "README.txt leaves out " << name;
    EXPECT_TRUE(manual.find(".BR " + name + " ") != std::string::npos ||
                manual.find(".B " + name + "\n") != std::string::npos)
        << "the manual page leaves out " << name;
    EXPECT_NE(std::string::npos, manual.find(refused_suffix_list(*format)))
        << "the manual page leaves out the suffixes " << name << " refuses: "
        << refused_suffix_list(*format);
  }
}

// The backquoted names of the "## Layout" section of HACKING.md that
// begin its table rows.
std::set<std::string> layout_names() {
  std::string guide = read_text(source_dir / "HACKING.md");
  std::size_t begin = guide.find("\n## Layout\n");
  std::size_t end = guide.find("\n## ", begin + 1);
  std::istringstream section(guide.substr(begin, end - begin));
  std::set<std::string> names;
  for (std::string line; std::getline(section, line);) {
    if (line.compare(0, 3, "| `") != 0)
      continue;
    std::size_t close = line.find('`', 3);
    names.insert(line.substr(3, close - 3));
  }
  return names;
}

// Whether the folder `name` (relative, no trailing '/') is one of the
// source tree's own: not a build folder or Python's cache, not hidden but
// for .ci.
bool is_source_folder(const std::string& name) {
  if (name.find("__pycache__") != std::string::npos)
    return false;
  std::string first = name.substr(0, name.find('/'));
  if (first.compare(0, 5, "build") == 0 || first == "Testing")
    return false;
  return first[0] != '.' || first == ".ci";
}

// The module a file of src/ belongs to: its path without the test
// suffix, the extension and a platform's variant suffix.
std::string module_of(const std::string& path) {
  std::string name = path;
  for (const char* suffix : {"_test.cc", ".rc.in", ".manifest", ".cc", ".h"}) {
    std::size_t length = std::char_traits<char>::length(suffix);
    if (name.size() > length && name.compare(name.size() - length, length, suffix) == 0) {
      name.erase(name.size() - length);
      break;
    }
  }
  for (const char* variant : {"-posix", "-win32"}) {
    std::size_t length = std::char_traits<char>::length(variant);
    if (name.size() > length && name.compare(name.size() - length, length, variant) == 0)
      name.erase(name.size() - length);
  }
  return name;
}

TEST(DocsTest, LayoutTableHoldsTheTree) {
  const std::set<std::string> named = layout_names();
  ASSERT_FALSE(named.empty()) << "no layout table in HACKING.md";
  std::set<std::string> in_tree;
  for (auto it = fs::recursive_directory_iterator(source_dir);
       it != fs::recursive_directory_iterator(); ++it) {
    std::string name = it->path().lexically_relative(source_dir).generic_string();
    if (!is_source_folder(name)) {
      if (it->is_directory())
        it.disable_recursion_pending();
      continue;
    }
    if (it->is_directory() && it.depth() < 2)
      in_tree.insert(name + "/");
    if (it->is_regular_file() && name.compare(0, 4, "src/") == 0 && it.depth() == 2)
      in_tree.insert(module_of(name));
  }
  for (const std::string& name : in_tree)
    EXPECT_EQ(1u, named.count(name)) << "HACKING.md's layout leaves out " << name;
  for (const std::string& name : named)
    EXPECT_EQ(1u, in_tree.count(name)) << "HACKING.md's layout names " << name
                                       << ", which is not in the tree";
}

// The installer's Send To entries as the format table makes them.
std::string send_to_script() {
  std::string create, remove;
  for (const format_info* format : all_formats()) {
    for (std::size_t i = 0; i < format->send_to_count; ++i) {
      const send_to_entry& entry = format->send_to[i];
      const std::string link = "\"$SENDTO\\" + std::string(entry.label) + ".lnk\"";
      create += "  CreateShortCut " + link + " \"$INSTDIR\\dareve.exe\" \"" + entry.options +
                "\" \"$INSTDIR\\dareve.exe\" 0\n";
      remove += "  Delete " + link + "\n";
    }
  }
  return "; The installer's Send To entries, one or more a format: written from the\n"
         "; format table, and held against it by DocsTest.SendToEntriesFollowTheFormats.\n"
         "; Files sent convert as if dropped on dareve.exe: one window, each glossary\n"
         "; in turn.\n"
         "!macro DAREVE_CREATE_SEND_TO\n" +
         create + "!macroend\n\n!macro DAREVE_DELETE_SEND_TO\n" + remove + "!macroend\n";
}

TEST(DocsTest, SendToEntriesFollowTheFormats) {
  const std::string expected = send_to_script();
  EXPECT_EQ(expected, read_text(source_dir / "packaging" / "nsis" / "send_to.nsh"))
      << "packaging/nsis/send_to.nsh must read, after a change of the format table:\n"
      << expected;
}

}  // namespace
