// Text as HTML readers render it: which texts are HTML, and plain text
// written so that a reader shows it as it is.
#ifndef DAREVE_TEXT_HTML_TEXT_H_
#define DAREVE_TEXT_HTML_TEXT_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "text/byte_scan.h"

// Returns true when `text` is HTML that a reader renders as its author
// meant: it holds at least one tag, and every '<' in it opens a
// well-formed start or end tag of a common element of HTML (a, b, br, div,
// font, i, p, span, table, ...; names in any ASCII letter case) whose
// attributes are `name`, `name=value`, `name="value"` or `name='value'`;
// the tags nest properly, and only br, hr and img stand alone (they alone
// take the form <br/>); every '&' outside an attribute's value begins a
// character reference ended by ';' (&amp;, &#233;, &#xE9;, or a name of
// HTML's list).  Text without a tag is no HTML, references or not.
bool is_html(std::string_view text);

// The escapes of text written for an HTML reader: each line break
// "<br>"; escaped, '&', '<' and '>' as "&amp;", "&lt;" and "&gt;" too.
constexpr escape html_break_list[] = {{'\n', "<br>"}};
constexpr escape html_escape_list[] = {
    {'\n', "<br>"}, {'&', "&amp;"}, {'<', "&lt;"}, {'>', "&gt;"}};
constexpr escape_table html_breaks = escapes_of(html_break_list);
constexpr escape_table html_escapes = escapes_of(html_escape_list);

// The table `text` is written by: with `escape`, the markup's bytes too.
constexpr const escape_table& html_table(bool escape) {
  return escape ? html_escapes : html_breaks;
}

// The bytes `text` takes as written by put_html_text.
inline std::uint64_t html_text_size(std::string_view text, bool escape) {
  return escaped_size(text, html_table(escape));
}

// Passes `text` to `out` as an HTML reader shows it (html_table).
// Returns false as soon as `out` does.
template <typename Out>
bool put_html_text(std::string_view text, bool escape, Out out) {
  return put_escaped(text, html_table(escape), out);
}

// Returns `text` as put_html_text writes it.
std::string html_text(std::string_view text, bool escape);

#endif  // DAREVE_TEXT_HTML_TEXT_H_
