// dareve: converts a compiled glossary into a glossary source.
//
// The run: read the command line, then for each glossary named ask for
// the answers the options did not give, compose the header block and
// convert (see convert.h).  Exit status 1 when any glossary failed,
// else 2 when any was written from a damaged glossary, else 0.
#include <cstdio>
#include <cstring>

#include "common/conversion.h"
#include "common/platform.h"
#include "driver/answers.h"
#include "driver/command_line.h"
#include "driver/console_window.h"
#include "driver/convert.h"
#include "driver/wildcards.h"
#include "output/encoding.h"
#include "output/glossary_format.h"

namespace {

// The longest answer read before it is decoded and cut.
constexpr std::size_t longest_answer = 256;

// Fills `answer` (room for `limit` bytes and the terminator) from the
// option `value` when it was given, else asks `prompt` on `console`.  With
// `text_encoding`, an answer that is no valid UTF-8 (bytes of another code
// page) is decoded from it first; then it is cut to `limit`, never inside
// a character.  Returns true when the answer was cut.
bool answer_or_ask(std::FILE* console, const encoding* text_encoding, const char* value,
                   const char* prompt, char* answer, std::size_t limit) {
  char raw[longest_answer + 1];
  const std::size_t read_limit = text_encoding != nullptr ? longest_answer : limit;
  bool cut = false;
  if (value != nullptr)
    cut = take_answer(value, raw, read_limit);
  else if (prompt != nullptr)
    cut = ask(console, prompt, raw, read_limit);
  const auto* bytes = reinterpret_cast<const unsigned char*>(raw);
  const std::size_t length = std::strlen(raw);
  if (text_encoding != nullptr && !is_valid_utf8(bytes, length)) {
    char utf8[utf8_room(longest_answer)];
    long long replaced = 0;
    std::size_t decoded = decode_to_utf8(*text_encoding, bytes, length, utf8, &replaced);
    utf8[decoded] = '\0';
    return take_answer(utf8, answer, limit) || cut;
  }
  return take_answer(raw, answer, limit) || cut;
}

// Composes the header block of `c` from the options and, for what they
// leave open, the user's answers, asked on its console in their order;
// notes in c.field_cut which were cut to their limits.
void compose_header_for(const run_settings& settings, const encoding* text_encoding,
                        conversion& c) {
  char author[max_author_length + 1];
  char title[max_title_length + 1];
  char description[max_description_length + 1];
  char source_language[max_language_length + 1];
  char target_language[max_language_length + 1];
  std::FILE* console = c.console;
  c.field_cut[author_field] = answer_or_ask(console, text_encoding, settings.author,
                                            "gls Author:", author, max_author_length);
  c.field_cut[title_field] = answer_or_ask(console, text_encoding, settings.title,
                                           "gls Title:", title, max_title_length);
  c.field_cut[description_field] =
      answer_or_ask(console, text_encoding, settings.description, "gls Description:",
                    description, max_description_length);
  c.field_cut[source_language_field] = answer_or_ask(
      console, text_encoding,
      settings.source_language ? settings.source_language : default_language, nullptr,
      source_language, max_language_length);
  c.field_cut[target_language_field] = answer_or_ask(
      console, text_encoding,
      settings.target_language ? settings.target_language : default_language, nullptr,
      target_language, max_language_length);
  compose_header(c.header, title, author, description, source_language, target_language);
}

// Folds the exit status of one glossary into the run's: a failure beats
// a warning, a warning beats success.
int worst_status(int run_status, int glossary_status) {
  if (run_status == exit_failure || glossary_status == exit_failure)
    return exit_failure;
  if (run_status == exit_warning || glossary_status == exit_warning)
    return exit_warning;
  return exit_success;
}

// The run, from the arguments (names in UTF-8 on Windows) to its exit
// status.  Each glossary named is converted in turn, as a run of its own
// would convert it; one that fails does not stop the others.
int run(int argc, char** argv, int broken_pipe_ignored) {
  command_line line;
  read_command_line(argc, argv, line);
  const bool mistaken = line.action == command_action::help ||
                        line.action == command_action::version ||
                        line.action == command_action::unknown_option ||
                        line.action == command_action::missing_value;
  if (!mistaken) {
    const char* culprit = nullptr;
    if (!expand_wildcards(line, &culprit)) {
      char message[path_capacity];
      std::snprintf(message, sizeof message, "%.4000s: too many files match", culprit);
      return refuse_run(message);
    }
    apply_glossary_rules(line);
  }
  if (line.action != command_action::convert)
    return print_command_message(line);
  const run_settings& settings = line.settings;
  if (std::strcmp(line.glossaries[0], standard_stream_name) == 0) {
    // Standard input holds the glossary: it cannot give the answers too.
    if (settings.author == nullptr || settings.title == nullptr ||
        settings.description == nullptr)
      return refuse_run("-: give -a, -t and -d when the glossary comes from standard input");
    if (is_interactive(stdin))
      return refuse_run("-: standard input is a terminal");
  }
  // -o /dev/stdout is standard output too: it then carries the source
  // alone.
  const int to_stdout = settings.to_stdout ||
                        (settings.output != nullptr && names_standard_output(settings.output));
  const encoding* text_encoding =
      settings.encoding != nullptr ? find_encoding(settings.encoding) : nullptr;
  const conversion_options options{settings.output,
                                   settings.full_text ? text_rules::full : text_rules::plain,
                                   settings.quiet,
                                   to_stdout,
                                   text_encoding,
                                   settings.encoding,
                                   settings.output_dir,
                                   settings.force};
  // Static: large; the batch's, not any one conversion's.
  static written_sources written;
  int status = exit_success;
  for (int i = 0; i < line.glossary_count; ++i) {
    conversion c;
    start_conversion(c, line.glossaries[i], options);
    compose_header_for(settings, text_encoding, c);
    status = worst_status(status, convert_glossary(c, written));
    // Whoever read the source has gone: nothing more can reach them.
    if (c.reader_gone)
      return end_by_broken_pipe(broken_pipe_ignored);
  }
  return status;
}

// Returns `status`, after waiting for Enter when the console window was
// made for this run alone and would otherwise close before its last line
// could be read.
int end_run(int status) {
  std::fflush(stdout);
  if (console_window_is_ours()) {
    std::fputs("Press Enter to close this window.\n", stdout);
    std::fflush(stdout);
    char ignored[1];
    read_answer(stdin, ignored, 0);
  }
  return status;
}

}  // namespace

