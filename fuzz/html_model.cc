/*
 * Judges a text in one pass from left to right, with a reader whose position the helpers share and
 * advance. model_is_html hands each '&' to reference and each '<' to read_tag, which calls
 * attribute for what follows the name. The first refusal ends the judgement, so the reader's
 * position after one does not matter. A stack of open element names checks the nesting.
 * model_html_text works apart from this and does not ask whether its text is HTML.
 */
#include "html_model.h"

#include <set>
#include <vector>

#include "text/html_entities.h"

namespace {

const std::set<std::string>& element_names() {
  static const std::set<std::string> names = {
      "a",     "abbr",   "b",      "big", "blockquote", "br",    "cite", "code",  "dd",
      "del",   "dfn",    "div",    "dl",  "dt",         "em",    "font", "h1",    "h2",
      "h3",    "h4",     "h5",     "h6",  "hr",         "i",     "img",  "ins",   "kbd",
      "li",    "ol",     "p",      "pre", "q",          "s",     "samp", "small", "span",
      "strike", "strong", "sub",   "sup", "table",      "tbody", "td",   "tfoot", "th",
      "thead", "tr",     "tt",     "u",   "ul",         "var"};
  return names;
}

// These names are never pushed on the stack, so "</br>" finds no match there and is refused.
bool stands_alone(const std::string& name) {
  return name == "br" || name == "hr" || name == "img";
}

// Refusing '\0' stops take_all at the end of the text, where peek returns it.
bool one_of(char ch, const std::string& set) {
  return ch != '\0' && set.find(ch) != std::string::npos;
}

const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
const std::string digits = "0123456789";
const std::string hex_digits = "0123456789abcdefABCDEF";
const std::string white_space = " \t\n\r\f";
// What ends a value without quotes.
const std::string ends_a_bare_value = " \t\n\r\f\"'=<>`";

// A reader over the text: `peek` gives '\0' past its end.
struct reader {
  // Borrowed, so the text must outlive the reader.
  const std::string& text;
  std::size_t at = 0;
  char peek(std::size_t ahead = 0) const {
    return at + ahead < text.size() ? text[at + ahead] : '\0';
  }
  // Takes the longest run of bytes of `set` and returns it.
  std::string take_all(const std::string& set) {
    std::string run;
    while (one_of(peek(), set))
      run += text[at++];
    return run;
  }
};

// A reference at '&': true when well formed, the reader past it.
bool reference(reader& r) {
  ++r.at;
  if (r.peek() == '#') {
    ++r.at;
    std::string number;
    std::size_t most = 7;
    if (r.peek() == 'x' || r.peek() == 'X') {
      ++r.at;
      number = r.take_all(hex_digits);
      most = 6;
    } else {
      number = r.take_all(digits);
    }
    // Digits are counted, not valued: "&#9999999;" passes, while "&#00000065;" fails with eight
    // digits.
    if (number.empty() || number.size() > most || r.peek() != ';')
      return false;
    ++r.at;
    return true;
  }
  const std::string name = r.take_all(letters + digits);
  if (name.empty() || r.peek() != ';')
    return false;
  ++r.at;
  static const std::set<std::string> known(html_entities::names,
                                           html_entities::names + html_entities::name_count);
  // The ';' is put back for the lookup, so a listed name without one never matches.
  return known.count(name + ";") == 1;
}

// One attribute: true when well formed, the reader past it.
bool attribute(reader& r) {
  if (!one_of(r.peek(), letters))
    return false;
  r.take_all(letters + digits + "-_:.");
  // A bare name is complete here; read_tag judges what comes next, so "a =b" fails there at the
  // '='.
  if (r.peek() != '=')
    return true;
  ++r.at;
  const char quote = r.peek();
  if (quote == '"' || quote == '\'') {
    // Anything but this same quote, up to it.
    const std::size_t close = r.text.find(quote, r.at + 1);
    // A quoted value may be empty or hold '<', '>' and '&', none of which is examined.
    if (close == std::string::npos)
      return false;
    r.at = close + 1;
    return true;
  }
  std::string value;
  // '/' does not end a bare value: in "<br a=b/>" the value is "b/" and the tag closes at '>'.
  while (r.peek() != '\0' && !one_of(r.peek(), ends_a_bare_value))
    value += r.text[r.at++];
  return !value.empty();
}

struct tag {
  std::string name;  // lower case
  bool end = false;
  bool alone = false;  // written <br/>
};

// A tag at '<': true when well formed, the reader past it.
bool read_tag(reader& r, tag& t) {
  ++r.at;
  if (r.peek() == '/') {
    t.end = true;
    ++r.at;
  }
  if (!one_of(r.peek(), letters))
    return false;
  for (char ch : r.take_all(letters + digits))
    t.name += static_cast<char>(one_of(ch, "ABCDEFGHIJKLMNOPQRSTUVWXYZ") ? ch - 'A' + 'a' : ch);
  if (element_names().count(t.name) == 0)
    return false;
  for (;;) {
    // Measured afresh before each attribute, so the second one in "<a b='1'c='2'>" is refused for
    // want of white space.
    const bool spaced = !r.take_all(white_space).empty();
    if (r.peek() == '>') {
      ++r.at;
      return true;
    }
    if (r.peek() == '/' && r.peek(1) == '>' && !t.end && stands_alone(t.name)) {
      r.at += 2;
      t.alone = true;
      return true;
    }
    // An end tag may have white space before its '>' but nothing else.
    if (t.end || !spaced || !attribute(r))
      return false;
  }
}

}  // namespace

bool model_is_html(const std::string& text) {
  reader r{text};
  std::vector<std::string> open;
  bool any_tag = false;
  while (r.at < text.size()) {
    const char ch = text[r.at];
    if (ch == '&') {
      if (!reference(r))
        return false;
    } else if (ch == '<') {
      tag t;
      if (!read_tag(r, t))
        return false;
      any_tag = true;
      if (t.end) {
        // In "<b><i></b>" the innermost open name is "i", so the end tag is refused.
        if (open.empty() || open.back() != t.name)
          return false;
        open.pop_back();
      } else if (!stands_alone(t.name)) {
        open.push_back(t.name);
      }
    } else {
      // A '>' outside a tag counts as plain text.
      ++r.at;
    }
  }
  return any_tag && open.empty();
}

// Each input byte is looked at once, so the '<' of an added "<br>" is not escaped: with escape,
// "a", LF, "<" gives "a<br>&lt;".
std::string model_html_text(const std::string& text, bool escape) {
  std::string out;
  for (char ch : text) {
    if (ch == '\n')
      out += "<br>";
    else if (escape && ch == '&')
      out += "&amp;";
    else if (escape && ch == '<')
      out += "&lt;";
    else if (escape && ch == '>')
      out += "&gt;";
    else
      out += ch;
  }
  return out;
}
