#include "text/html_text.h"

#include <gtest/gtest.h>

namespace {

TEST(HtmlText, WhatIsHtml) {
  struct {
    const char* text;
    bool html;
  } const cases[] = {
      // Tags of common elements, any case, attributes in every form,
      // references ended by ';'.
      {"<b>bold</b>", true},
      {"<B>upper</B> and <b>mixed</B>", true},
      {"<font color=\"red\">red</font>", true},
      {"<a href='x?a=1&b=2'>link</a>", true},
      {"<p class=note id=\"a\" hidden>text</p>", true},
      {"one<br>two<br/>three<br />four", true},
      {"<hr><img src=x.png alt=\"\"/>", true},
      {"<i>caf&eacute;</i>", true},
      {"<b>&#233; &#xE9; &#Xe9; &amp; &lt;</b>", true},
      {"<b\n>split</b >", true},
      // A quoted value ends at its own quote alone: the other quote is
      // text inside it, and any byte but that quote may stand there.
      {"<a title=\"it's\">x</a>", true},
      {"<a title='say \"hi\"'>x</a>", true},
      {"<a title=\"a > b < c & d\">x</a>", true},
      {"<a title=\"\" alt=''>x</a>", true},
      {"<a title=\"it's'>x</a>", false},
      {"<a title='say \"hi\">x</a>", false},
      {"<table><tr><td>1</td></tr></table>", true},
      {"<h1>a</h1><h6>b</h6>", true},
      {"x > y <b>still</b>", true},
      // Text that only looks like HTML.
      {"", false},
      {"plain text", false},
      {"a<b and c>d", false},
      {"if a<b and c>d then x&y; see <stdio.h>", false},
      {"<stdio.h>", false},
      {"x < y", false},
      {"AT&T", false},
      {"&amp; &eacute; without a tag", false},
      {"<b>unclosed", false},
      {"</i>", false},
      {"<b/>", false},
      {"<br></br>", false},
      {"<b><i>crossed</b></i>", false},
      {"<b>x</i>", false},
      {"<b>AT&T</b>", false},
      {"<b>&nosuch;</b>", false},
      {"<b>&amp</b>", false},
      {"<b>&#;</b>", false},
      // A reference ends with ';', numeric ones too: without it the
      // text is no HTML (a reader would show a character the glossary
      // does not hold).
      {"<b>&#233 x</b>", false},
      {"<b>&#xE9 x</b>", false},
      {"<b>&#233</b>", false},
      {"<b>&amp x</b>", false},
      {"<b>&#1234567;</b>", true},
      {"<b>&#x10FFFF;</b>", true},
      {"<b>&#x1234567;</b>", false},
      {"<b>&#12345678;</b>", false},
      {"<unknown>x</unknown>", false},
      {"<b x=\"y>z</b>", false},
      {"<b id=>x</b>", false},
      {"<bx>x</bx>", false},
      {"<b>x</b><", false},
      {"<b>x</b> & y", false},
      {"< b>x</b>", false},
      {"<b class=\"a\"id=\"b\">glued</b>", false},
      {"</b class=x>", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.html, is_html(c.text)) << c.text;
}

TEST(HtmlText, WrittenForAReader) {
  struct {
    const char* text;
    bool escape;
    const char* written;
  } const cases[] = {
      {"", true, ""},
      {"a<b & c>d", true, "a&lt;b &amp; c&gt;d"},
      {"a<b & c>d", false, "a<b & c>d"},
      {"one\ntwo\n", true, "one<br>two<br>"},
      {"<b>x</b>\n<i>y</i>", false, "<b>x</b><br><i>y</i>"},
      {"tab\tstays", true, "tab\tstays"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.written, html_text(c.text, c.escape)) << c.text;
    EXPECT_EQ(std::string(c.written).size(), html_text_size(c.text, c.escape)) << c.text;
  }
}

}  // namespace
