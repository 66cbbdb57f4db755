// What the reader tests share: running a reader program and reading what
// it printed.
#ifndef DAREVE_TESTS_READERS_READER_SUPPORT_H_
#define DAREVE_TESTS_READERS_READER_SUPPORT_H_

#include <string>

// Runs `command` with the shell and returns what it printed on standard
// output (standard error too when the command says 2>&1); *status is its
// exit status.
std::string capture(const std::string& command, int* status = nullptr);

// `text` in single quotes for the shell.
std::string shell_quoted(const std::string& text);

// `text` as a JSON string's contents: '"', '\\' and controls escaped.
std::string json_escaped(const std::string& text);

#endif  // DAREVE_TESTS_READERS_READER_SUPPORT_H_
