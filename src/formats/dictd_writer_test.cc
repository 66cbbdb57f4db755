#include "formats/dictd_writer.h"

#include <gtest/gtest.h>

#include "text/language_codes.h"

namespace {

TEST(Dictd, KeysAndHeadwordsAsTheServerLooksThemUp) {
  struct {
    const char* headword;
    const char* shown;  // dictd_headword
    const char* key;    // dictd_key of it
  } cases[] = {
      {"apple", "apple", "apple"},
      {"AT&T", "AT&T", "att"},
      {"o'clock", "o'clock", "oclock"},
      {"  Ago\xE2\x80\x83 ", "Ago", "ago"},      // an em space too
      {"ice   cream", "ice cream", "ice cream"},
      {"a . b", "a . b", "a b"},                // the runs left by a dropped mark
      {"- x", "- x", " x"},                     // as dictfmt keeps it
      {"a\xC2\xA0" "b", "a\xC2\xA0" "b", "ab"}, // a no-break space joins
      {"a\xE3\x80\x80" "b", "a b", "a b"},    // an ideographic space parts
      {"$dollar", "$dollar", "dollar"},
      {"...", "...", ""},
      {"\xC4\xB0stanbul", "\xC4\xB0stanbul", "istanbul"},                 // İ
      {"\xCE\xA3\xCE\x9F\xCE\xA6\xCE\x9F\xCE\xA3", "\xCE\xA3\xCE\x9F\xCE\xA6\xCE\x9F\xCE\xA3",
       "\xCF\x83\xCE\xBF\xCF\x86\xCE\xBF\xCF\x83"},                        // a final Σ is σ
      {"\xEF\xBC\xA1\xEF\xBC\xA2", "\xEF\xBC\xA1\xEF\xBC\xA2", "\xEF\xBD\x81\xEF\xBD\x82"},
      {"\xD9\xA3\xD9\xA4", "\xD9\xA3\xD9\xA4", "\xD9\xA3\xD9\xA4"},        // Arabic-Indic digits
      {"e\xCC\x81mile", "e\xCC\x81mile", "emile"},                        // a combining accent
      {"\xD0\x81\xD0\xB6", "\xD0\x81\xD0\xB6", "\xD1\x91\xD0\xB6"},
      {"\xE6\x9D\xB1\xE4\xBA\xAC", "\xE6\x9D\xB1\xE4\xBA\xAC", "\xE6\x9D\xB1\xE4\xBA\xAC"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.shown, dictd_headword(c.headword)) << c.headword;
    EXPECT_EQ(c.key, dictd_key(dictd_headword(c.headword))) << c.headword;
  }
}

TEST(Dictd, NumbersInBase64) {
  struct {
    std::uint64_t value;
    const char* digits;
  } cases[] = {{0, "A"}, {1, "B"}, {63, "/"}, {64, "BA"}, {4095, "//"}, {4096, "BAA"},
               {0x100000000ull, "EAAAAA"}};
  for (const auto& c : cases)
    EXPECT_EQ(c.digits, dictd_number(c.value)) << c.value;
}

TEST(Dictd, DefinitionsWrappedAt72Characters) {
  const std::string seventy_two(72, 'x');
  const auto repeat = [](const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
      out += text;
    return out;
  };
  struct {
    std::string definition, wrapped;
  } cases[] = {
      {"", ""},
      {"short", "short\n"},
      {"one\ntwo\n\n", "one\ntwo\n"},
      {seventy_two, seventy_two + "\n"},
      {seventy_two + "y", seventy_two + "\ny\n"},
      {seventy_two + " next", seventy_two + "\nnext\n"},
      {"a " + seventy_two, "a\n" + seventy_two + "\n"},
      {std::string(70, 'x') + " yy zz", std::string(70, 'x') + "\nyy zz\n"},
      // Characters, not bytes: 72 Cyrillic letters fit a line.
      {[] { std::string s; for (int i = 0; i < 73; ++i) s += "\xD0\xB0"; return s; }(),
       [] { std::string s; for (int i = 0; i < 72; ++i) s += "\xD0\xB0"; return s + "\n\xD0\xB0\n"; }()},
      // A line of ASCII and other letters: the last space of the piece
      // ends it, before the other letters or after them.
      {"a " + repeat("\xC3\xA9", 71) + "z", "a\n" + repeat("\xC3\xA9", 71) + "z\n"},
      {"ab " + repeat("\xC3\xA9", 10) + " " + std::string(70, 'x'),
       "ab " + repeat("\xC3\xA9", 10) + "\n" + std::string(70, 'x') + "\n"},
      // A continuation byte goes with the character before it.
      {seventy_two + "\x80y", seventy_two + "\x80\ny\n"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.wrapped, dictd_wrapped(c.definition)) << c.definition;
}

TEST(LanguageCodes, EnglishNamesAndCodes) {
  struct {
    const char* name;
    const char* code;
  } cases[] = {{"English", "en"}, {"FRENCH", "fr"}, {"german", "de"}, {"Modern Greek", "el"},
               {"Castilian", "es"}, {"Norwegian Bokm\xC3\xA5l", "nb"}, {"zh", "zh"},
               {"Chinese", "zh"}, {"Klingon", "und"}, {"", "und"}, {"Fran\xC3\xA7" "ais", "und"}};
  for (const auto& c : cases)
    EXPECT_STREQ(c.code, language_code(c.name)) << c.name;
}

}  // namespace
