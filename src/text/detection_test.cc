#include "text/detection.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Detection, TheSampleHoldsTextsPastAsciiAndCountsUtf8) {
  text_sample sample;
  add_to_sample(sample, "plain ASCII tells nothing");
  EXPECT_EQ("", sample.bytes);
  add_to_sample(sample, "caf\xC3\xA9 \xE2\x82\xAC");  // two sequences
  add_to_sample(sample, "na\xEFve \x92");           // two invalid bytes
  EXPECT_EQ("caf\xC3\xA9 \xE2\x82\xAC\nna\xEFve \x92\n", sample.bytes);
  EXPECT_EQ(2, sample.multibyte);
  EXPECT_EQ(2, sample.invalid);
  EXPECT_FALSE(sample.full);
  const std::string long_text(detection_sample_size, '\xE9');
  add_to_sample(sample, long_text);
  EXPECT_TRUE(sample.full);
  const std::size_t size = sample.bytes.size();
  add_to_sample(sample, "\xE9 more");
  EXPECT_EQ(size, sample.bytes.size());
}

TEST(Detection, EveryByteOfNoSequenceIsAStrayReadAsWindows1252) {
  // A stray is a byte, not a sequence: a lead byte and the continuation
  // bytes that follow it without completing a character are each one,
  // and each reads as windows-1252.  The sample counts them as the
  // decoder does.
  struct {
    const char* text;
    long long strays;
    long long multibyte;
    const char* decoded;
  } const cases[] = {
      {"\x92", 1, 0, "\xE2\x80\x99"},                         // ’
      {"\xE2\x82x", 2, 0, "\xC3\xA2\xE2\x80\x9Ax"},           // a cut euro sign
      {"\xF0\x9F\x98", 3, 0, "\xC3\xB0\xC5\xB8\xCB\x9C"},      // a cut emoji at the end
      {"\xE2\x82\xF0\x9F\x98", 5, 0,
       "\xC3\xA2\xE2\x80\x9A\xC3\xB0\xC5\xB8\xCB\x9C"},       // two cut sequences
      {"\xC0\xAF", 2, 0, "\xC3\x80\xC2\xAF"},                   // an overlong '/'
      {"\xED\xA0\x80", 3, 0, "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},   // a surrogate
      {"\x80\x80", 2, 0, "\xE2\x82\xAC\xE2\x82\xAC"},           // lone continuations
      {"\xC3\xA9\xE2\x82\xAC\x92", 1, 2, "\xC3\xA9\xE2\x82\xAC\xE2\x80\x99"},
      {"caf\xC3\xA9", 0, 1, "caf\xC3\xA9"},
  };
  for (const auto& c : cases) {
    const std::string text = c.text;
    text_sample sample;
    add_to_sample(sample, text);
    EXPECT_EQ(c.strays, sample.invalid) << text;
    EXPECT_EQ(c.multibyte, sample.multibyte) << text;
    std::string out(utf8_room(text.size()), '\0');
    decode_counts counts;
    out.resize(decode_to_utf8(utf8_with_strays, reinterpret_cast<const unsigned char*>(text.data()),
                              text.size(), &out[0], counts));
    EXPECT_EQ(c.decoded, out) << text;
    EXPECT_EQ(c.strays, counts.strays) << text;
    EXPECT_EQ(c.multibyte, counts.multibyte) << text;
    EXPECT_EQ(0, counts.replaced) << text;
  }
}

TEST(Detection, Utf8ByItsCountThenTheDetectorsName) {
  // One invalid byte per twenty valid sequences at most is UTF-8.
  auto sample_of = [](int sequences, int invalid) {
    text_sample sample;
    std::string text;
    for (int i = 0; i < sequences; ++i)
      text += "\xC3\xA9";
    text += std::string(static_cast<std::size_t>(invalid), '\x92');
    add_to_sample(sample, text);
    return sample;
  };
  EXPECT_EQ(detection::utf8, decide_encoding(sample_of(20, 1)).how);
  EXPECT_EQ(&utf8_with_strays, decide_encoding(sample_of(20, 1)).text_encoding);
  EXPECT_EQ(detection::utf8, decide_encoding(sample_of(0, 0)).how);
  EXPECT_NE(detection::utf8, decide_encoding(sample_of(20, 2)).how);
  // The detector's names, as read.
  const text_sample empty;
  struct {
    const char* name;
    const char* read_as;  // nullptr: none of ours
  } const names[] = {
      {"WINDOWS-1251", "windows-1251"}, {"ISO-8859-1", "windows-1252"},
      {"ISO-8859-7", "windows-1253"},   {"ISO-8859-8", "windows-1255"},
      {"ISO-8859-9", "windows-1254"},   {"ISO-8859-13", "windows-1257"},
      {"TIS-620", "windows-874"},       {"ISO-8859-11", "windows-874"},
      {"ISO-8859-2", "iso-8859-2"},     {"KOI8-R", "koi8-r"},
      {"IBM866", "ibm866"},             {"UHC", "cp949"},
      {"EUC-KR", "cp949"},              {"BIG5", "cp950"},
      {"SHIFT_JIS", "cp932"},           {"GB18030", "cp936"},
      {"MAC-CYRILLIC", nullptr},        {"EUC-JP", nullptr},
      {"", nullptr},
  };
  for (const auto& n : names) {
    const encoding* enc = detected_encoding(n.name, empty);
    EXPECT_STREQ(n.read_as, enc != nullptr ? enc->name : nullptr) << n.name;
  }
  // GB18030 is cp936 only when every byte decodes there.
  text_sample four_byte;
  add_to_sample(four_byte, "\x81\x30\x81\x30");  // GB18030's four-byte form
  EXPECT_EQ(nullptr, detected_encoding("GB18030", four_byte));
}

}  // namespace
