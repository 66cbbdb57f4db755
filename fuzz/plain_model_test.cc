// The model on a few hand-made streams, so that a fault of the model is
// never taken for one of the program.
#include "plain_model.h"

#include <gtest/gtest.h>

#include "dictionary_model.h"
#include "html_model.h"

#include <string>

namespace {

std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values)
    out += static_cast<char>(v);
  return out;
}

TEST(PlainModel, HandMadeStreams) {
  struct {
    std::string records;
    const char* blocks;
    long count;
  } cases[] = {
      {"", "", 0},
      // One term, inline length 8; one of type 2 stepped over.
      {bytes({0xD1, 0x03}) + "cat" + bytes({0x00, 0x03}) + "pet" + bytes({0x52}) + "x",
       "cat\r\npet\r\n\r\n", 1},
      // A one-byte length; a headword cut at '$', a definition at '*'.
      {bytes({0x01, 0x0C, 0x04}) + "Ab$c" + bytes({0x00, 0x05}) + "d*e f", "Ab\r\nd\r\n\r\n", 1},
      // Headwords not beginning with a letter are neither written nor counted.
      {bytes({0x81, 0x01}) + "2" + bytes({0x00, 0x00}) + bytes({0x51, 0x00}), "", 0},
      // A zero byte ends a text; a definition longer than stated is cut.
      {bytes({0x01, 0x09, 0x03}) + std::string("a\0b", 3) + bytes({0x00, 0x02}) + "xyz",
       "a\r\nxy\r\n\r\n", 1},
      // A lead byte claiming no payload: the fields come from what follows,
      // and the next record starts right after the lead.
      {bytes({0x41, 0x01, 0x41, 0x00, 0x00}), "A\r\n\r\n\r\n", 1},
      // Length bytes cut short end the stream.
      {bytes({0x11, 0x00}), "", 0},
      // The stream ends inside the definition.
      {bytes({0x01, 0x20, 0x02}) + "ok" + bytes({0x00, 0x09}) + "par", "ok\r\npar\r\n\r\n", 1},
  };
  for (const auto& c : cases) {
    model_output out = model_writing_stage(c.records);
    EXPECT_EQ(c.blocks, out.blocks);
    EXPECT_EQ(c.count, out.count);
  }
}

TEST(PlainModel, LongDefinitionsAndTheConsole) {
  std::string definition(1500, 'd');
  std::string payload = bytes({0x01, 'w', 0x05, 0xDC}) + definition;
  std::string records = bytes({0x11, 0x05, 0xE0}) + payload;
  model_output out = model_writing_stage(records);
  EXPECT_EQ("w\r\n" + std::string(1019, 'd') + "\r\n\r\n", out.blocks);
  EXPECT_EQ(1, out.texts_cut);  // the definition, cut at 1019 bytes
  EXPECT_EQ("gls filename:x.gls\nwriting GLS0 terms written to file!\n", model_console("x.gls", 0));
  EXPECT_EQ("gls filename:x.gls\nwriting GLS100 terms written to file!\n",
            model_console("x.gls", 100));
  EXPECT_EQ("gls filename:x.gls\nwriting GLS..250 terms written to file!\n",
            model_console("x.gls", 250));
}

TEST(PlainModel, FullText) {
  // A headword above 0x7F or led by a digit begins a term, one led by '#'
  // does not; every byte is kept but control runs, which become one
  // space; '$' still cuts a headword.
  std::string records = bytes({0x01, 0x0E, 0x04}) + "\xC3\xA9t$" + bytes({0x00, 0x07}) +
                        "a\r\n*b\t\x7F" + bytes({0x01, 0x06, 0x01}) + "2" +
                        bytes({0x00, 0x02}) + "no" + bytes({0x01, 0x06, 0x01}) + "#" +
                        bytes({0x00, 0x02}) + "no";
  model_output out = model_writing_stage(records, true);
  EXPECT_EQ("\xC3\xA9t\r\na *b \r\n\r\n2\r\nno\r\n\r\n", out.blocks);
  EXPECT_EQ(2, out.count);
  EXPECT_EQ(3, out.term_records);
  EXPECT_EQ(1, out.left_out);
  model_output plain = model_writing_stage(records);
  EXPECT_EQ(0, plain.count);
  EXPECT_EQ(3, plain.left_out);
  std::string definition(1500, 'd');
  std::string long_term = bytes({0x11, 0x05, 0xE0, 0x01, 'w', 0x05, 0xDC}) + definition;
  EXPECT_EQ("w\r\n" + definition + "\r\n\r\n", model_writing_stage(long_term, true).blocks);
}

