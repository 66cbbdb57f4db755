#include "driver/answers.h"

#include <cstring>
#include <string>

#include "common/platform.h"
#include "text/utf8.h"

namespace {

// The bytes read past a cut to see whether it falls inside a character.
constexpr std::size_t lookahead = utf8_most_bytes - 1;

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

// Writes the first `length` bytes of `text`, cut as whole_character_cut
// says, into `answer`.  Returns true when that cut them.
bool store(const char* text, std::size_t length, char* answer, std::size_t limit) {
  std::size_t kept = whole_character_cut(text, length, limit);
  std::memcpy(answer, text, kept);
  answer[kept] = '\0';
  return kept < length;
}

}  // namespace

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
