#include "driver/writing_stage.h"

#include <cstdio>
#include <memory>

#include "common/files.h"
#include "common/owned_file.h"
#include "common/platform.h"
#include "formats/formats.h"
#include "text/detection.h"

namespace {

constexpr long long terms_per_dot = 100;

// Terms between the progress told to a watcher (options.progress).
constexpr long long terms_per_progress = 4096;

// The progress of the terms: a dot is printed while the term that follows
// each full hundred is written.
struct progress_dots {
  bool shown;      // dots are printed
  bool at_once;    // each is flushed: someone watches the console
  long long last;  // the count at which the last dot was printed
};

// Notes that `count` terms were written before the next one.
void count_term(progress_dots& dots, long long count) {
  if (count - terms_per_dot != dots.last)
    return;
  if (dots.shown)
    std::fputc('.', stdout);
  if (dots.at_once)
    std::fflush(stdout);
  dots.last = count;
}

// The definitions' reach of the walk by the rules of `c`.
definition_reach reach_of(const conversion& c) {
  return c.options->rules == text_rules::plain ? definition_reach::plain_limit
                                               : definition_reach::whole_record;
}

// Reads the sample of the texts of `work`, the work file of `c`, and
// decides their encoding (--encoding auto), back at the file's start.
// Returns true, or false on a read error of the work file (noted).
bool detect_encoding(conversion& c, std::FILE* work, run_buffers& buffers) {
  term_walk& walk = buffers.walk;
  start_term_walk(walk, work, reach_of(c));
  text_sample sample;
  stored_term stored;
  while (!sample.full && next_term(walk, stored)) {
    add_to_sample(sample, stored.headword);
    add_to_sample(sample, stored.definition);
  }
  int error = 0;
  if (term_walk_failed(walk, &error) || !seek_file(work, 0)) {
    note_system_error(c.failure, c.work_file, error != 0 ? error : last_io_error());
    return false;
  }
  const encoding_decision decision = decide_encoding(sample);
  c.text_encoding = decision.text_encoding;
  c.detected.how = decision.how;
  c.detected.sample_terms = walk.term_records;
  return true;
}

// Counts the stray bytes a term's texts met, in `before` and `after` of
// decoding them: how many, whether past the sample, and the first three
// headwords that held them.
void count_strays(conversion& c, const decode_counts& before, const decode_counts& after,
                  long long term_record, std::string_view headword) {
  const long long strays = after.strays - before.strays;
  if (strays == 0)
    return;
  encoding_detection& detected = c.detected;
  if (term_record > detected.sample_terms)
    detected.strays_past_sample += strays;
  if (detected.stray_terms.size() < 3)
    detected.stray_terms.emplace_back(headword);
}

// Walks the records of `work`, the work file of `c`, and hands each term
// its text rules keep to `writer`, counting what they met.  Returns true at
// the end of the stream, false on a failure of the writer or a read error on
// the work file (noted).
bool write_terms(conversion& c, std::FILE* work, term_writer& writer, run_buffers& buffers) {
  const conversion_options& options = *c.options;
  const text_rules_setup setup{options.rules, c.text_encoding, options.format->line_breaks};
  term_walk& walk = buffers.walk;
  start_term_walk(walk, work, reach_of(c));
  prepare_text_buffers(buffers.texts);
  progress_dots dots{c.show_progress, c.show_progress && is_interactive(stdout), 0};
  text_counts counts;
  stored_term stored;
  term_text text;
  bool written = true;
  while (written && next_term(walk, stored)) {
    const decode_counts before = counts.decoded;
    const bool kept = apply_text_rules(setup, stored.headword, stored.definition,
                                       stored.definition_went_on, buffers.texts, text, counts);
    count_strays(c, before, counts.decoded, walk.term_records, text.headword);
    if (!kept)
      continue;
    const term_result result = writer.add_term(text);
    written = result != term_result::failed;
    if (result == term_result::left_out) {
      ++counts.left_out;
    } else if (result == term_result::written) {
      count_term(dots, c.terms_written);
      ++c.terms_written;
    }
    if (options.progress != nullptr && walk.term_records % terms_per_progress == 0)
      options.progress(conversion_stage::writing, static_cast<std::uint64_t>(std::ftell(work)),
                       c.work_size);
  }
  if (options.progress != nullptr)  // the terms are through: what follows is the format's
    options.progress(conversion_stage::writing, c.work_size, c.work_size);
  c.term_records = walk.term_records;
  c.terms_left_out = counts.left_out;
  c.texts_cut = counts.texts_cut;
  c.replaced = counts.decoded.replaced;
  c.detected.strays = counts.decoded.strays;
  c.detected.multibyte = counts.decoded.multibyte;
  c.text_not_utf8 = counts.not_utf8;
  int error = 0;
  if (written && term_walk_failed(walk, &error)) {
    note_system_error(c.failure, c.work_file, error);
    return false;
  }
  return written;
}

// Writes the whole output of `c`, its files open: the writer's beginning,
// the terms of the work file, its end.  Returns true when every byte reached
// the files and they are closed, false otherwise (noted).
bool write_contents(conversion& c, run_buffers& buffers) {
  const format_info& format = *c.options->format;
  if (c.show_progress) {
    std::fputs("writing ", stdout);
    std::fputs(format.label, stdout);
    std::fflush(stdout);
  }
  std::unique_ptr<term_writer> writer =
      format.make_writer(
          writer_setup{c.outputs, c.failure, c.input, buffers.output, c.options->threads});
  if (!writer->begin(c.description))
    return false;
  owned_file work(open_for_reading(c.work_file.c_str()));
  if (!work) {
    note_system_failure(c.failure, c.work_file);
    return false;
  }
  if (c.options->detect_encoding && !detect_encoding(c, work.get(), buffers))
    return false;
  if (!write_terms(c, work.get(), *writer, buffers) || !writer->finish())
    return false;
  c.format_notes = writer->notes();
  return close_output_files(c.outputs, c.failure);
}

// Returns true when the new output of `c` may not take an earlier one's
// place: it holds no term, or comes from a payload cut short or not
// compressed (a web page saved under the glossary's name, a download cut
// short), and --force does not say otherwise.
bool keeps_the_earlier_output(const conversion& c) {
  return any_earlier(c.outputs) && !c.options->force &&
         (c.terms_written == 0 || c.cut_short || c.not_compressed);
}

}  // namespace

