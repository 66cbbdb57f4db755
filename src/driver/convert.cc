#include "driver/convert.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/file_names.h"
#include "common/new_file.h"
#include "common/text_buffer.h"
#include "input/container.h"
#include "output/glossary_format.h"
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
  // A pipe whose reader has gone is no failure to tell: the run ends as
  // any program in a pipeline ends then (see the driver).
  if (!c.reader_gone) {
    std::fputs(message, c.console);
    report_failure(c.failure);
  }
  remove_what_was_made(c);
  std::fflush(c.console);
  return exit_failure;
}

// Writes into `out` (`size` bytes) the name of the glossary source of `c`
// in the folder of --output-dir: the folder, a separator unless it ends
// with one, and the stem of the input's last component (the whole of it
// when it holds no '.') with ".gls".  Returns 1, or 0 when it does not fit.
int name_in_output_dir(const conversion& c, char* out, std::size_t size) {
  const char* leaf = c.input + last_component_start(c.input, path_separators);
  long stem = stem_length(leaf, path_separators);
  std::string name = c.output_dir;
  if (!name.empty() && std::strchr(path_separators, name.back()) == nullptr)
    name += path_separators[0];
  name.append(leaf, stem < 0 ? std::strlen(leaf) : static_cast<std::size_t>(stem));
  name += ".gls";
  return join_text(out, size, name.c_str(), name.size(), "");
}

// Works out the names of `c` that exist before the run: the input's
// stem, when the work file goes beside it, and the glossary source (-o;
// the stem + ".gls" in the folder of --output-dir; else stem + ".gls";
// "-" for standard output) and the file it leads to.  Returns 1 when the
// input may be converted into it: a valid input name where files are
// made beside it, and a glossary source that is not the input itself
// (under any name).  Notes why not otherwise.
int name_files(conversion& c) {
  if (!c.work_in_temp || c.input[0] == '\0') {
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
  bool named;
  if (given != nullptr)
    named = join_text(c.output, sizeof c.output, given, std::strlen(given), "");
  else if (c.output_dir != nullptr)
    named = name_in_output_dir(c, c.output, sizeof c.output);
  else
    named = join_text(c.output, sizeof c.output, c.input, c.stem, ".gls");
  if (!named) {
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

// Tells on standard error, one line a field in the header's order, which
// answers of `c` were cut to the glossary source's limits.
void report_cut_answers(const conversion& c) {
  struct {
    const char* field;
    std::size_t limit;
  } const fields[header_field_count] = {
      {"title", max_title_length},
      {"author", max_author_length},
      {"description", max_description_length},
      {"source language", max_language_length},
      {"target language", max_language_length},
  };
  for (int i = 0; i < header_field_count; ++i) {
    if (!c.field_cut[i])
      continue;
    char text[128];
    std::snprintf(text, sizeof text, "%s cut to the glossary source's limit of %zu bytes",
                  fields[i].field, fields[i].limit);
    report_note(c.input, text);
  }
}

// Tells on standard error what the written conversion `c` met, in this
// order: a payload cut short or not compressed, text not valid in its
// encoding, the earlier source kept or no term, then the notes: what the
// rules dropped, text that is not UTF-8, answers cut.  Returns its exit
// status.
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
  } else if (c.earlier_source_kept) {
    char text[path_capacity + 64];
    std::snprintf(text, sizeof text, "the earlier %s is kept; --force replaces it", c.output);
    report_warning(c.input, text);
  }
  if (c.rules == text_rules::plain && (c.terms_left_out > 0 || c.texts_cut > 0)) {
    char text[128];
    std::snprintf(text, sizeof text, "terms left out: %lld of %lld; texts cut: %lld "
                  "(--full-text keeps them)", c.terms_left_out, c.term_records, c.texts_cut);
    report_note(c.input, text);
  }
  if (c.text_not_utf8)
    report_note(c.input, "the text is not UTF-8; --encoding names its encoding");
  if (c.rules == text_rules::full && c.terms_left_out > 0) {
    char text[160];
    std::snprintf(text, sizeof text, "terms left out: %lld of %lld (their headwords are empty "
                  "or begin with a space, a control byte, '#' or ';')",
                  c.terms_left_out, c.term_records);
    report_note(c.input, text);
  }
  report_cut_answers(c);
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
