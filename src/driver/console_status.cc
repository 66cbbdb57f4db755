/*
 * Turns status events into console text. `tell` sends progress lines to `print_line` and notes,
 * warnings and failure causes to `print_message`, with `spelled` first joining an event's words
 * and option names into one text. Flushes at each change of stream keep the lines in order when
 * both streams reach one console.
 */
#include "driver/console_status.h"

#include "common/platform.h"

namespace {

// Prints "dareve: ", `tag`, `name`, ": " and `text` and a line break on
// standard error, after flushing standard output so that the lines of
// both keep their order.
void print_message(const char* tag, const std::string& name, const std::string& text) {
  std::fflush(stdout);
  std::fputs("dareve: ", stderr);
  std::fputs(tag, stderr);
  print_name(stderr, name.c_str());
  std::fputs(": ", stderr);
  print_name(stderr, text.c_str());
  std::fputs("\n", stderr);
  std::fflush(stderr);
}

}  // namespace

// The pieces {"; ", encoding} and {" names another", none} give "; --encoding names another".
// Blanks around the option must come from the pieces.
std::string spelled(const status_words& words) {
  std::string text;
  for (const status_piece& piece : words.pieces)
    text += piece.text + option_word(piece.option);
  return text;
}

// `advice::none` gives an empty string, not null, so `spelled` can append the result unchecked.
const char* option_word(advice option) {
  switch (option) {
    case advice::full_text: return "--full-text";
    case advice::encoding: return "--encoding";
    case advice::encoding_auto: return "--encoding auto";
    case advice::force: return "--force";
    case advice::none: break;
  }
  return "";
}

console_status::console_status(bool show_progress, std::FILE* console)
    : show_progress_(show_progress),
      dots_at_once_(show_progress && is_interactive(stdout)),
      console_(console) {}

void console_status::tell(const status_event& event) {
  switch (event.kind) {
    case event_kind::progress:
      return;  // the console shows the progress lines instead
    case event_kind::progress_line:
      print_line(event);
      return;
    case event_kind::note:
      print_message("", *event.glossary, spelled(event.words));
      return;
    case event_kind::warning:
      print_message("warning: ", *event.glossary, spelled(event.words));
      return;
    case event_kind::failure:
      std::fputs(event.fixed, console_);
      // The cause follows the fixed message: `print_message` flushes standard output first, which
      // matters when `console_` is that stream.
      if (event.failure->noted)
        print_message("", event.failure->name, failure_cause(*event.failure));
      std::fflush(console_);
      return;
  }
}

// The summary itself is not printed; only pending text is flushed.
void console_status::finished(const glossary_summary&) {
  std::fflush(console_);
}

void console_status::print_line(const status_event& event) {
  // Dots return before the flush at the end, so that output to a file stays buffered instead of
  // being flushed at each dot.
  if (event.line == progress_line::term_dot) {
    if (show_progress_)
      std::fputc('.', stdout);
    if (dots_at_once_)
      std::fflush(stdout);
    return;
  }
  if (!show_progress_)
    return;
  switch (event.line) {
    case progress_line::payload_offset:
      std::printf("zlib header@0x%X\n", static_cast<unsigned>(event.number));
      break;
    case progress_line::output_name:
      std::fputs(event.format, stdout);
      std::fputs(" filename:", stdout);
      print_name(stdout, event.name.c_str());
      std::fputs("\n", stdout);
      break;
    case progress_line::writing:
      std::fputs("writing ", stdout);
      std::fputs(event.label, stdout);
      break;
    case progress_line::terms_written:
      std::printf("%lld terms written to file!\n", event.number);
      break;
    case progress_line::term_dot:
      break;
  }
  std::fflush(stdout);
}
