// dareve: converts a compiled glossary into a glossary source, or into
// another format of glossaries.
//
// The run: read the command line and resolve it, then for each glossary
// named ask for the answers the options did not give and convert (see
// convert.h).  Exit status 1 when any glossary failed, else 2 when any
// was written from a damaged glossary, else 0.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/file_names.h"
#include "common/platform.h"
#include "driver/answers.h"
#include "driver/command_line.h"
#include "driver/console_status.h"
#include "driver/console_window.h"
#include "driver/convert.h"
#include "driver/description_fields.h"
#include "driver/glossary_run.h"
#include "driver/run_buffers.h"
#include "driver/wildcards.h"
#include "formats/formats.h"
#include "formats/glossary_format.h"
#include "text/encoding.h"

#ifdef __EMSCRIPTEN__
#include "driver/web_status.h"
#endif

namespace {

// Fills `answer` with at most `limit` bytes from the option `value` when
// it was given, else from what is typed after `prompt` on `console`
// (nothing when `prompt` is nullptr).  With `decode_from`, an answer that
// is no valid UTF-8 (bytes of another code page) is decoded from it
// first; then it is cut to `limit`, never inside a character.  Returns
// true when the answer was cut.
bool answer_or_ask(std::FILE* console, const encoding* decode_from, const char* value,
                   const char* prompt, std::size_t limit, console_input& typed,
                   std::string& answer) {
  std::vector<char> raw(longest_answer_read + 1);
  const std::size_t read_limit = decode_from != nullptr ? longest_answer_read : limit;
  bool cut = false;
  raw[0] = '\0';
  if (value != nullptr)
    cut = take_answer(value, raw.data(), read_limit);
  else if (prompt != nullptr)
    cut = ask(console, prompt, raw.data(), read_limit, typed);
  const auto* bytes = reinterpret_cast<const unsigned char*>(raw.data());
  const std::size_t length = std::strlen(raw.data());
  std::vector<char> kept(limit + 1);
  if (decode_from != nullptr && !is_valid_utf8(bytes, length)) {
    std::vector<char> utf8(utf8_room(length) + 1);
    decode_counts ignored;
    utf8[decode_to_utf8(*decode_from, bytes, length, utf8.data(), ignored)] = '\0';
    cut = take_answer(utf8.data(), kept.data(), limit) || cut;
  } else {
    cut = take_answer(raw.data(), kept.data(), limit) || cut;
  }
  answer = kept.data();
  return cut;
}

// Fills the description of `run` from the options and, for what they
// leave open, the user's answers, asked on `console` in their order when
// its format writes them; notes which were cut to the format's limits.
void describe_glossary(const run_settings& settings, glossary_run& run, std::FILE* console,
                       console_input& typed) {
  const run_request& request = *run.request;
  const format_info& format = *request.format;
  for (const description_row& row : description_rows) {
    // The questions name the format: "gls Author:".
    const std::string prompt =
        row.question != nullptr ? std::string(format.name) + " " + row.question : "";
    const bool ask = format.asks_questions && !prompt.empty();
    const char* given = settings.answers[row.field];
    // The languages are English where none is given.
    if (given == nullptr && row.question == nullptr)
      given = default_language;
    run.description.cut[row.field] =
        answer_or_ask(console, request.answers_encoding, given, ask ? prompt.c_str() : nullptr,
                      format.answer_limits[row.field], typed, run.description.fields[row.field]);
  }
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
int run(int argc, char** argv, bool broken_pipe_ignored, console_input& typed) {
  command_line line;
  parse_command_line(argc, argv, line);
  if (line.action == command_action::convert) {
    expand_wildcards(line);
    resolve_command_line(line);
  }
  if (line.action != command_action::convert)
    return print_command_message(line);
  const run_request& request = line.request;
  if (line.glossaries.front() == standard_stream_name && is_interactive(stdin))
    return refuse_run("-: standard input is a terminal");
  // A format of binary data is no text for a terminal.
  if (request.to_stdout && request.format->binary && is_interactive(stdout))
    return refuse_run(std::string(request.format->name) +
                      " writes binary data, not to a terminal: redirect it or give -o NAME");
  // Standard output carries the output alone, or the console's lines;
  // prompts and failures go where the console's lines go.
  std::FILE* console = request.to_stdout ? stderr : stdout;
#ifdef __EMSCRIPTEN__
  // The page shows each glossary's events in its own way.
  web_status out;
#else
  console_status out(!request.quiet && !request.to_stdout, console);
#endif
  auto buffers = std::make_unique<run_buffers>();
  written_outputs written;
  int status = exit_success;
  for (const std::string& glossary : line.glossaries) {
    glossary_run run;
    start_glossary_run(run, glossary, request, out);
    describe_glossary(line.settings, run, console, typed);
    glossary_outcome outcome;
    status = worst_status(status, convert_glossary(run, *buffers, written, outcome));
    // Whoever read the output has gone: nothing more can reach them.
    if (outcome.reader_gone)
      return end_by_broken_pipe(broken_pipe_ignored);
  }
  return status;
}

// Returns `status`, after waiting for Enter when the console window was
// made for this run alone and would otherwise close before its last line
// could be read.
int end_run(int status, console_input& typed) {
  std::fflush(stdout);
  if (console_window_is_ours()) {
    std::fputs("Press Enter to close this window.\n", stdout);
    std::fflush(stdout);
    char ignored[1];
    read_answer(stdin, ignored, 0, typed);
  }
  return status;
}

}  // namespace

#ifdef _WIN32
// Windows hands the arguments over in UTF-16; they are kept in UTF-8.  An
// argument that is no valid UTF-16 (a lone surrogate) cannot name a file:
// it is taken as empty, which the naming rules refuse.
extern "C" int wmain(int argc, wchar_t** wide_argv) {
  std::vector<std::string> arguments(static_cast<std::size_t>(argc));
  arguments[0] = "dareve.exe";
  for (int i = 1; i < argc; ++i) {
    // At most three bytes of UTF-8 for each UTF-16 unit.
    std::vector<char> text(3 * std::wcslen(wide_argv[i]) + 1);
    if (!utf8_from_wide(wide_argv[i], text.data(), text.size()))
      text[0] = '\0';
    arguments[i] = text.data();
  }
  std::vector<char*> argv;
  for (std::string& argument : arguments)
    argv.push_back(&argument[0]);
  argv.push_back(nullptr);
  const bool broken_pipe_ignored = ignore_broken_pipe();
  handle_interrupts();
  console_input typed;
  return end_run(run(argc, argv.data(), broken_pipe_ignored, typed), typed);
}
#else
int main(int argc, char** argv) {
  const bool broken_pipe_ignored = ignore_broken_pipe();
  handle_interrupts();
  console_input typed;
  return end_run(run(argc, argv, broken_pipe_ignored, typed), typed);
}
#endif
