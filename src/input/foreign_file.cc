#include "input/foreign_file.h"

#include <cstring>
#include <string_view>

#include "common/text_buffer.h"
#include "text/utf8.h"

namespace {

// A format told by the bytes a file of it begins with.
struct signature {
  std::string_view bytes;
  foreign_kind kind;
};

constexpr signature signatures[] = {
    {"\x89PNG\r\n\x1A\n", foreign_kind::png},
    {"\xFF\xD8\xFF", foreign_kind::jpeg},
    {"GIF87a", foreign_kind::gif},
    {"GIF89a", foreign_kind::gif},
    {"%PDF-", foreign_kind::pdf},
    {"PK\x03\x04", foreign_kind::zip},
    {"PK\x05\x06", foreign_kind::zip},  // an empty archive
    {"PK\x07\x08", foreign_kind::zip},  // one spanned over several
};

// The tags an HTML page begins with, after any comment or doctype.
constexpr std::string_view html_starts[] = {"<!doctype html", "<html", "<head", "<body",
                                            "<title", "<meta", "<!--"};

// Returns true when `text` begins with `start`, ASCII letter case ignored.
bool begins_with(std::string_view text, std::string_view start) {
  if (text.size() < start.size())
    return false;
  for (std::size_t i = 0; i < start.size(); ++i) {
    if (lower_ascii(text[i]) != start[i])
      return false;
  }
  return true;
}

// `head` past a UTF-8 byte-order mark and white space.
std::string_view past_mark_and_space(std::string_view head) {
  if (head.substr(0, 3) == "\xEF\xBB\xBF")
    head.remove_prefix(3);
  while (!head.empty() && std::strchr(" \t\r\n\f", head.front()) != nullptr && head.front() != 0)
    head.remove_prefix(1);
  return head;
}

// Returns true when every byte of `head` is text: printable ASCII, a tab,
// a line break, or a byte of a UTF-8 character, a last one cut short by
// the head's end included.
bool is_all_text(const unsigned char* head, std::size_t length) {
  for (std::size_t at = 0; at < length;) {
    const unsigned char byte = head[at];
    if ((byte >= 0x20 && byte < 0x7F) || byte == '\t' || byte == '\n' || byte == '\r') {
      ++at;
      continue;
    }
    const long sequence = utf8_sequence(head + at, length - at);
    if (sequence > 1) {
      at += static_cast<std::size_t>(sequence);
      continue;
    }
    // A character the head's end cuts: a lead byte and what follows of it.
    if (sequence < 0 && at + static_cast<std::size_t>(-sequence) == length && byte >= 0xC2)
      return true;
    return false;
  }
  return true;
}

}  // namespace

foreign_kind foreign_file_kind(const unsigned char* head, std::size_t length) {
  const std::string_view bytes(reinterpret_cast<const char*>(head), length);
  for (const signature& s : signatures) {
    if (bytes.substr(0, s.bytes.size()) == s.bytes)
      return s.kind;
  }
  const std::string_view first = past_mark_and_space(bytes);
  if (begins_with(first, "<?xml"))
    return foreign_kind::xml;
  for (std::string_view start : html_starts) {
    if (begins_with(first, start))
      return foreign_kind::html;
  }
  return is_all_text(head, length) ? foreign_kind::text : foreign_kind::none;
}

const char* foreign_file_words(foreign_kind kind) {
  switch (kind) {
    case foreign_kind::png: return "a PNG image, not a compiled glossary";
    case foreign_kind::jpeg: return "a JPEG image, not a compiled glossary";
    case foreign_kind::gif: return "a GIF image, not a compiled glossary";
    case foreign_kind::pdf: return "a PDF document, not a compiled glossary";
    case foreign_kind::zip: return "a ZIP archive, not a compiled glossary: unpack it first";
    case foreign_kind::html: return "an HTML page, not a compiled glossary";
    case foreign_kind::xml: return "an XML document, not a compiled glossary";
    case foreign_kind::text: return "a text file, not a compiled glossary";
    case foreign_kind::none: break;
  }
  return "";
}
