/*
 * Records the first failure of a conversion and later turns it into text. The public note
 * functions all end in one private function, which ignores every call after the first, so callers
 * may note again while unwinding without hiding the original cause. A cause is kept either as a
 * phrase or as a system code, and the code is put into words only when failure_cause is called.
 */
#include "common/failure.h"

#include <cstring>

#include "common/platform.h"

namespace {

void note(failure_note& failure, const std::string& name, const std::string& context,
          const std::string& cause, int system_error) {
  if (failure.noted)
    return;
  failure.noted = true;
  failure.name = name;
  failure.context = context;
  failure.cause = cause;
  failure.system_error = system_error;
}

}  // namespace

void note_failure(failure_note& failure, const std::string& name, const std::string& cause) {
  note(failure, name, "", cause, 0);
}

void note_system_failure(failure_note& failure, const std::string& name) {
  note_system_error(failure, name, last_system_error());
}

void note_io_failure(failure_note& failure, const std::string& name) {
  note_system_error(failure, name, last_io_error());
}

void note_system_error(failure_note& failure, const std::string& name, int code) {
  note(failure, name, "", std::string(), code);
}

void note_failure_in(failure_note& failure, const std::string& name, const std::string& context,
                     const char* cause, int code) {
  // A phrase wins over the code, which is then stored as 0.
  note(failure, name, context, cause != nullptr ? cause : "", cause != nullptr ? 0 : code);
}

void note_temp_folder_failure(failure_note& failure, const std::string& name, const char* cause,
                              int code) {
  char folder[path_capacity];
  if (!temp_directory(folder, sizeof folder))
    folder[0] = '\0';
  std::size_t length = std::strlen(folder);
  // "/tmp/" has length 5 and becomes "/tmp", while a lone "/" is kept and an empty name is left
  // alone.
  if (length > 1)
    folder[length - 1] = '\0';  // the separator that ends it
  note_failure_in(failure, name, std::string("temporary folder ") + folder, cause, code);
}

std::string failure_cause(const failure_note& failure) {
  std::string cause = failure.cause;
  if (cause.empty()) {
    char description[512];
    describe_system_error(failure.system_error, description, sizeof description);
    cause = description;
  }
  return failure.context.empty() ? cause : failure.context + ": " + cause;
}