#ifdef _WIN32
// Windows hands the arguments over in UTF-16; they are kept in UTF-8, in
// room for the longest command line Windows allows (32767 UTF-16 units,
// at most three UTF-8 bytes each, and a terminator an argument).  An
// argument that is no valid UTF-16 (a lone surrogate) cannot name a file:
// it is taken as empty, which the naming rules refuse.
extern "C" int wmain(int argc, wchar_t** wide_argv) {
  constexpr int max_arguments = 32768 / 2 + 1;
  static char text[32768 * 4];
  static char* argv[max_arguments + 1];
  static char program[] = "dareve.exe";
  if (argc > max_arguments)
    argc = max_arguments;
  argv[0] = program;
  std::size_t used = 0;
  static char empty[] = "";
  for (int i = 1; i < argc; ++i) {
    argv[i] = used < sizeof text ? text + used : empty;
    if (argv[i] == empty || !utf8_from_wide(wide_argv[i], argv[i], sizeof text - used))
      argv[i][0] = '\0';
    used += std::strlen(argv[i]) + 1;
  }
  argv[argc] = nullptr;
  handle_interrupts();
  return end_run(run(argc, argv, ignore_broken_pipe()));
}
#else
int main(int argc, char** argv) {
  const int broken_pipe_ignored = ignore_broken_pipe();
  handle_interrupts();
  return end_run(run(argc, argv, broken_pipe_ignored));
}
#endif
