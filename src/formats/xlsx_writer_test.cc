/*
 * Checks the two text helpers of the workbook writer against tables of inputs and expected
 * results, without writing a workbook. Both tables sit on either side of a length limit counted in
 * UTF-16 units, with inputs whose byte, character and unit counts differ.
 */
#include "formats/xlsx_writer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// `count` faces, each past U+FFFF.
std::string faces(int count) {
  std::string text;
  for (int i = 0; i < count; ++i)
    text += "\xF0\x9F\x98\x80";
  return text;
}

// The cut comes before the trailing quote is judged: for sheet 2, " 2" leaves 29 units, so 28 x's
// and "'tail" end at the quote, which becomes '_'.
TEST(XlsxWriter, SheetNames) {
  // 62 bytes but 31 units, so a limit counted in bytes would cut it too early.
  const std::string cyrillic31 = [] {
    std::string text;
    for (int i = 0; i < 31; ++i)
      text += "\xD0\x96";
    return text;
  }();
  struct {
    std::string title;
    std::size_t number;
    std::string name;
  } const cases[] = {
      {"Kitchen terms", 1, "Kitchen terms"},
      {"", 1, "Terms"},
      {"", 3, "Terms 3"},
      {"a[b]c:d*e?f/g\\h", 1, "a_b_c_d_e_f_g_h"},
      {"'quoted'", 1, "_quoted_"},
      {"it's", 1, "it's"},
      {std::string(40, 'x'), 1, std::string(31, 'x')},
      {std::string(40, 'x'), 2, std::string(29, 'x') + " 2"},
      {std::string(40, 'x'), 12, std::string(28, 'x') + " 12"},
      {cyrillic31 + "\xD0\x96", 1, cyrillic31},
      // A character past U+FFFF counts two: fifteen of them and no half.
      {faces(16), 1, faces(15)},
      {std::string(30, 'x') + "'", 1, std::string(30, 'x') + "_"},
      {std::string(28, 'x') + "'tail", 2, std::string(28, 'x') + "_ 2"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.name, xlsx_sheet_name(c.title, c.number)) << c.title << " " << c.number;
}

// A pair that straddles the limit is dropped whole: 32766 + 2 units leaves 32766, while 32765 + 2
// just fits.
TEST(XlsxWriter, CellTexts) {
  struct {
    std::string text;
    std::string cell;
    bool cut;
  } const cases[] = {
      {"plain =1+1 0012 \"quoted &<>", "plain =1+1 0012 \"quoted &<>", false},
      {"line\nbreak\ttab", "line\nbreak\ttab", false},
      {"_x0041_ and _X0041_ and _x00G1_", "_x005F_x0041_ and _X0041_ and _x00G1_", false},
      {"\xEF\xBF\xBF\xEF\xBF\xBE", "\xEF\xBF\xBD\xEF\xBF\xBD", false},
      {std::string(32767, 'a'), std::string(32767, 'a'), false},
      {std::string(32768, 'a'), std::string(32767, 'a'), true},
      // Cut at a character's end, counted as Excel counts.
      {std::string(32766, 'a') + "\xF0\x9F\x98\x80", std::string(32766, 'a'), true},
      {std::string(32765, 'a') + "\xF0\x9F\x98\x80", std::string(32765, 'a') + "\xF0\x9F\x98\x80",
       false},
      {std::string(32766, 'a') + "\xD0\x96\xD0\x96", std::string(32766, 'a') + "\xD0\x96", true},
  };
  for (const auto& c : cases) {
    // Starts as the opposite of what is expected, so a call that leaves it unset fails, also where
    // nothing is cut.
    bool cut = !c.cut;
    const std::string cell = xlsx_cell_text(c.text, &cut);
    // Compared as a bool, so a failure prints 40 bytes of the input rather than two texts of some
    // 32,767.
    EXPECT_TRUE(c.cell == cell) << c.text.substr(0, 40);
    EXPECT_EQ(c.cut, cut) << c.text.substr(0, 40);
  }
}

}  // namespace
