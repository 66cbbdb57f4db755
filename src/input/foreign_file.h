// Files that are no compiled glossary, told by their first bytes: an
// image, a document, an archive, a web page saved under a glossary's name
// (a failed download), a text file.  Only a payload without the gzip
// signature is ever judged: a compiled glossary's payload has it, and one
// stored uncompressed sits in a file of binary records.
#ifndef DAREVE_INPUT_FOREIGN_FILE_H_
#define DAREVE_INPUT_FOREIGN_FILE_H_

#include <cstddef>

// How many of a file's first bytes the judgement reads.
constexpr std::size_t foreign_head_size = 512;

enum class foreign_kind {
  none,  // nothing that says it is another format
  png,
  jpeg,
  gif,
  pdf,
  zip,   // and so xlsx, docx, odt, a zipped glossary
  html,
  xml,
  text,  // every one of its first bytes is text
};

// What the `length` first bytes of a file (at most foreign_head_size)
// say it is: PNG, JPEG, GIF, PDF and ZIP by their signatures; HTML and XML
// by their first tag, after a UTF-8 byte-order mark and white space; text
// when every byte is printable ASCII, a tab, a line break or part of a
// UTF-8 character (one the head cuts short included).
foreign_kind foreign_file_kind(const unsigned char* head, std::size_t length);

// What the refusal of a file of `kind` says: "a PNG image, not a compiled
// glossary"; for an archive, "...: unpack it first".
const char* foreign_file_words(foreign_kind kind);

#endif  // DAREVE_INPUT_FOREIGN_FILE_H_
