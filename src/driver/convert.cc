#include "driver/convert.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/files.h"
#include "common/file_names.h"
#include "common/new_file.h"
#include "common/text_buffer.h"
#include "driver/writing_stage.h"
#include "input/container.h"
#include "text/detection.h"
#include "formats/formats.h"

namespace {

// Removes whatever `c` made that is still on disk: its work file (the
// stages remove the payload file and the fresh files themselves).
void remove_what_was_made(conversion& c) {
  if (!c.work_file.empty())
    remove_file(c.work_file.c_str());
  c.work_file.clear();
}

// Reports the failure of `c` with its fixed `message` (a stage's name:
// "error writing GLS." for "writing GLS") and its cause line, removes
// what it made, and returns the failure status.  An output whose reader
// has gone is no failure to tell: the run ends as any program in a
// pipeline ends then (see the driver).
int fail(conversion& c, const std::string& message) {
  c.reader_gone = c.failure.cause.empty() && is_broken_pipe(c.failure.system_error);
  if (!c.reader_gone) {
    std::fputs(message.c_str(), c.console);
    report_failure(c.failure);
  }
  remove_what_was_made(c);
  std::fflush(c.console);
  return exit_failure;
}

// The name of the output of `c` in the folder of --output-dir: the
// folder, a separator unless it ends with one, and the stem of the
// input's last component (the whole of it when it holds no '.') with the
// format's suffix.
std::string name_in_output_dir(const conversion& c) {
  const char* input = c.input.c_str();
  const char* leaf = input + last_component_start(input, path_separators);
  long stem = stem_length(leaf, path_separators);
  std::string name = c.options->output_dir;
  if (!name.empty() && std::strchr(path_separators, name.back()) == nullptr)
    name += path_separators[0];
  name.append(leaf, stem < 0 ? std::strlen(leaf) : static_cast<std::size_t>(stem));
  return name + main_suffix(*c.options->format);
}

// Works out the names of `c` that exist before the run: the input's
// stem, when the work file goes beside it, and the output (-o; the stem
// and the format's suffix in the folder of --output-dir; else beside the
// input; "-" for standard output).  Returns true when the input may be
// converted into it: a valid input name where files are made beside it,
// and an output that is not the input itself (under any name).  Notes why
// not otherwise.
bool name_files(conversion& c) {
  const conversion_options& options = *c.options;
  const format_info& format = *options.format;
  if (!c.work_in_temp || c.input.empty()) {
    const std::string refused_phrase = refused_input_phrase(format);
    const char* problem =
        input_name_problem(c.input.c_str(), path_separators, path_capacity, &c.stem,
                           refused_input_suffixes(format), refused_phrase.c_str());
    if (problem != nullptr) {
      note_failure(c.failure, c.input, problem);
      return false;
    }
  }
  // Standard output is shown as -o named it, or as "-".
  const char* given = options.to_stdout && options.output == nullptr ? standard_stream_name
                                                                     : options.output;
  std::string name;
  if (given != nullptr)
    name = given;
  else if (options.output_dir != nullptr)
    name = name_in_output_dir(c);
  else
    name = c.input.substr(0, c.stem) + main_suffix(format);
  // -o names a set by its main file, whose suffix it may leave out.
  const std::size_t suffix_length = std::strlen(main_suffix(format));
  if (given != nullptr && writes_a_set(format) &&
      !(name.size() >= suffix_length &&
        equal_ignoring_case(name.c_str() + name.size() - suffix_length, main_suffix(format))))
    name += main_suffix(format);
  if (name.size() + longest_name_growth() >= path_capacity) {
    note_failure(c.failure, given != nullptr ? given : c.input, "name too long");
    return false;
  }
  add_output_file(c.outputs, name, options.to_stdout);
  const std::string base = name.substr(0, name.size() - suffix_length);
  for (std::size_t i = 1; i < format.file_count; ++i)
    add_output_file(c.outputs, base + format.files[i].suffix, false, format.files[i].stale);
  if (options.to_stdout)
    return true;
  for (output_file& output : c.outputs) {
    const char* path = output.name.c_str();
    if (!c.from_stdin && (same_file(c.input.c_str(), path) ||
                          (given != nullptr && same_entry(c.input.c_str(), path)))) {
      note_failure(c.failure, output.name,
                   given != nullptr ? "is the input" : "is the input under another name");
      return false;
    }
    char target[path_capacity];
    if (!resolve_links(path, target, sizeof target)) {
      note_system_failure(c.failure, output.name);
      return false;
    }
    output.target = target;
  }
  return true;
}

// Returns true when an output of `c` is one of the files `written`.
bool written_earlier(const conversion& c, const written_outputs& written) {
  for (const output_file& output : c.outputs) {
    file_identity target;
    if (output.to_stdout || !identify_file(output.name.c_str(), &target))
      continue;
    for (const file_identity& file : written)
      if (same_identity(file, target))
        return true;
  }
  return false;
}

// Adds the outputs of `c`, just written, to `written`.
void remember_written(const conversion& c, written_outputs& written) {
  for (const output_file& output : c.outputs) {
    file_identity target;
    if (!output.to_stdout && !output.stale && identify_file(output.name.c_str(), &target))
      written.push_back(target);
  }
}

// Tells on standard error, one line a field in the header's order, which
// answers of `c` were cut to its format's limits, where it writes them.
void report_cut_answers(const conversion& c) {
  static constexpr const char* fields[header_field_count] = {
      "title", "author", "description", "source language", "target language"};
  const format_info& format = *c.options->format;
  for (int i = 0; i < header_field_count; ++i) {
    if (!c.description.cut[i] || !format.asks_questions)
      continue;
    report_note(c.input, std::string(fields[i]) + " cut to " + format.title + "'s limit of " +
                             std::to_string(format.answer_limits[i]) + " bytes");
  }
}

// `names` quoted, joined as a list is: 'X', 'Y' and 'Z'.
std::string quoted_list(const std::vector<std::string>& names) {
  std::string list;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0)
      list += i + 1 == names.size() ? " and " : ", ";
    list += "'" + names[i] + "'";
  }
  return list;
}

