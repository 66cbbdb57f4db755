#include "common/failure.h"

#include <cstdio>
#include <cstring>

#include "common/platform.h"
#include "common/text_buffer.h"

namespace {

struct noted_failure {
  int noted;
  char name[path_capacity];
  const char* cause;  // our own phrase, or nullptr for the system's
  int system_error;
};

noted_failure failure;

void note(const char* name, const char* cause, int system_error) {
  if (failure.noted)
    return;
  failure.noted = 1;
  failure.cause = cause;
  failure.system_error = system_error;
  if (!join_text(failure.name, sizeof failure.name, name, std::strlen(name), ""))
    failure.name[0] = '\0';
}

// Prints "dareve: ", `tag`, the name, ": " and `text` on standard error.
void print_line(const char* tag, const char* name, const char* text) {
  std::fflush(stdout);
  std::fputs("dareve: ", stderr);
  std::fputs(tag, stderr);
  print_name(stderr, name);
  std::fputs(": ", stderr);
  print_name(stderr, text);
  std::fputs("\n", stderr);
  std::fflush(stderr);
}

}  // namespace

void note_failure(const char* name, const char* cause) {
  note(name, cause, 0);
}

void note_system_failure(const char* name) {
  note_system_error(name, last_system_error());
}

void note_io_failure(const char* name) {
  note_system_error(name, last_io_error());
}

void note_system_error(const char* name, int code) {
  note(name, nullptr, code);
}

void forget_failure() {
  failure.noted = 0;
}

void report_failure() {
  if (!failure.noted)
    return;
  char description[512];
  const char* cause = failure.cause;
  if (cause == nullptr) {
    describe_system_error(failure.system_error, description, sizeof description);
    cause = description;
  }
  print_line("", failure.name, cause);
  failure.noted = 0;
}

void report_warning(const char* name, const char* text) {
  print_line("warning: ", name, text);
}
