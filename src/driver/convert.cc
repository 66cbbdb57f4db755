#include "driver/convert.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/file_names.h"
#include "common/files.h"
#include "common/platform.h"
#include "driver/description_fields.h"
#include "driver/writing_stage.h"
#include "formats/formats.h"
#include "input/container.h"
#include "output/output_set.h"
#include "text/detection.h"

namespace {

// Removes whatever the run made that is still on disk: its work file (the
// stages remove the payload file and the fresh files themselves).
void remove_what_was_made(glossary_outcome& outcome) {
  std::string& work_file = outcome.payload.work_file;
  if (!work_file.empty())
    remove_file(work_file.c_str());
  work_file.clear();
}

// Tells the failure of `run` with its fixed `message` (a stage's name:
// "error writing GLS." for "writing GLS") and its cause, removes what it
// made, and returns the failure status.  An output whose reader has gone
// is no failure to tell: the run ends as any program in a pipeline ends
// then (see the driver).
int fail(glossary_run& run, glossary_outcome& outcome, const char* message) {
  const failure_note& failure = outcome.failure;
  outcome.reader_gone = failure.cause.empty() && is_broken_pipe(failure.system_error);
  if (!outcome.reader_gone)
    tell_failure(*run.out, run.input, message, failure);
  remove_what_was_made(outcome);
  return exit_failure;
}

// Checks the input's name of `run`, where files are made beside it, and
// takes its stem.  Returns true when it may be converted; notes why not
// otherwise.
bool check_input_name(glossary_run& run, failure_note& failure) {
  if (run.work_in_temp && !run.input.empty())
    return true;
  const format_info& format = *run.request->format;
  const std::string refused_phrase = refused_input_phrase(format);
  const char* problem =
      input_name_problem(run.input.c_str(), path_separators, path_capacity, &run.stem,
                         refused_input_suffixes(format), refused_phrase.c_str());
  if (problem == nullptr)
    return true;
  note_failure(failure, run.input, problem);
  return false;
}

// Names the outputs of `run`, as its request and its format's files say.
// Returns true, or false with the refusal noted.
bool name_outputs(glossary_run& run, failure_note& failure) {
  const run_request& request = *run.request;
  const format_info& format = *request.format;
  output_naming naming;
  naming.input = run.input;
  naming.stem = run.stem;
  naming.from_stdin = run.from_stdin;
  // Standard output is shown as -o named it, or as "-".
  naming.given = request.to_stdout && request.output == nullptr ? standard_stream_name
                                                                : request.output;
  naming.output_dir = request.output_dir;
  naming.to_stdout = request.to_stdout;
  for (std::size_t i = 0; i < format.file_count; ++i)
    naming.files.push_back({format.files[i].suffix, format.files[i].stale});
  naming.longest_growth = longest_name_growth();
  return name_output_set(naming, run.outputs, failure);
}

// Returns true when an output of `run` is one of the files `written`.
bool written_earlier(const glossary_run& run, const written_outputs& written) {
  for (const output_file& output : run.outputs) {
    file_identity target;
    if (output.to_stdout || !identify_file(output.name.c_str(), &target))
      continue;
    for (const file_identity& file : written)
      if (same_identity(file, target))
        return true;
  }
  return false;
}

// Adds the outputs of `run`, just written, to `written`.
void remember_written(const glossary_run& run, written_outputs& written) {
  for (const output_file& output : run.outputs) {
    file_identity target;
    if (!output.to_stdout && !output.stale && identify_file(output.name.c_str(), &target))
      written.push_back(target);
  }
}

// The request of the unpacking of `run`.
unpack_request unpacking_of(const glossary_run& run) {
  unpack_request request;
  request.input = run.input;
  request.from_stdin = run.from_stdin;
  request.work_in_temp = run.work_in_temp;
  request.stem = run.stem;
  request.avoid = output_name(run);
  // -f reads a file that is another format all the same, as stored.
  request.read_any = run.request->force;
  return request;
}

// Words that say `text`.
status_words words(const std::string& text) {
  return {{{text, advice::none}}};
}

// Words that say `text`, then the option `option`, then `after`.
status_words advising(const std::string& text, advice option, const std::string& after) {
  return {{{text, option}, {after, advice::none}}};
}

// Tells, one note a field in the header's order, which answers of `run`
// were cut to its format's limits, where it writes them.
void tell_cut_answers(const glossary_run& run) {
  const format_info& format = *run.request->format;
  if (!format.asks_questions)
    return;
  for (int i = 0; i < header_field_count; ++i) {
    const auto field = static_cast<header_field>(i);
    if (!run.description.cut[field])
      continue;
    tell_note(*run.out, run.input,
              words(std::string(description_row_of(field).name) + " cut to " + format.title +
                    "'s limit of " + std::to_string(format.answer_limits[field]) + " bytes"));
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

// Tells what --encoding auto decided for `run`, where there is something
// to tell: the code page detected, or none; the stray bytes of text told
// UTF-8.
void tell_detection(const glossary_run& run, const writing_outcome& written) {
  const encoding_detection& detected = written.detected;
  const std::string name = written.text_encoding != nullptr ? written.text_encoding->name : "";
  if (detected.how == detection::named)
    tell_note(*run.out, run.input,
              advising("text read as " + name + " (detected; ", advice::encoding,
                       " names another)"));
  else if (detected.how == detection::not_named)
    tell_note(*run.out, run.input,
              advising("encoding not recognised; text read as " + name + "; ", advice::encoding,
                       " names another"));
  else if (detected.how == detection::utf8 && detected.strays > 0 &&
           !strays_break_the_decision(detected))
    tell_note(*run.out, run.input,
              words(std::to_string(detected.strays) +
                    " bytes not valid UTF-8 read as windows-1252, in " +
                    quoted_list(detected.stray_terms)));
}

// The name of the encoding the texts of `run` were read in: as the user
// named it, or as it was detected.
std::string encoding_read(const glossary_run& run, const writing_outcome& written) {
  return written.detected.how != detection::none ? written.text_encoding->name
                                                 : run.request->encoding_name;
}

// Tells the warnings of `run`, in this order: a payload cut short or not
// compressed, text not valid in its encoding, strays past the sample, the
// earlier output kept or no term.  Returns true when it warned.
bool tell_warnings(const glossary_run& run, const glossary_outcome& outcome) {
  const writing_outcome& written = outcome.written;
  const std::string& output = output_name(run);
  if (outcome.payload.cut_short)
    tell_warning(*run.out, run.input, words("payload cut short, terms may be missing"));
  if (outcome.payload.not_compressed)
    tell_warning(*run.out, run.input,
                 words("payload not compressed, may not be a compiled glossary"));
  if (written.replaced > 0)
    tell_warning(*run.out, run.input,
                 words("text not valid in " + encoding_read(run, written) + ": " +
                       std::to_string(written.replaced) + " replaced by U+FFFD"));
  const bool strays_warned = strays_break_the_decision(written.detected);
  if (strays_warned)
    tell_warning(*run.out, run.input,
                 advising(std::to_string(written.detected.strays_past_sample) +
                              " bytes not valid UTF-8 past the sample; ",
                          advice::encoding, " names the glossary's encoding"));
  if (written.terms_written == 0)
    tell_warning(*run.out, run.input,
                 words(written.earlier_kept ? "no term written; the earlier " + output + " is kept"
                                            : std::string("no term written")));
  else if (written.earlier_kept)
    tell_warning(*run.out, run.input,
                 advising("the earlier " + output + " is kept; ", advice::force, " replaces it"));
  return outcome.payload.cut_short || outcome.payload.not_compressed || written.replaced > 0 ||
         written.terms_written == 0 || strays_warned;
}

// Tells the notes of `run`, in this order: what the plain rules dropped,
// the encoding detected, text that is not UTF-8, what the other rules
// dropped, answers cut, the writer's own.
void tell_notes(const glossary_run& run, const writing_outcome& written) {
  const run_request& request = *run.request;
  const long long left_out = written.terms_left_out, records = written.term_records;
  const std::string left_out_of =
      "terms left out: " + std::to_string(left_out) + " of " + std::to_string(records);
  const std::string cut = "; texts cut: " + std::to_string(written.texts_cut);
  // Bytes past ASCII are most likely a code page's letters: UTF-8 is what
  // makes them readable.
  if (request.rules == text_rules::plain && written.past_ascii > 0)
    tell_note(*run.out, run.input,
              {{{left_out_of + cut + "; ", advice::encoding_auto},
                {" writes them as UTF-8 (", advice::full_text},
                {" keeps the bytes as stored, for the old compiler)", advice::none}}});
  else if (request.rules == text_rules::plain && (left_out > 0 || written.texts_cut > 0))
    tell_note(*run.out, run.input, advising(left_out_of + cut + " (", advice::full_text,
                                            " keeps them)"));
  tell_detection(run, written);
  const bool not_utf8 = request.rules == text_rules::utf8
                            ? written.replaced > 0 && !request.encoding_given &&
                                  !request.detect_encoding
                            : written.text_not_utf8 && !request.detect_encoding;
  if (not_utf8)
    tell_note(*run.out, run.input,
              advising("the text is not UTF-8; ", advice::encoding, " names its encoding"));
  if (request.rules != text_rules::plain && left_out > 0) {
    const char* reason = request.rules == text_rules::full
                             ? "their headwords are empty or begin with a space, a control "
                               "byte, '#' or ';'"
                             : request.format->left_out_reason;
    tell_note(*run.out, run.input, words(left_out_of + " (" + reason + ")"));
  }
  tell_cut_answers(run);
  for (const std::string& note : written.format_notes)
    tell_note(*run.out, run.input, words(note));
}

// How the encoding of the texts of `run` was found.
encoding_found how_found(const glossary_run& run, const writing_outcome& written) {
  switch (written.detected.how) {
    case detection::utf8: return encoding_found::detected_utf8;
    case detection::named: return encoding_found::detected;
    case detection::not_named: return encoding_found::not_recognised;
    case detection::none: break;
  }
  if (written.text_encoding == nullptr)
    return encoding_found::as_stored;
  return run.request->encoding_given ? encoding_found::named : encoding_found::format_default;
}

// Tells what `run` made, ended with `exit_status`.
void tell_summary(const glossary_run& run, const glossary_outcome& outcome, int exit_status) {
  const writing_outcome& written = outcome.written;
  glossary_summary summary;
  summary.glossary = &run.input;
  summary.exit_status = exit_status;
  summary.terms_written = written.terms_written;
  summary.term_records = written.term_records;
  summary.terms_left_out = written.terms_left_out;
  summary.texts_cut = written.texts_cut;
  summary.encoding = written.text_encoding != nullptr ? written.text_encoding->name : "";
  summary.found = how_found(run, written);
  if (exit_status != exit_failure && !written.earlier_kept) {
    for (const output_file& output : run.outputs) {
      std::uint64_t size = 0;
      if (!output.stale && (output.to_stdout || file_size(output.name.c_str(), &size)))
        summary.files.push_back({output.name, size});
    }
  }
  run.out->finished(summary);
}

// Returns true when the payload of `run` may be inflated on a thread of
// its own while the walk follows it: threads are allowed, and every
// output is a fresh file (a new output on a stream or a FIFO could not be
// taken back from a payload that turns out damaged).
bool inflates_ahead(const glossary_run& run) {
  if (run.request->threads <= 1 || run.request->to_stdout)
    return false;
  for (const output_file& output : run.outputs) {
    const replace_check check = check_replaceable(output.target.c_str());
    if (check != replace_check::absent && check != replace_check::replaceable)
      return false;
  }
  return true;
}

// Unpacks the payload of `run` and writes its outputs: one stage after the
// other, or with threads, the payload inflated on a thread of its own
// while the walk follows it.  Returns true, or false with the failure
// noted and *unpacking_failed true where it is the unpacking's.
bool unpack_and_write(glossary_run& run, run_buffers& buffers, glossary_outcome& outcome,
                      bool* unpacking_failed) {
  const unpack_request unpacking = unpacking_of(run);
  *unpacking_failed = true;
  if (!inflates_ahead(run)) {
    if (!unpack_container(unpacking, buffers.container, *run.out, outcome.payload, outcome.failure))
      return false;
    *unpacking_failed = false;
    return write_output(*run.request, run, outcome.payload, buffers, outcome.written,
                        outcome.failure) == writing_result::written;
  }
  payload_ahead ahead;
  if (!unpack_ahead(unpacking, buffers.container, *run.out, outcome.payload, outcome.failure,
                    ahead)) {
    end_payload_ahead(ahead);
    return false;
  }
  const writing_result result = write_output(*run.request, run, outcome.payload, buffers,
                                             outcome.written, outcome.failure, &ahead, &unpacking);
  // Nothing runs on once the writing ends, whatever its end.
  end_payload_ahead(ahead);
  if (result == writing_result::payload_failed)
    return false;
  *unpacking_failed = false;
  return result == writing_result::written;
}

}  // namespace

int convert_glossary(glossary_run& run, run_buffers& buffers, written_outputs& written,
                     glossary_outcome& outcome) {
  outcome = glossary_outcome{};
  const std::string writing_failed =
      std::string("error writing ") + run.request->format->label + ".\n";
  int status = exit_failure;
  if (!check_input_name(run, outcome.failure) || !name_outputs(run, outcome.failure)) {
    status = fail(run, outcome, "invalid filename\n");
  } else if (written_earlier(run, written)) {
    note_failure(outcome.failure, output_name(run), "written earlier in this run");
    status = fail(run, outcome, "invalid filename\n");
  } else if (bool unpacking_failed = false;
             !unpack_and_write(run, buffers, outcome, &unpacking_failed)) {
    status = fail(run, outcome, unpacking_failed ? "error uncompressing QDX.\n"
                                                 : writing_failed.c_str());
  } else {
    // A kept earlier output is the user's, not one this run wrote.
    if (!outcome.written.earlier_kept)
      remember_written(run, written);
    const bool warned = tell_warnings(run, outcome);
    tell_notes(run, outcome.written);
    status = warned ? exit_warning : exit_success;
  }
  if (!outcome.reader_gone)
    tell_summary(run, outcome, status);
  return status;
}
