/*
 * Turns the record stream into headword and definition pairs. After start_term_walk, each
 * next_term call reads one term into the walk's two buffers, overwriting the last, and leaves the
 * stream at the following lead byte. False means the file's end or a read error, which
 * term_walk_failed tells apart.
 */
#include "input/term_walk.h"

#include <cstring>
#include <utility>

namespace {

// The headword in `text` up to its first '$' after its first byte.
std::string_view up_to_dollar(const text_buffer& text) {
  std::size_t length = std::strlen(text.data());
  if (length > 1) {
    // Searching from byte 1 keeps a leading '$': "$a$b" gives "$a".
    const void* dollar = std::memchr(text.data() + 1, '$', length - 1);
    if (dollar != nullptr)
      length = static_cast<std::size_t>(static_cast<const char*>(dollar) - text.data());
  }
  return std::string_view(text.data(), length);
}

}  // namespace

void start_term_walk(term_walk& walk, std::FILE* file, definition_reach reach,
                     growing_file follow) {
  start_record_stream(walk.stream, file, std::move(follow));
  walk.reach = reach;
  walk.term_records = 0;
}

bool next_term(term_walk& walk, stored_term& term) {
  record_head head;
  while (next_record(walk.stream, head)) {
    if (head.type != term_record_type) {
      end_record(walk.stream, head);
      continue;
    }
    ++walk.term_records;
    read_headword(walk.stream, walk.headword);
    const bool plain = walk.reach == definition_reach::plain_limit;
    term.definition_went_on =
        read_definition(walk.stream, walk.definition,
                        plain ? max_definition_length : max_full_definition_length,
                        plain ? no_record_end : record_end(head));
    term.headword = up_to_dollar(walk.headword);
    term.definition = std::string_view(walk.definition.data());
    // The position comes from the head, so a plain read that ran past the record's end, as when
    // its length is 0, does not swallow the records after it.
    end_record(walk.stream, head);
    return true;
  }
  return false;
}

bool term_walk_failed(const term_walk& walk, int* error) {
  return stream_failed(walk.stream, error) != 0;
}
