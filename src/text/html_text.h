// Text as HTML readers render it: which texts are HTML, and plain text
// written so that a reader shows it as it is.
#ifndef DAREVE_TEXT_HTML_TEXT_H_
#define DAREVE_TEXT_HTML_TEXT_H_

#include <cstdint>
#include <string>
#include <string_view>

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

// The bytes `text` takes as written by put_html_text.
std::uint64_t html_text_size(std::string_view text, bool escape);

// Passes `text` to `out` as an HTML reader shows it: each line break
// "<br>", and, when `escape`, '&', '<' and '>' as "&amp;", "&lt;" and
// "&gt;".  Returns false as soon as `out` does.
template <typename Out>
bool put_html_text(std::string_view text, bool escape, Out out);

// Returns `text` as put_html_text writes it.
std::string html_text(std::string_view text, bool escape);

// --- Implementation of the template ---

namespace html_text_detail {

// The index of the first byte of `text` from `at` on that put_html_text
// writes otherwise, or its size.
std::size_t next_special(std::string_view text, std::size_t at, bool escape);

// What the byte `ch` is written as.
std::string_view written_as(char ch);

}  // namespace html_text_detail

template <typename Out>
bool put_html_text(std::string_view text, bool escape, Out out) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t special = html_text_detail::next_special(text, at, escape);
    if (special > at && !out(text.substr(at, special - at)))
      return false;
    if (special == text.size())
      break;
    if (!out(html_text_detail::written_as(text[special])))
      return false;
    at = special + 1;
  }
  return true;
}

#endif  // DAREVE_TEXT_HTML_TEXT_H_
