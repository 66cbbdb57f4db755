#include "driver/convert.h"

#include <cstdio>
#include <cstring>

#include "common/file_names.h"
#include "common/new_file.h"
#include "common/text_buffer.h"
#include "input/container.h"
#include "output/glossary_writer.h"

namespace {

// Removes whatever `c` made that is still on disk: its work file (the
// stages remove the payload file and the fresh file themselves).
void remove_what_was_made(conversion& c) {
  if (c.work_file[0] != '\0')
    remove_file(c.work_file);
  c.work_file[0] = '\0';
}

// Reports the failure of `c` with its fixed `message` and its cause
// line, removes what it made, and returns the failure status.
int fail(conversion& c, const char* message) {
  std::fputs(message, c.console);
  report_failure(c.failure);
  remove_what_was_made(c);
  std::fflush(c.console);
  return exit_failure;
}

// Works out the names of `c` that exist before the run: the input's
// stem, when the work file goes beside it, and the glossary source (-o,
// else stem + ".gls"; "-" for standard output) and the file it leads to.
// Returns 1 when the input may be converted into it: a valid input name
// where files are named after it, and a glossary source that is not the
// input itself (under any name).  Notes why not otherwise.
int name_files(conversion& c) {
  if (!c.work_in_temp) {
    const char* problem =
        input_name_problem(c.input, path_separators, path_capacity, &c.stem);
    if (problem != nullptr) {
      note_failure(c.failure, c.input, problem);
      return 0;
    }
  }
  // Standard output is shown as -o named it, or as "-".
  const char* given =
      c.to_stdout && c.output_option == nullptr ? standard_stream_name : c.output_option;
  if (given == nullptr ? !join_text(c.output, sizeof c.output, c.input, c.stem, ".gls")
                       : !join_text(c.output, sizeof c.output, given, std::strlen(given), "")) {
    note_failure(c.failure, given != nullptr ? given : c.input, "name too long");
    return 0;
  }
  if (c.to_stdout)
    return 1;
  if (!c.from_stdin &&
      (same_file(c.input, c.output) || (given != nullptr && same_entry(c.input, c.output)))) {
    note_failure(c.failure, c.output,
                 given != nullptr ? "is the input" : "is the input under another name");
    return 0;
  }
  if (!resolve_links(c.output, c.output_target, sizeof c.output_target)) {
    note_system_failure(c.failure, c.output);
    return 0;
  }
  return 1;
}

// Returns 1 when the glossary source of `c` is one of the files `written`.
int written_earlier(const conversion& c, const written_sources& written) {
  file_identity target;
  if (c.to_stdout || !identify_file(c.output_target, &target))
    return 0;
  for (std::size_t i = 0; i < written.count; ++i)
    if (same_identity(written.files[i], target))
      return 1;
  return 0;
}

// Adds the glossary source of `c`, just written, to `written`, which has
// room for it.
void remember_written(const conversion& c, written_sources& written) {
  if (!c.to_stdout && identify_file(c.output_target, &written.files[written.count]))
    ++written.count;
}

// Tells on standard error what the written conversion `c` met, in this
// order: a payload cut short or not compressed, no term, and what the
// plain rules dropped.  Returns its exit status.
int report_outcome(const conversion& c) {
  if (c.cut_short)
    report_warning(c.input, "payload cut short, terms may be missing");
  if (c.not_compressed)
    report_warning(c.input, "payload not compressed, may not be a compiled glossary");
  if (c.replaced > 0) {
    char text[160];
    std::snprintf(text, sizeof text, "text not valid in %.64s: %lld replaced by U+FFFD",
                  c.encoding_name, c.replaced);
    report_warning(c.input, text);
  }
  if (c.terms_written == 0) {
    char text[path_capacity + 64];
    std::snprintf(text, sizeof text, "no term written; the earlier %s is kept", c.output);
    report_warning(c.input, c.earlier_source_kept ? text : "no term written");
  }
  if (c.rules == text_rules::plain && (c.terms_left_out > 0 || c.texts_cut > 0)) {
    char text[128];
    std::snprintf(text, sizeof text, "terms left out: %lld of %lld; texts cut: %lld "
                  "(--full-text keeps them)", c.terms_left_out, c.term_records, c.texts_cut);
    report_note(c.input, text);
  }
  if (c.text_not_utf8)
    report_note(c.input, "the text is not UTF-8; --encoding names its encoding");
  std::fflush(c.console);
  return c.cut_short || c.not_compressed || c.replaced > 0 || c.terms_written == 0
             ? exit_warning
             : exit_success;
}

}  // namespace

int convert_glossary(conversion& c, written_sources& written) {
  if (!name_files(c))
    return fail(c, "invalid filename\n");
  if (written.count == written_sources::capacity) {
    note_failure(c.failure, c.input, "too many glossaries in one run");
    return fail(c, "invalid filename\n");
  }
  if (written_earlier(c, written)) {
    note_failure(c.failure, c.output, "written earlier in this run");
    return fail(c, "invalid filename\n");
  }
  if (!unpack_container(c))
    return fail(c, "error uncompressing QDX.\n");
  if (!write_glossary_source(c))
    return fail(c, "error writing GLS.\n");
  // A kept earlier source is the user's, not one this run wrote.
  if (!c.earlier_source_kept)
    remember_written(c, written);
  return report_outcome(c);
}
