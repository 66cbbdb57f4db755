#include "driver/answers.h"

#include <cstring>

#include "common/platform.h"
#include "output/encoding.h"

namespace {

// The longest cut an answer may ask for, and the bytes read past it to
// see whether the cut falls inside a character.
constexpr std::size_t longest_limit = 256;
constexpr std::size_t lookahead = 3;

// Keeps the answer's bytes while the line is read to its end.
struct answer_builder {
  char bytes[longest_limit + lookahead];
  std::size_t room;    // bytes kept at most: the limit and the lookahead
  std::size_t length;
  int ended;           // a zero byte ended the answer
};

// Adds the byte `ch` of the line to the answer: while there is room, and
// not after a zero byte, which ends the answer.
void keep(answer_builder& builder, int ch) {
  if (builder.ended)
    return;
  if (ch == '\0') {
    builder.ended = 1;
    return;
  }
  if (builder.length < builder.room)
    builder.bytes[builder.length++] = static_cast<char>(ch);
}

// Returns 1 when `ch` is a UTF-8 continuation byte (10xxxxxx).
bool continuation(unsigned char ch) {
  return (ch & 0xC0) == 0x80;
}

// Returns the length of the well-formed UTF-8 sequence that begins at
// `text` (`available` bytes there), or 0 when none does.
std::size_t utf8_sequence_at(const unsigned char* text, std::size_t available) {
  long length = utf8_sequence(text, available);
  return length > 0 ? static_cast<std::size_t>(length) : 0;
}

// Writes the first `length` bytes of `text`, cut as whole_character_cut
// says, into `answer`.  Returns true when that cut them.
bool store(const char* text, std::size_t length, char* answer, std::size_t limit) {
  std::size_t kept = whole_character_cut(text, length, limit);
  std::memcpy(answer, text, kept);
  answer[kept] = '\0';
  return kept < length;
}

}  // namespace

std::size_t whole_character_cut(const char* text, std::size_t length, std::size_t limit) {
  if (length <= limit)
    return length;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  // The lead byte of a character the cut splits lies at most three bytes
  // before the cut, with only continuation bytes after it.
  for (std::size_t back = 1; back <= lookahead && back <= limit; ++back) {
    std::size_t at = limit - back;
    if (continuation(bytes[at]))
      continue;
    std::size_t sequence = utf8_sequence_at(bytes + at, length - at);
    return sequence > back ? at : limit;
  }
  return limit;
}

bool read_answer(std::FILE* in, char* answer, std::size_t limit) {
  if (limit > longest_limit)
    limit = longest_limit;
  // A console window gives Unicode: the line comes as UTF-8.
  char typed[4 * 1024];
  if (read_console_line(in, typed, sizeof typed))
    return take_answer(typed, answer, limit);
  static answer_builder builder;
  builder.room = limit + lookahead;
  builder.length = 0;
  builder.ended = 0;
  int pending_cr = 0;  // a CR is kept only if no LF follows it
  for (;;) {
    int ch = std::fgetc(in);
    if (ch == '\n' || ch == EOF)
      break;
    if (pending_cr)
      keep(builder, '\r');
    pending_cr = ch == '\r';
    if (!pending_cr)
      keep(builder, ch);
  }
  // A CR as the very last byte of the input belongs to the answer.
  if (pending_cr && std::feof(in))
    keep(builder, '\r');
  return store(builder.bytes, builder.length, answer, limit);
}

bool take_answer(const char* value, char* answer, std::size_t limit) {
  std::size_t length = 0;
  while (value[length] != '\0' && value[length] != '\r' && value[length] != '\n')
    ++length;
  return store(value, length, answer, limit);
}

bool ask(std::FILE* console, const char* prompt, char* answer, std::size_t limit) {
  std::fputs(prompt, console);
  std::fflush(console);
  return read_answer(stdin, answer, limit);
}
