// Reading the user's answers from standard input.
#ifndef DAREVE_DRIVER_ANSWERS_H_
#define DAREVE_DRIVER_ANSWERS_H_

#include <cstddef>
#include <cstdio>

// Reads one line from `in` into `answer` (room for `limit` bytes and the
// terminator): the bytes before the line break (LF or CR LF), cut to the
// first `limit`; the rest of a longer line is read and dropped.  A zero
// byte ends the answer.  At the end of input the answer is what was read,
// possibly empty.
void read_answer(std::FILE* in, char* answer, std::size_t limit);

// Takes the option value `value` as an answer into `answer` (room for
// `limit` bytes and the terminator): its bytes up to its first CR or LF
// (a line break cannot stand in a header line), cut to the first `limit`.
void take_answer(const char* value, char* answer, std::size_t limit);

// Prints `prompt`, flushes standard output so the prompt shows even when
// input comes from a pipe, and reads the answer as read_answer does.
void ask(const char* prompt, char* answer, std::size_t limit);

#endif  // DAREVE_DRIVER_ANSWERS_H_
