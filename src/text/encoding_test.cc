/*
 * Checks the encoding list from outside, through name lookup, the printed list and decoding. The
 * lookup and list tests compare exact strings, so a change to the names, the labels or their order
 * in the tables shows up here. The two ASCII tests guard what the rest of the program leans on:
 * the decoder copies printable runs without consulting a table, and terms can be written before
 * their encoding is known. The last test pins four Macintosh bytes to exact UTF-8.
 */
#include "text/encoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The name of the encoding `label` finds, or "<unknown>".
std::string found(const char* label) {
  // A null result becomes a printable word, since a std::string cannot be built from nullptr;
  // cases for unknown names expect that same word.
  const encoding* enc = find_encoding(label);
  return enc != nullptr ? enc->name : "<unknown>";
}

TEST(Encoding, LabelsAsPeopleTypeThem) {
  // The lookup compares whole names without trimming, so "utf-8 " with its trailing space is
  // unknown.
  struct {
    const char* label;
    const char* name;
  } cases[] = {
      // Our own names and the names 1.2.0 knew, in any letter case.
      {"windows-1251", "windows-1251"}, {"CP1251", "windows-1251"}, {"utf8", "utf-8"},
      {"mac-roman", "macintosh"}, {"cp437", "ibm437"}, {"cp850", "ibm850"},
      {"cp874", "windows-874"}, {"list", "<unknown>"},
      // The Encoding Standard's labels of the encodings we have.
      {"shift_jis", "cp932"}, {"SJIS", "cp932"}, {"ms_kanji", "cp932"}, {"ms932", "cp932"},
      {"windows-31j", "cp932"}, {"x-sjis", "cp932"},
      {"gbk", "cp936"}, {"gb2312", "cp936"}, {"x-gbk", "cp936"}, {"chinese", "cp936"},
      {"csgb2312", "cp936"}, {"iso-ir-58", "cp936"},
      {"big5", "cp950"}, {"csbig5", "cp950"}, {"x-x-big5", "cp950"},
      {"euc-kr", "cp949"}, {"ks_c_5601-1987", "cp949"}, {"korean", "cp949"},
      {"windows-949", "cp949"},
      {"cyrillic", "iso-8859-5"}, {"iso-ir-144", "iso-8859-5"},
      {"koi8", "koi8-r"}, {"koi", "koi8-r"}, {"cskoi8r", "koi8-r"}, {"koi8-u", "koi8-u"},
      {"mac", "macintosh"}, {"x-mac-roman", "macintosh"}, {"csmacintosh", "macintosh"},
      {"866", "ibm866"}, {"cp866", "ibm866"}, {"csibm866", "ibm866"},
      {"x-cp1251", "windows-1251"}, {"unicode-1-1-utf-8", "utf-8"},
      {"ascii", "windows-1252"}, {"US-ASCII", "windows-1252"},
      {"ansi_x3.4-1968", "windows-1252"},
      // Labels that spell an ISO table keep it (the standard reads them as
      // windows-1252, -1254 and -874).
      {"latin1", "iso-8859-1"}, {"l1", "iso-8859-1"}, {"iso88591", "iso-8859-1"},
      {"latin5", "iso-8859-9"}, {"l5", "iso-8859-9"}, {"iso-8859-9", "iso-8859-9"},
      {"tis-620", "iso-8859-11"}, {"iso-8859-11", "iso-8859-11"},
      {"dos-874", "windows-874"},
      // Encodings we do not have.
      {"koi8-ru", "<unknown>"}, {"big5-hkscs", "<unknown>"}, {"euc-jp", "<unknown>"},
      {"iso-2022-jp", "<unknown>"}, {"gb18030", "<unknown>"}, {"utf-16le", "<unknown>"},
      {"x-mac-cyrillic", "<unknown>"}, {"", "<unknown>"}, {"utf-8 ", "<unknown>"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.name, found(c.label)) << c.label;
}

TEST(Encoding, ListNamesEachEncodingWithItsLabels) {
  std::FILE* out = std::tmpfile();
  ASSERT_NE(nullptr, out);
  print_encoding_names(out);
  // C requires a repositioning or a flush between writing a stream and reading it back.
  std::rewind(out);
  std::string list;
  for (int ch; (ch = std::fgetc(out)) != EOF;)
    list += static_cast<char>(ch);
  std::fclose(out);
  EXPECT_EQ(0u, list.find("utf-8: unicode-1-1-utf-8, unicode11utf8, unicode20utf8, utf8, "
                          "x-unicode20utf8\nwindows-1250: cp1250, x-cp1250\n"))
      << list;
  // An encoding without labels prints its name alone: the ": " comes only with a first label.
  EXPECT_NE(std::string::npos, list.find("\niso-8859-16\n")) << list;
  EXPECT_NE(std::string::npos,
            list.find("\ncp932: csshiftjis, ms932, ms_kanji, shift-jis, shift_jis, sjis, "
                      "windows-31j, x-sjis\n"))
      << list;
  // One line per encoding, so adding one to the list changes this number.
  EXPECT_EQ(36, std::count(list.begin(), list.end(), '\n'));
}

TEST(Encoding, PrintableAsciiIsItselfInEveryTable) {
  // The decoder copies runs of it as they are.
  for (const char* name : {"windows-1250", "windows-1251", "windows-1252", "windows-1253",
                           "windows-1254", "windows-1255", "windows-1256", "windows-1257",
                           "windows-1258", "windows-874", "iso-8859-1", "iso-8859-2",
                           "iso-8859-3", "iso-8859-4", "iso-8859-5", "iso-8859-6",
                           "iso-8859-7", "iso-8859-8", "iso-8859-9", "iso-8859-10",
                           "iso-8859-11", "iso-8859-13", "iso-8859-14", "iso-8859-15",
                           "iso-8859-16", "koi8-r", "koi8-u", "ibm866", "ibm437", "ibm850",
                           "macintosh", "cp932", "cp936", "cp949", "cp950"}) {
    // utf-8 is left out of the names above because its table is nullptr, which the loop below
    // would dereference.
    const encoding* enc = find_encoding(name);
    ASSERT_NE(nullptr, enc) << name;
    for (unsigned byte = 0x20; byte <= 0x7E; ++byte)
      EXPECT_EQ(byte, enc->table->points[byte]) << name << " " << byte;
  }
}

TEST(Encoding, AsciiReadsAlikeInEveryEncoding) {
  // --encoding auto writes the terms before the first byte past ASCII
  // before it knows the encoding.
  std::FILE* out = std::tmpfile();
  ASSERT_NE(nullptr, out);
  print_encoding_names(out);
  std::rewind(out);
  // No name finds utf8_with_strays, so it is put in by hand; standing first, it also gives the
  // text the others are compared with.
  std::vector<const encoding*> every = {&utf8_with_strays};
  for (char line[512]; std::fgets(line, sizeof line, out) != nullptr;) {
    // Cuts "utf-8: unicode-1-1-utf-8, ..." to "utf-8", and a line without labels at its line
    // break. Labels may hold a colon themselves, but they come after the first one.
    line[std::strcspn(line, ":\n")] = '\0';
    every.push_back(find_encoding(line));
    ASSERT_NE(nullptr, every.back()) << line;
  }
  std::fclose(out);
  // Keeps the comparisons below from passing on a nearly empty list.
  ASSERT_GT(every.size(), 30u);
  std::string ascii;
  // Starts at 1 because decode_to_utf8 takes no zero byte.
  for (int byte = 1; byte < 0x80; ++byte)
    ascii += static_cast<char>(byte);
  // After the 0x7F before it, this tail decodes to "\n\t x\n y\n " with keep_breaks; with
  // runs_as_space, 0x7F CR LF TAB together give one space, and so do LF and ESC.
  ascii += "\r\n\t x\r y\n\x1B";
  const auto* bytes = reinterpret_cast<const unsigned char*>(ascii.data());
  for (controls keep : {controls::runs_as_space, controls::keep_breaks}) {
    std::string first;
    for (const encoding* enc : every) {
      std::string decoded(utf8_room(ascii.size()), '\0');
      // Fresh for each decoding, since the decoder adds to the counts and does not reset them.
      decode_counts counts;
      decoded.resize(decode_to_utf8(*enc, bytes, ascii.size(), &decoded[0], counts, keep));
      if (enc == every.front())
        first = decoded;
      EXPECT_EQ(first, decoded) << enc->name;
      EXPECT_EQ(0, counts.replaced + counts.strays + counts.multibyte) << enc->name;
    }
  }
}

TEST(Encoding, MacintoshIsApplesCurrentTable) {
  const encoding* mac = find_encoding("macintosh");
  ASSERT_NE(nullptr, mac);
  const unsigned char stored[] = {0xDB, 0xBD, 0xF0, 0xA4};
  char out[utf8_room(sizeof stored)];
  decode_counts counts;
  // Four bytes become 3 + 2 + 3 + 2 = 10; the length is needed below because no terminator is
  // written.
  std::size_t length = decode_to_utf8(*mac, stored, sizeof stored, out, counts);
  // The euro sign, the Greek capital omega, the Apple logo, the section sign.
  EXPECT_EQ("\xE2\x82\xAC\xCE\xA9\xEF\xA3\xBF\xC2\xA7", std::string(out, length));
  EXPECT_EQ(0, counts.replaced);
}

}  // namespace
