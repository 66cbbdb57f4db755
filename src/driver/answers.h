// Reading the user's answers from standard input.
#ifndef DAREVE_DRIVER_ANSWERS_H_
#define DAREVE_DRIVER_ANSWERS_H_

#include <cstddef>
#include <cstdio>

#include "common/platform.h"

// The longest answer read, in bytes: what a format that takes answers
// whole keeps.
constexpr std::size_t longest_answer_read = 4095;

// Reads one line from `in` into `answer` (room for `limit` bytes, at most
// longest_answer_read, and the terminator): the bytes before the line break (LF or CR
// LF), cut as whole_character_cut (text/utf8.h) says; the rest of a longer line is read
// and dropped.  A zero byte ends the answer.  At the end of input the
// answer is what was read, possibly empty.  A line typed at a Windows
// console window is read as Unicode and kept as UTF-8 (`typed` keeps
// what was typed ahead).  Returns true when the answer was cut.
bool read_answer(std::FILE* in, char* answer, std::size_t limit, console_input& typed);

// Takes the option value `value` as an answer into `answer` (room for
// `limit` bytes and the terminator): its bytes up to its first CR or LF
// (a line break cannot stand in a header line), cut as
// whole_character_cut says.  Returns true when it was cut.
bool take_answer(const char* value, char* answer, std::size_t limit);

// Prints `prompt` on `console` (standard output, or standard error when
// standard output carries the glossary source), flushes it so the prompt
// shows even when input comes from a pipe, and reads the answer from
// standard input as read_answer does, and returns what it returns.
bool ask(std::FILE* console, const char* prompt, char* answer, std::size_t limit,
         console_input& typed);

#endif  // DAREVE_DRIVER_ANSWERS_H_
