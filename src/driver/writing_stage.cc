#include "driver/writing_stage.h"

#include <cstdio>
#include <memory>

#include "common/files.h"
#include "common/owned_file.h"
#include "common/platform.h"
#include "formats/formats.h"
#include "driver/held_status.h"
#include "text/detection.h"
#include "text/encoding.h"

namespace {

constexpr long long terms_per_dot = 100;

// Terms between the progress told to the status channel.
constexpr long long terms_per_progress = 4096;

// One writing under way: what it was asked, the glossary's run, the work
// file, and what it counts; the buffers it goes through.
struct writing {
  const run_request& request;
  glossary_run& run;
  unpacked_payload& payload;
  run_buffers& buffers;
  writing_outcome& written;
  failure_note& failure;
  held_status& out;         // where the stage tells what happens
  payload_ahead* ahead;     // the payload still being inflated, or nullptr
  // While the encoding is guessed, the dots wait: a wrong guess writes
  // the terms again.
  bool guessing = false;
  long long dots_held = 0;
};

// The work file as the walk reads it: as it stands, or, while the payload
// is still being inflated, as it grows; once the inflating is seen to
// end sound, what the stage held back is told.
growing_file work_as_read(writing& w) {
  if (w.ahead == nullptr || !w.ahead->running)
    return nullptr;
  return [&w](std::uint64_t wanted) {
    bool ended = false;
    const std::uint64_t held = wait_for_work(w.ahead->in, wanted, &ended);
    if (ended && payload_ended_sound(*w.ahead))
      w.out.pass_on();
    return held;
  };
}

// Tells a dot while the term that follows each full hundred is written:
// `count` terms were written before it.
void count_term(writing& w, long long count) {
  if (count == 0 || count % terms_per_dot != 0)
    return;
  if (w.guessing)
    ++w.dots_held;
  else
    tell_term_dot(w.out, w.run.input);
}

// The definitions' reach of the walk by the rules `request` asks.
definition_reach reach_of(const run_request& request) {
  return request.rules == text_rules::plain ? definition_reach::plain_limit
                                            : definition_reach::whole_record;
}

// Decides the encoding of the texts `sample` was taken from, the first
// `sample_terms` term records.
void decide(writing_outcome& written, const text_sample& sample, long long sample_terms) {
  const encoding_decision decision = decide_encoding(sample);
  written.text_encoding = decision.text_encoding;
  written.detected.how = decision.how;
  written.detected.sample_terms = sample_terms;
}

// Puts `work`, the work file, back at its start.  Returns true, or false
// on a failure (noted).
bool seek_to_start(writing& w, std::FILE* work) {
  if (seek_file(work, 0))
    return true;
  note_system_error(w.failure, w.payload.work_file, last_io_error());
  return false;
}

// Reads the sample of the texts of `work`, the work file, from its start,
// and decides their encoding (--encoding auto), back at the file's start.
// Returns true, or false on a read error of the work file (noted).
bool detect_encoding(writing& w, std::FILE* work) {
  term_walk& walk = w.buffers.walk;
  start_term_walk(walk, work, reach_of(w.request), work_as_read(w));
  text_sample sample;
  stored_term stored;
  while (!sample.full && next_term(walk, stored)) {
    add_to_sample(sample, stored.headword);
    add_to_sample(sample, stored.definition);
  }
  int error = 0;
  if (term_walk_failed(walk, &error)) {
    note_system_error(w.failure, w.payload.work_file, error);
    return false;
  }
  decide(w.written, sample, walk.term_records);
  return seek_to_start(w, work);
}

// The encoding guessed while the sample is taken, from its first texts:
// those of the first term that holds a byte past ASCII.  The terms before
// it read alike in every encoding.  The guess is checked again each time
// the sample doubles from 1 KiB, so that a wrong one is given up early.
struct encoding_guess {
  text_sample sample;
  const encoding* guessed = nullptr;  // none yet: no byte past ASCII
  std::size_t next_check = 1024;      // the sample's bytes at the next check
};

// Decides from the sample of `guess`, whole, taken from the first
// `sample_terms` term records.  Returns true when what was written holds
// by the decision (it is the guess, or nothing was guessed), and tells the
// dots that waited; false otherwise.
bool end_guess(writing& w, const encoding_guess& guess, long long sample_terms) {
  decide(w.written, guess.sample, sample_terms);
  w.guessing = false;
  if (guess.guessed != nullptr && w.written.text_encoding != guess.guessed)
    return false;
  for (; w.dots_held > 0; --w.dots_held)
    tell_term_dot(w.out, w.run.input);
  return true;
}

// Adds the texts of `stored`, term record `term_record`, to the sample of
// `guess`, and guesses from it at its first texts (w.written.text_encoding
// set to what the term is read by).  Once the sample is full, the guess
// ends (`guess` set to nullptr).  Returns false when the decision, or the
// sample as it stands at a check, is not the guess.
bool sample_guessed(writing& w, encoding_guess*& guess, const stored_term& stored,
                    long long term_record) {
  text_sample& sample = guess->sample;
  add_to_sample(sample, stored.headword);
  add_to_sample(sample, stored.definition);
  if (sample.full) {
    const bool held = end_guess(w, *guess, term_record);
    guess = nullptr;
    return held;
  }
  if (guess->guessed == nullptr && !sample.bytes.empty()) {
    guess->guessed = decide_encoding(sample).text_encoding;
    w.written.text_encoding = guess->guessed;
  } else if (guess->guessed != nullptr && sample.bytes.size() >= guess->next_check) {
    guess->next_check *= 2;
    return decide_encoding(sample).text_encoding == guess->guessed;
  }
  return true;
}

// Counts the stray bytes a term's texts met, in `before` and `after` of
// decoding them: how many, whether past the sample, and the first three
// headwords that held them.
void count_strays(encoding_detection& detected, const decode_counts& before,
                  const decode_counts& after, bool past_sample, std::string_view headword) {
  const long long strays = after.strays - before.strays;
  if (strays == 0)
    return;
  if (past_sample)
    detected.strays_past_sample += strays;
  if (detected.stray_terms.size() < 3)
    detected.stray_terms.emplace_back(headword);
}

// How a walk of the terms ended.
enum class walk_end { through, failed, guessed_wrong };

// Walks the records of `work`, the work file, from where it stands, and
// hands each term its text rules keep to `writer`, counting what they
// met.  With `guess`, the encoding is not decided yet: the texts are read
// as guessed while the rest of the sample is taken from them, and decided
// once it is full or the stream ends; a decision that is not the guess
// ends the walk, what was written to be given up.  Returns through at the
// end of the stream, guessed_wrong so, or failed on a failure of the
// writer or a read error on the work file (noted).
walk_end write_terms(writing& w, std::FILE* work, term_writer& writer, encoding_guess* guess) {
  const run_request& request = w.request;
  writing_outcome& written = w.written;
  // Till the guess, the texts are ASCII, alike in any encoding.
  if (guess != nullptr)
    written.text_encoding = &utf8_with_strays;
  w.guessing = guess != nullptr;
  w.dots_held = 0;
  // What a walk counts as it goes is its own: one given up counts nothing.
  written.terms_written = 0;
  written.detected.strays_past_sample = 0;
  written.detected.stray_terms.clear();
  text_rules_setup setup{request.rules, written.text_encoding, request.format->line_breaks};
  term_walk& walk = w.buffers.walk;
  start_term_walk(walk, work, reach_of(request), work_as_read(w));
  prepare_text_buffers(w.buffers.texts);
  text_counts counts;
  stored_term stored;
  term_text text;
  bool kept_going = true;
  while (kept_going && next_term(walk, stored)) {
    if (guess != nullptr) {
      if (!sample_guessed(w, guess, stored, walk.term_records))
        return walk_end::guessed_wrong;
      setup.text_encoding = written.text_encoding;
    }
    const bool past_sample = guess == nullptr && walk.term_records > written.detected.sample_terms;
    const decode_counts before = counts.decoded;
    const bool kept = apply_text_rules(setup, stored.headword, stored.definition,
                                       stored.definition_went_on, w.buffers.texts, text, counts);
    count_strays(written.detected, before, counts.decoded, past_sample, text.headword);
    if (!kept)
      continue;
    const term_result result = writer.add_term(text);
    kept_going = result != term_result::failed;
    if (result == term_result::left_out) {
      ++counts.left_out;
    } else if (result == term_result::written) {
      count_term(w, written.terms_written);
      ++written.terms_written;
    }
    if (walk.term_records % terms_per_progress == 0)
      tell_progress(w.out, w.run.input, run_stage::writing,
                    static_cast<std::uint64_t>(std::ftell(work)), w.payload.work_size);
  }
  // The terms are through: what follows is the format's.
  tell_progress(w.out, w.run.input, run_stage::writing, w.payload.work_size,
                w.payload.work_size);
  written.term_records = walk.term_records;
  written.terms_left_out = counts.left_out;
  written.texts_cut = counts.texts_cut;
  written.past_ascii = counts.past_ascii;
  written.replaced = counts.decoded.replaced;
  written.detected.strays = counts.decoded.strays;
  written.detected.multibyte = counts.decoded.multibyte;
  written.text_not_utf8 = counts.not_utf8;
  int error = 0;
  if (kept_going && term_walk_failed(walk, &error)) {
    note_system_error(w.failure, w.payload.work_file, error);
    return walk_end::failed;
  }
  if (!kept_going)
    return walk_end::failed;
  // A sample never full holds the glossary's every text.
  if (guess != nullptr && !end_guess(w, *guess, walk.term_records))
    return walk_end::guessed_wrong;
  return walk_end::through;
}

// Makes the format's writer into `writer` and begins the output.
// Returns true, or false on a failure (noted).
bool begin_writer(writing& w, std::unique_ptr<term_writer>& writer) {
  writer = w.request.format->make_writer(writer_setup{
      w.run.outputs, w.failure, w.run.input, w.buffers.output, w.request.threads});
  return writer->begin(w.run.description);
}

// Gives up what `writer` wrote and begins the output again, its files
// fresh.  Returns true, or false on a failure (noted).
bool begin_again(writing& w, std::unique_ptr<term_writer>& writer) {
  writer.reset();
  abandon_output_files(w.run.outputs);
  return open_output_files(w.run.outputs, w.failure) && begin_writer(w, writer);
}

// Walks the terms of `work`, from its start, into `writer`.  With
// --encoding auto, where what was written can be written again, the walk
// takes the sample as it writes, by a guess from the sample's first texts
// until it is full: one walk where the guess holds; where it does not,
// what was written is given up and, as where it cannot be, the sample is
// read first.  Returns true at the end of the stream, false on a failure
// (noted).
bool walk_terms(writing& w, std::FILE* work, std::unique_ptr<term_writer>& writer) {
  if (!w.request.detect_encoding)
    return write_terms(w, work, *writer, nullptr) == walk_end::through;
  if (!all_written_fresh(w.run.outputs))
    return detect_encoding(w, work) && write_terms(w, work, *writer, nullptr) == walk_end::through;
  encoding_guess guess;
  const walk_end end = write_terms(w, work, *writer, &guess);
  if (end != walk_end::guessed_wrong)
    return end == walk_end::through;
  return begin_again(w, writer) && seek_to_start(w, work) && detect_encoding(w, work) &&
         write_terms(w, work, *writer, nullptr) == walk_end::through;
}

// Writes the whole output, its files open: the writer's beginning, the
// terms of the work file, its end.  Returns true when every byte reached
// the files and they are closed, false otherwise (noted).
bool write_contents(writing& w) {
  tell_writing(w.out, w.run.input, w.request.format->label);
  std::unique_ptr<term_writer> writer;
  if (!begin_writer(w, writer))
    return false;
  owned_file work(open_for_reading(w.payload.work_file.c_str()));
  if (!work) {
    note_system_failure(w.failure, w.payload.work_file);
    return false;
  }
  if (!walk_terms(w, work.get(), writer) || !writer->finish())
    return false;
  w.written.format_notes = writer->notes();
  return close_output_files(w.run.outputs, w.failure);
}

// Returns true when the new output may not take an earlier one's place:
// it holds no term, or comes from a payload cut short or not compressed
// (a web page saved under the glossary's name, a download cut short), and
// --force does not say otherwise.
bool keeps_the_earlier_output(const writing& w) {
  return any_earlier(w.run.outputs) && !w.request.force &&
         (w.written.terms_written == 0 || w.payload.cut_short || w.payload.not_compressed);
}

}  // namespace