TEST(PlainModel, TabSeparated) {
  // One record of 21 bytes stating a definition of 255: it ends with the
  // record.  An empty headword is left out.
  std::string payload = bytes({0x06}) + "a\tb$cd" + bytes({0x00, 0xFF}) + "x\\y\r\nz\x01\x02w\t!";
  std::string records = bytes({0x01, static_cast<int>(payload.size())}) + payload +
                        bytes({0x81, 0x00});
  model_output out = model_tsv(records);
  EXPECT_EQ("a b\tx\\\\y\\nz w\\t!\n", out.blocks);
  EXPECT_EQ(1, out.count);
  EXPECT_EQ(2, out.term_records);
  EXPECT_EQ(1, out.left_out);
  // Bytes that are no UTF-8 are one U+FFFD each.
  model_output bad = model_tsv(bytes({0xC1, 0x01, 0xE9, 0x00, 0x01, 0xE9}));
  EXPECT_EQ("\xEF\xBF\xBD\t\xEF\xBF\xBD\n", bad.blocks);
  EXPECT_EQ(2, bad.replaced);
}

}  // namespace

// The dictionary formats' model, on hand-made texts.
TEST(HtmlModel, TheRulesWords) {
  for (const char* html : {"<b>bold</b> <br/> caf&eacute;", "<a href='x&y'>x</a>",
                           "<a title=\"it's\">x</a>", "<P CLASS=x>&#233;&#xE9;</p>",
                           "<img src=a.png alt=\"\" /><hr>"})
    EXPECT_TRUE(model_is_html(html)) << html;
  for (const char* text : {"a<b and c>d", "<b>AT&T</b>", "<b>open", "&amp; alone",
                           "<b>&#233 x</b>", "<a title='x\">y</a>", "<br></br>", "<b/>",
                           "<b class=a id=b/>", "</b x>", "<b>x</i>"})
    EXPECT_FALSE(model_is_html(text)) << text;
  EXPECT_EQ("a<br>&amp;&lt;b&gt;", model_html_text("a\n&<b>", true));
  EXPECT_EQ("a<br>&<b>", model_html_text("a\n&<b>", false));
}

TEST(DictionaryModel, WrapsAndKeys) {
  const std::string seventy_two(72, 'x');
  EXPECT_EQ("", model_dictd_wrapped("\n\n"));
  EXPECT_EQ(seventy_two + "\n", model_dictd_wrapped(seventy_two));
  EXPECT_EQ(seventy_two + "\nyz\n", model_dictd_wrapped(seventy_two + " yz"));
  EXPECT_EQ(seventy_two + "\nxy\n", model_dictd_wrapped(seventy_two + "xy"));
  EXPECT_EQ("a b\nc\n", model_dictd_wrapped("a b\nc\n\n"));
  EXPECT_EQ("x\n" + std::string(71, 'y') + "\n", model_dictd_wrapped("x " + std::string(71, 'y')));
  EXPECT_EQ("Ice Cream", model_dictd_headword(" Ice \t Cream "));
  EXPECT_EQ("icecream ice", model_dictd_key("Ice-Cream, ice"));
  EXPECT_EQ("\xC3\xBC" "ber", model_dictd_key("\xC3\x9C" "ber!"));
}
