#include "text/html_text.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/text_buffer.h"
#include "text/ascii.h"
#include "text/html_entities.h"

namespace {

// The elements whose tags make a text HTML: the common ones of text,
// lists and tables, in order.
constexpr const char* elements[] = {
    "a",     "abbr",   "b",     "big",    "blockquote", "br",   "cite", "code", "dd",
    "del",   "dfn",    "div",   "dl",     "dt",         "em",   "font", "h1",   "h2",
    "h3",    "h4",     "h5",    "h6",     "hr",         "i",    "img",  "ins",  "kbd",
    "li",    "ol",     "p",     "pre",    "q",          "s",    "samp", "small", "span",
    "strike", "strong", "sub",  "sup",    "table",      "tbody", "td",  "tfoot", "th",
    "thead", "tr",     "tt",    "u",      "ul",         "var",
};
constexpr int element_count = sizeof elements / sizeof elements[0];

// Returns true when the element `index` stands alone: it has no end tag.
bool stands_alone(int index) {
  const char* name = elements[index];
  return std::strcmp(name, "br") == 0 || std::strcmp(name, "hr") == 0 ||
         std::strcmp(name, "img") == 0;
}

// HTML's white space between a tag's parts.
bool is_tag_space(char ch) {
  return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\f';
}

// The element named by the letters and digits of `text` from `*at`, any
// ASCII letter case, its index; -1 when there is no such element.  Moves
// *at past the name.
int element_at(std::string_view text, std::size_t* at) {
  const std::size_t start = *at;
  if (start >= text.size() || !is_ascii_letter(text[start]))
    return -1;
  std::size_t end = start;
  while (end < text.size() && (is_ascii_letter(text[end]) || is_ascii_digit(text[end])))
    ++end;
  *at = end;
  for (int i = 0; i < element_count; ++i) {
    const char* name = elements[i];
    std::size_t length = std::strlen(name);
    if (length != end - start)
      continue;
    std::size_t k = 0;
    while (k < length && lower_ascii(text[start + k]) == name[k])
      ++k;
    if (k == length)
      return i;
  }
  return -1;
}

// Moves *at past one attribute, `name`, `name=value`, `name="value"` or
// `name='value'`.  Returns false when there is none there.
bool skip_attribute(std::string_view text, std::size_t* at) {
  std::size_t i = *at;
  if (i >= text.size() || !is_ascii_letter(text[i]))
    return false;
  while (i < text.size() && (is_ascii_letter(text[i]) || is_ascii_digit(text[i]) ||
                             text[i] == '-' || text[i] == '_' || text[i] == ':' || text[i] == '.'))
    ++i;
  if (i < text.size() && text[i] == '=') {
    ++i;
    if (i < text.size() && (text[i] == '"' || text[i] == '\'')) {
      const std::size_t close = text.find(text[i], i + 1);
      if (close == std::string_view::npos)
        return false;
      i = close + 1;
    } else {
      const std::size_t start = i;
      while (i < text.size() && !is_tag_space(text[i]) &&
             std::strchr("\"'=<>`", text[i]) == nullptr)
        ++i;
      if (i == start)
        return false;
    }
  }
  *at = i;
  return true;
}

// A tag read at a '<'.
struct tag {
  int element;   // its index in `elements`
  bool closing;  // an end tag
};

// Reads the tag that begins at `text[*at]`, a '<', and moves *at past
// it.  Returns false when no well-formed tag of an element of ours
// begins there.
bool read_tag(std::string_view text, std::size_t* at, tag* found) {
  std::size_t i = *at + 1;
  found->closing = i < text.size() && text[i] == '/';
  if (found->closing)
    ++i;
  found->element = element_at(text, &i);
  if (found->element < 0)
    return false;
  for (;;) {
    const std::size_t before_space = i;
    while (i < text.size() && is_tag_space(text[i]))
      ++i;
    if (i >= text.size())
      return false;
    if (text[i] == '>')
      break;
    if (text[i] == '/' && !found->closing && stands_alone(found->element) &&
        i + 1 < text.size() && text[i + 1] == '>') {
      ++i;
      break;
    }
    // Attributes are parted from the name and from each other by space,
    // and an end tag has none.
    if (found->closing || i == before_space || !skip_attribute(text, &i))
      return false;
  }
  *at = i + 1;
  return true;
}

// Returns true when `name` (with its ';') is a name of HTML's list.
bool is_entity_name(std::string_view name) {
  const char* const* end = html_entities::names + html_entities::name_count;
  const char* const* found = std::lower_bound(
      html_entities::names, end, name,
      [](const char* entry, std::string_view key) { return std::string_view(entry) < key; });
  return found != end && std::string_view(*found) == name;
}

// Reads the character reference that begins at `text[*at]`, a '&', and
// moves *at past it.  Returns false when none, ended by ';', begins there.
bool read_reference(std::string_view text, std::size_t* at) {
  std::size_t i = *at + 1;
  if (i < text.size() && text[i] == '#') {
    ++i;
    const bool hex = i < text.size() && (text[i] == 'x' || text[i] == 'X');
    if (hex)
      ++i;
    const std::size_t digits = i;
    while (i < text.size() && (hex ? is_hex_digit(text[i]) : is_ascii_digit(text[i])))
      ++i;
    if (i == digits || i - digits > (hex ? 6u : 7u))
      return false;
  } else {
    const std::size_t name = i;
    while (i < text.size() && (is_ascii_letter(text[i]) || is_ascii_digit(text[i])))
      ++i;
    if (i == name || i >= text.size() || text[i] != ';' ||
        !is_entity_name(text.substr(name, i + 1 - name)))
      return false;
  }
  if (i >= text.size() || text[i] != ';')
    return false;
  *at = i + 1;
  return true;
}

// The index of the first `ch` of `text` from `at` on, or its size.
std::size_t next_of(std::string_view text, std::size_t at, char ch) {
  const void* found = at < text.size() ? std::memchr(text.data() + at, ch, text.size() - at)
                                        : nullptr;
  return found != nullptr ? static_cast<std::size_t>(static_cast<const char*>(found) - text.data())
                          : text.size();
}

}  // namespace

bool is_html(std::string_view text) {
  // Most texts hold no '<' at all: no tag, no HTML.
  std::size_t next_tag = next_of(text, 0, '<');
  if (next_tag == text.size())
    return false;
  std::size_t next_reference = next_of(text, 0, '&');
  std::vector<int> open;
  bool any_tag = false;
  for (std::size_t at = 0; at < text.size();) {
    if (next_tag < at)
      next_tag = next_of(text, at, '<');
    if (next_reference < at)
      next_reference = next_of(text, at, '&');
    at = std::min(next_tag, next_reference);
    if (at == text.size())
      break;
    if (text[at] == '&') {
      if (!read_reference(text, &at))
        return false;
      continue;
    }
    tag found;
    if (!read_tag(text, &at, &found))
      return false;
    any_tag = true;
    if (found.closing) {
      if (open.empty() || open.back() != found.element)
        return false;
      open.pop_back();
    } else if (!stands_alone(found.element)) {
      open.push_back(found.element);
    }
  }
  return any_tag && open.empty();
}

std::string html_text(std::string_view text, bool escape) {
  std::string out;
  put_html_text(text, escape, [&out](std::string_view run) {
    out += run;
    return true;
  });
  return out;
}
