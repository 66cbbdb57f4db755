/*
 * Runs shell commands to their end and gathers their output, with helpers that quote an argument
 * for such a command and escape text to compare with JSON.
 */
#include "reader_support.h"

#include <sys/wait.h>

#include <cstdio>

std::string capture(const std::string& command, int* status) {
  std::string out;
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    if (status != nullptr)
      *status = -1;
    return out;
  }
  char buffer[4096];
  std::size_t count;
  // Reads to end of file before pclose waits; appending by count keeps NUL bytes.
  while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
    out.append(buffer, count);
  int ended = pclose(pipe);
  // A shell ended by a signal gives -1.
  if (status != nullptr)
    *status = WIFEXITED(ended) ? WEXITSTATUS(ended) : -1;
  return out;
}

std::string shell_quoted(const std::string& text) {
  std::string out = "'";
  // A quote closes the string, adds \' and reopens it: it's becomes 'it'\''s'.
  for (char ch : text)
    out += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return out + "'";
}

std::string json_escaped(const std::string& text) {
  std::string out;
  for (char ch : text) {
    switch (ch) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default:
        // Without the cast, UTF-8 bytes could be negative where char is signed and pass for
        // controls.
        if (static_cast<unsigned char>(ch) < 0x20) {
          char code[8];
          std::snprintf(code, sizeof code, "\\u%04x", ch);
          out += code;
        } else {
          out += ch;
        }
    }
  }
  return out;
}
