// Fuzz target: the writing stage on arbitrary work-file bytes, compared
// byte for byte with the plain model.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/platform.h"
#include "fuzz_support.h"
#include "driver/writing_stage.h"
#include "text/encoding.h"
#include "formats/formats.h"

// Console capture starts before the first input, because each pass below checks what the stage
// printed.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  capture_console();
  return 0;
}

// Sends one input through write_output three times: as glossary source by the plain rules, again
// by the full text, then as a tab-separated file. Each pass writes the work file afresh from the
// same bytes, because the stage is required to remove it. No input is rejected beforehand, so an
// empty or malformed stream must also succeed and match the model.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string work = scratch_dir() + "/walk.dat";
  const std::string output = scratch_dir() + "/walk.gls";
  const std::string records(reinterpret_cast<const char*>(data), size);
  // Allocated at the first input and reused by every later pass, so the stage has to give the same
  // result whatever an earlier pass left in the buffers.
  static run_buffers* buffers = new run_buffers;
  // Every stream by both rules: the plain filter and the full text.
  for (text_rules rules : {text_rules::plain, text_rules::full}) {
    fuzz_run f;
    f.request.format = &glossary_source_format();
    f.request.rules = rules;
    start_fuzz_run(f, "walk.qdx");
    name_fuzz_output(f, output);
    f.outcome.payload.work_file = work;
    write_whole_file(work, data, size);
    // The text returned here is dropped, so that the take after write_output holds the stage's own
    // lines alone.
    take_console();
    FUZZ_CHECK(write_output(f.request, f.run, f.outcome.payload, *buffers, f.outcome.written,
                            f.outcome.failure) == writing_result::written,
               "the stage succeeds on any stream");
    FUZZ_CHECK(!path_exists(work), "the work file is removed");
    model_output model =
        check_against_model(output, records, take_console(), rules == text_rules::full);
    const writing_outcome& written = f.outcome.written;
    FUZZ_CHECK(written.terms_written == model.count, "the stage counts the model's terms");
    FUZZ_CHECK(written.term_records == model.term_records &&
                   written.terms_left_out == model.left_out,
               "the stage counts the term records and those left out as the model does");
    // The cut count is compared under the plain rules only; for the full text the first operand
    // already makes the check pass.
    FUZZ_CHECK(rules == text_rules::full || written.texts_cut == model.texts_cut,
               "the plain rules count the texts they cut as the model does");
    FUZZ_CHECK(rules == text_rules::plain || written.text_not_utf8 == model.not_utf8,
               "the full text finds the text not UTF-8 where the model does");
    // Both passes of the loop use this output name, so the file must go before the next one
    // starts.
    remove_file(output.c_str());
  }
  // And by the UTF-8 formats' rules, into a tab-separated file.
  fuzz_run f;
  f.request.format = find_format("tsv");
  f.request.rules = text_rules::utf8;
  // This has to name the same encoding as the default argument of model_tsv, which the result is
  // compared with below.
  f.request.text_encoding = find_encoding("utf-8");
  f.request.encoding_name = "utf-8";
  start_fuzz_run(f, "walk.qdx");
  const std::string tsv = scratch_dir() + "/walk.tsv";
  name_fuzz_output(f, tsv);
  f.outcome.payload.work_file = work;
  write_whole_file(work, data, size);
  take_console();
  FUZZ_CHECK(write_output(f.request, f.run, f.outcome.payload, *buffers, f.outcome.written,
                          f.outcome.failure) == writing_result::written,
             "the tab-separated stage succeeds on any stream");
  const model_output model = model_tsv(records);
  FUZZ_CHECK(read_whole_file(tsv) == model.blocks, "the tab-separated file is the model's");
  FUZZ_CHECK(take_console() == model_console(tsv, model.count, "tsv", "TSV"),
             "the console shows the model's count and dots");
  const writing_outcome& written = f.outcome.written;
  FUZZ_CHECK(written.term_records == model.term_records &&
                 written.terms_left_out == model.left_out && written.replaced == model.replaced,
             "the stage counts as the model does");
  remove_file(tsv.c_str());
  return 0;
}