bool write_output(conversion& c, run_buffers& buffers) {
  const conversion_options& options = *c.options;
  c.terms_written = 0;
  if (c.show_progress) {
    std::fputs(options.format->name, stdout);
    std::fputs(" filename:", stdout);
    print_name(stdout, output_name(c).c_str());
    std::fputs("\n", stdout);
    std::fflush(stdout);
  }
  // The folder of --output-dir is made for the first output that goes
  // there, and stays.
  if (options.output_dir != nullptr && !make_folder(options.output_dir)) {
    note_failure_in(c.failure, c.input, options.output_dir, nullptr, last_system_error());
    return false;
  }
  if (!check_output_files(c.outputs, c.failure) || !open_output_files(c.outputs, c.failure) ||
      !write_contents(c, buffers)) {
    // Earlier outputs, if any, are still whole.
    abandon_output_files(c.outputs);
    return false;
  }
  // A format that has no empty output writes none.
  const bool nothing_to_write = c.terms_written == 0 && !options.format->writes_empty;
  if (keeps_the_earlier_output(c) || nothing_to_write) {
    abandon_output_files(c.outputs);
    c.earlier_kept = any_earlier(c.outputs);
  } else if (!commit_output_files(c.outputs, c.failure)) {
    return false;
  }
  remove_file(c.work_file.c_str());
  c.work_file.clear();
  if (c.show_progress)
    std::printf("%lld terms written to file!\n", c.terms_written);
  return true;
}