writing_result write_output(const run_request& request, glossary_run& run,
                            unpacked_payload& payload, run_buffers& buffers,
                            writing_outcome& written, failure_note& failure, payload_ahead* ahead,
                            const unpack_request* unpacking) {
  held_status out(*run.out, ahead != nullptr && ahead->running);
  writing w{request, run, payload, buffers, written, failure, out, ahead};
  written = writing_outcome{};
  written.text_encoding = request.text_encoding;
  tell_output_name(out, run.input, request.format->name, output_name(run));
  // The folder of --output-dir is made for the first output that goes
  // there, and stays.
  bool wrote = true;
  if (request.output_dir != nullptr && !make_folder(request.output_dir)) {
    note_failure_in(failure, run.input, request.output_dir, nullptr, last_system_error());
    wrote = false;
  } else if (!check_output_files(run.outputs, failure) ||
             !open_output_files(run.outputs, failure) || !write_contents(w)) {
    // Earlier outputs, if any, are still whole.
    abandon_output_files(run.outputs);
    wrote = false;
  }
  // The payload, inflated meanwhile, ended sound, or nothing of the
  // writing is told: a damaged one fails as the unpacking does.
  if (ahead != nullptr) {
    failure_note unpacking_failure;
    const bool sound = finish_unpacking(*ahead, *unpacking, *run.out, payload, unpacking_failure);
    if (!sound) {
      abandon_output_files(run.outputs);
      out.drop();
      failure = unpacking_failure;
      return writing_result::payload_failed;
    }
    out.pass_on();
  }
  if (!wrote)
    return writing_result::failed;
  // A format that has no empty output writes none.
  const bool nothing_to_write = written.terms_written == 0 && !request.format->writes_empty;
  if (keeps_the_earlier_output(w) || nothing_to_write) {
    abandon_output_files(run.outputs);
    written.earlier_kept = any_earlier(run.outputs);
  } else if (!commit_output_files(run.outputs, failure)) {
    return writing_result::failed;
  }
  remove_file(payload.work_file.c_str());
  payload.work_file.clear();
  tell_terms_written(out, run.input, written.terms_written);
  return writing_result::written;
}
