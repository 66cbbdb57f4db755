#include "driver/answers.h"

#include <cstring>

#include "common/platform.h"

namespace {

// Keeps the answer's bytes while the line is read to its end.
struct answer_builder {
  char* answer;
  std::size_t limit;
  std::size_t length;
  int ended;  // a zero byte ended the answer
};

// Adds the byte `ch` of the line to the answer: up to the limit, and not
// after a zero byte, which ends the answer.
void keep(answer_builder& builder, int ch) {
  if (builder.ended)
    return;
  if (ch == '\0') {
    builder.ended = 1;
    return;
  }
  if (builder.length < builder.limit)
    builder.answer[builder.length++] = static_cast<char>(ch);
}

}  // namespace

void read_answer(std::FILE* in, char* answer, std::size_t limit) {
  // A console window gives Unicode: the line comes as UTF-8.
  char typed[4 * 1024];
  if (read_console_line(in, typed, sizeof typed)) {
    take_answer(typed, answer, limit);
    return;
  }
  answer_builder builder{answer, limit, 0, 0};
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
  answer[builder.length] = '\0';
}

void take_answer(const char* value, char* answer, std::size_t limit) {
  std::size_t length = 0;
  while (length < limit && value[length] != '\0' && value[length] != '\r' &&
         value[length] != '\n')
    ++length;
  std::memcpy(answer, value, length);
  answer[length] = '\0';
}

void ask(const char* prompt, char* answer, std::size_t limit) {
  std::fputs(prompt, stdout);
  std::fflush(stdout);
  read_answer(stdin, answer, limit);
}
