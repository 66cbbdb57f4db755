// The names of HTML's named character references ("amp;", "eacute;", and
// the legacy forms without ';'), generated once by
// tools/html/make_entities.py from HTML's list.
#ifndef DAREVE_TEXT_HTML_ENTITIES_H_
#define DAREVE_TEXT_HTML_ENTITIES_H_

#include <cstddef>

namespace html_entities {

// Every name, sorted by its bytes.
extern const char* const names[];
extern const std::size_t name_count;

}  // namespace html_entities

#endif  // DAREVE_TEXT_HTML_ENTITIES_H_
