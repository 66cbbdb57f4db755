// Layout of a glossary source: the header block and the term block.
#ifndef DAREVE_FORMATS_GLOSSARY_FORMAT_H_
#define DAREVE_FORMATS_GLOSSARY_FORMAT_H_

#include <array>
#include <cstddef>

// The composed header block, written at the top of the glossary source.
constexpr std::size_t header_text_size = 1024;
using header_block = std::array<char, header_text_size>;

// Longest answers kept, in bytes.
constexpr std::size_t max_author_length = 30;
constexpr std::size_t max_title_length = 30;
constexpr std::size_t max_description_length = 126;
constexpr std::size_t max_language_length = 30;

// The languages a header names unless told otherwise.
constexpr char default_language[] = "English";

// Line ends appended to a term's headword and to its definition; the
// definition's second pair is the empty line that closes the block.
constexpr char headword_line_end[] = "\r\n";
constexpr char definition_line_end[] = "\r\n\r\n";

// Composes `header` from the three answers and the two languages,
// inserted unchanged.  Returns true, or false when the block would not fit (never
// with texts within the limits above).
bool compose_header(header_block& header, const char* title, const char* author,
                    const char* description,
                    const char* source_language = default_language,
                    const char* target_language = default_language);

#endif  // DAREVE_FORMATS_GLOSSARY_FORMAT_H_
