#include "driver/answers.h"

#include <cstring>
#include <string>

#include "common/platform.h"
#include "text/encoding.h"

namespace {

// The bytes read past a cut to see whether it falls inside a character.
constexpr std::size_t lookahead = 3;

// Keeps the answer's bytes while the line is read to its end.
struct answer_builder {
  std::string bytes;
  std::size_t room;  // bytes kept at most: the limit and the lookahead
  bool ended;        // a zero byte ended the answer
};

// Adds the byte `ch` of the line to the answer: while there is room, and
// not after a zero byte, which ends the answer.
void keep(answer_builder& builder, int ch) {
  if (builder.ended)
    return;
  if (ch == '\0') {
    builder.ended = true;
    return;
  }
  if (builder.bytes.size() < builder.room)
    builder.bytes += static_cast<char>(ch);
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

bool read_answer(std::FILE* in, char* answer, std::size_t limit, console_input& typed) {
  if (limit > longest_answer_read)
    limit = longest_answer_read;
  // A console window gives Unicode: the line comes as UTF-8.
  std::string line(4 * longest_answer_read + 4, '\0');
  if (read_console_line(in, &line[0], line.size(), typed))
    return take_answer(line.c_str(), answer, limit);
  answer_builder builder{std::string(), limit + lookahead, false};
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
  return store(builder.bytes.data(), builder.bytes.size(), answer, limit);
}

bool take_answer(const char* value, char* answer, std::size_t limit) {
  std::size_t length = 0;
  while (value[length] != '\0' && value[length] != '\r' && value[length] != '\n')
    ++length;
  return store(value, length, answer, limit);
}

bool ask(std::FILE* console, const char* prompt, char* answer, std::size_t limit,
         console_input& typed) {
  std::fputs(prompt, console);
  std::fflush(console);
  return read_answer(stdin, answer, limit, typed);
}