// Returns true when the stray bytes of text told UTF-8 break, past the
// sample, the count the decision took it by.
bool strays_break_the_decision(const encoding_detection& detected) {
  return detected.how == detection::utf8 &&
         !reads_as_utf8(detected.strays, detected.multibyte);
}

// Tells on standard error what --encoding auto decided for `c`, where
// there is something to tell: the code page detected, or none; the stray
// bytes of text told UTF-8.
void report_detection(const conversion& c) {
  const encoding_detection& detected = c.detected;
  const std::string name = c.text_encoding != nullptr ? c.text_encoding->name : "";
  if (detected.how == detection::named)
    report_note(c.input, "text read as " + name + " (detected; --encoding names another)");
  else if (detected.how == detection::not_named)
    report_note(c.input, "encoding not recognised; text read as " + name +
                             "; --encoding names another");
  else if (detected.how == detection::utf8 && detected.strays > 0 &&
           !strays_break_the_decision(detected))
    report_note(c.input, std::to_string(detected.strays) +
                             " bytes not valid UTF-8 read as windows-1252, in " +
                             quoted_list(detected.stray_terms));
}

// Tells on standard error what the written conversion `c` met, in this
// order: a payload cut short or not compressed, text not valid in its
// encoding, the earlier output kept or no term, then the notes: the
// encoding detected, what the rules dropped, text that is not UTF-8,
// answers cut.  Returns its exit status.
int report_outcome(const conversion& c) {
  const conversion_options& options = *c.options;
  const std::string& output = output_name(c);
  if (c.cut_short)
    report_warning(c.input, "payload cut short, terms may be missing");
  if (c.not_compressed)
    report_warning(c.input, "payload not compressed, may not be a compiled glossary");
  // The encoding as the user named it, or as it was detected.
  const std::string encoding_name = c.detected.how != detection::none ? c.text_encoding->name
                                                                       : options.encoding_name;
  if (c.replaced > 0)
    report_warning(c.input, "text not valid in " + encoding_name + ": " +
                                std::to_string(c.replaced) + " replaced by U+FFFD");
  const bool strays_warned = strays_break_the_decision(c.detected);
  if (strays_warned)
    report_warning(c.input, std::to_string(c.detected.strays_past_sample) +
                                " bytes not valid UTF-8 past the sample; --encoding names the "
                                "glossary's encoding");
  if (c.terms_written == 0)
    report_warning(c.input, c.earlier_kept ? "no term written; the earlier " + output + " is kept"
                                           : std::string("no term written"));
  else if (c.earlier_kept)
    report_warning(c.input, "the earlier " + output + " is kept; --force replaces it");
  const long long left_out = c.terms_left_out, records = c.term_records;
  if (options.rules == text_rules::plain && (left_out > 0 || c.texts_cut > 0))
    report_note(c.input, "terms left out: " + std::to_string(left_out) + " of " +
                             std::to_string(records) + "; texts cut: " +
                             std::to_string(c.texts_cut) + " (--full-text keeps them)");
  report_detection(c);
  const bool not_utf8 = options.rules == text_rules::utf8
                            ? c.replaced > 0 && !options.encoding_given &&
                                  !options.detect_encoding
                            : c.text_not_utf8 && !options.detect_encoding;
  if (not_utf8)
    report_note(c.input, "the text is not UTF-8; --encoding names its encoding");
  if (options.rules != text_rules::plain && left_out > 0) {
    const char* reason = options.rules == text_rules::full
                             ? "their headwords are empty or begin with a space, a control "
                               "byte, '#' or ';'"
                             : options.format->left_out_reason;
    report_note(c.input, "terms left out: " + std::to_string(left_out) + " of " +
                             std::to_string(records) + " (" + reason + ")");
  }
  report_cut_answers(c);
  for (const std::string& note : c.format_notes)
    report_note(c.input, note);
  std::fflush(c.console);
  return c.cut_short || c.not_compressed || c.replaced > 0 || c.terms_written == 0 ||
                 strays_warned
             ? exit_warning
             : exit_success;
}

}  // namespace

int convert_glossary(conversion& c, run_buffers& buffers, written_outputs& written) {
  const std::string writing_failed =
      std::string("error writing ") + c.options->format->label + ".\n";
  if (!name_files(c))
    return fail(c, "invalid filename\n");
  if (written_earlier(c, written)) {
    note_failure(c.failure, output_name(c), "written earlier in this run");
    return fail(c, "invalid filename\n");
  }
  if (!unpack_container(c, buffers.container))
    return fail(c, "error uncompressing QDX.\n");
  if (!write_output(c, buffers))
    return fail(c, writing_failed);
  // A kept earlier output is the user's, not one this run wrote.
  if (!c.earlier_kept)
    remember_written(c, written);
  return report_outcome(c);
}
