#include "common/failure.h"

#include <cstdio>
#include <cstring>

#include "common/text_buffer.h"

namespace {

void note(failure_note& failure, const char* name, const char* context, const char* cause,
          int system_error) {
  if (failure.noted)
    return;
  failure.noted = 1;
  failure.cause = cause;
  failure.system_error = system_error;
  if (!join_text(failure.name, sizeof failure.name, name, std::strlen(name), ""))
    failure.name[0] = '\0';
  if (!join_text(failure.context, sizeof failure.context, context, std::strlen(context), ""))
    failure.context[0] = '\0';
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

void note_failure(failure_note& failure, const char* name, const char* cause) {
  note(failure, name, "", cause, 0);
}

void note_failure_in(failure_note& failure, const char* name, const char* context,
                     const char* cause, int code) {
  note(failure, name, context, cause, cause != nullptr ? 0 : code);
}

void note_system_failure(failure_note& failure, const char* name) {
  note_system_error(failure, name, last_system_error());
}

void note_io_failure(failure_note& failure, const char* name) {
  note_system_error(failure, name, last_io_error());
}

void note_system_error(failure_note& failure, const char* name, int code) {
  note(failure, name, "", nullptr, code);
}

void report_failure(const failure_note& failure) {
  if (!failure.noted)
    return;
  char description[512];
  const char* cause = failure.cause;
  if (cause == nullptr) {
    describe_system_error(failure.system_error, description, sizeof description);
    cause = description;
  }
  if (failure.context[0] == '\0') {
    print_line("", failure.name, cause);
    return;
  }
  char text[path_capacity + sizeof description + 2];
  std::snprintf(text, sizeof text, "%s: %s", failure.context, cause);
  print_line("", failure.name, text);
}

void report_warning(const char* name, const char* text) {
  print_line("warning: ", name, text);
}

void report_note(const char* name, const char* text) {
  print_line("", name, text);
}
