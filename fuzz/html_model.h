// The fuzz oracle of the HTML rule: which definitions a dictionary of
// HTML keeps as they are, and what it stores for each, written from the
// rule's words alone and slowly.  It shares nothing with the program but
// the names of HTML's character references.
#ifndef DAREVE_FUZZ_HTML_MODEL_H_
#define DAREVE_FUZZ_HTML_MODEL_H_

#include <string>

// Returns true when `text` is HTML by the rule: it holds at least one
// tag; it is made of text without '<' or '&', tags and references alone;
// each tag names one of the common elements (any ASCII case), its
// attributes `name`, `name=value`, `name="value"` or `name='value'`, each
// after white space; an end tag has no attribute; only br, hr and img
// stand alone, and only they take "/>"; the tags nest; a reference is
// "&#" and 1 to 7 decimal digits, "&#x" and 1 to 6 hex digits, or a name
// of HTML's list, each ended by ';'.
bool model_is_html(const std::string& text);

// `text` as a dictionary of HTML stores it: each LF "<br>", and with
// `escape` '&', '<' and '>' as "&amp;", "&lt;" and "&gt;".
std::string model_html_text(const std::string& text, bool escape);

#endif  // DAREVE_FUZZ_HTML_MODEL_H_
