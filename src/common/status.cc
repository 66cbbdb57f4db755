/*
 * Turns each call into one status_event and hands it to the receiver at once. event_of sets the
 * kind and the glossary, line_of adds which progress line it is, and each function fills in just
 * the fields its kind uses. The rest keep their defaults, so a receiver has to look at the kind,
 * and for progress lines the line, before reading others. Events are locals holding pointers to
 * the caller's objects, so a receiver that wants to keep one beyond tell must copy what they point
 * to.
 */
#include "common/status.h"

#include <utility>

namespace {

// An event of `kind` about `glossary`.
status_event event_of(event_kind kind, const std::string& glossary) {
  status_event event;
  event.kind = kind;
  event.glossary = &glossary;
  return event;
}

// A progress line `line` about `glossary`.
status_event line_of(progress_line line, const std::string& glossary) {
  status_event event = event_of(event_kind::progress_line, glossary);
  event.line = line;
  return event;
}

}  // namespace

void tell_progress(status& out, const std::string& glossary, run_stage stage,
                   std::uint64_t done, std::uint64_t total) {
  status_event event = event_of(event_kind::progress, glossary);
  event.stage = stage;
  event.done = done;
  event.total = total;
  out.tell(event);
}

void tell_payload_offset(status& out, const std::string& glossary, unsigned offset) {
  status_event event = line_of(progress_line::payload_offset, glossary);
  event.number = offset;
  out.tell(event);
}

void tell_output_name(status& out, const std::string& glossary, const char* format,
                      const std::string& name) {
  status_event event = line_of(progress_line::output_name, glossary);
  event.format = format;
  // The name is copied into the event, while the format stays a pointer to the caller's text.
  event.name = name;
  out.tell(event);
}

void tell_writing(status& out, const std::string& glossary, const char* label) {
  status_event event = line_of(progress_line::writing, glossary);
  event.label = label;
  out.tell(event);
}

void tell_term_dot(status& out, const std::string& glossary) {
  // Carries no count: one call stands for one dot, and the caller decides when a dot is due.
  out.tell(line_of(progress_line::term_dot, glossary));
}

void tell_terms_written(status& out, const std::string& glossary, long long count) {
  status_event event = line_of(progress_line::terms_written, glossary);
  event.number = count;
  out.tell(event);
}

void tell_note(status& out, const std::string& glossary, status_words words) {
  status_event event = event_of(event_kind::note, glossary);
  // Taken by value and moved on, so a caller passing a temporary has no piece copied.
  event.words = std::move(words);
  out.tell(event);
}

void tell_warning(status& out, const std::string& glossary, status_words words) {
  status_event event = event_of(event_kind::warning, glossary);
  event.words = std::move(words);
  out.tell(event);
}

void tell_failure(status& out, const std::string& glossary, const char* fixed,
                  const failure_note& failure) {
  status_event event = event_of(event_kind::failure, glossary);
  event.fixed = fixed;
  // Points at the caller's note, which must stay alive until tell returns.
  event.failure = &failure;
  out.tell(event);
}
