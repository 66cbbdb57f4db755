// Fuzz target: the writing stage on arbitrary work-file bytes, compared
// byte for byte with the plain model.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/conversion.h"
#include "common/platform.h"
#include "fuzz_support.h"
#include "driver/writing_stage.h"
#include "text/encoding.h"
#include "formats/formats.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  capture_console();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string work = scratch_dir() + "/walk.dat";
  const std::string output = scratch_dir() + "/walk.gls";
  const std::string records(reinterpret_cast<const char*>(data), size);
  static run_buffers* buffers = new run_buffers;
  // Every stream by both rules: the plain filter and the full text.
  for (text_rules rules : {text_rules::plain, text_rules::full}) {
    conversion_options options;
    options.format = &glossary_source_format();
    options.rules = rules;
    conversion c;
    start_conversion(c, "walk.qdx", options);
    describe(c, "T", "A", "D");
    c.work_file = work;
    add_output_file(c.outputs, output, false);
    write_whole_file(work, data, size);
    take_console();
    FUZZ_CHECK(write_output(c, *buffers), "the stage succeeds on any stream");
    FUZZ_CHECK(!path_exists(work), "the work file is removed");
    model_output model =
        check_against_model(output, records, take_console(), rules == text_rules::full);
    FUZZ_CHECK(c.terms_written == model.count, "the stage counts the model's terms");
    FUZZ_CHECK(c.term_records == model.term_records && c.terms_left_out == model.left_out,
               "the stage counts the term records and those left out as the model does");
    FUZZ_CHECK(rules == text_rules::full || c.texts_cut == model.texts_cut,
               "the plain rules count the texts they cut as the model does");
    FUZZ_CHECK(rules == text_rules::plain || c.text_not_utf8 == model.not_utf8,
               "the full text finds the text not UTF-8 where the model does");
    remove_file(output.c_str());
  }
  // And by the UTF-8 formats' rules, into a tab-separated file.
  conversion_options options;
  options.format = find_format("tsv");
  options.rules = text_rules::utf8;
  options.text_encoding = find_encoding("utf-8");
  options.encoding_name = "utf-8";
  conversion c;
  start_conversion(c, "walk.qdx", options);
  c.work_file = work;
  const std::string tsv = scratch_dir() + "/walk.tsv";
  add_output_file(c.outputs, tsv, false);
  write_whole_file(work, data, size);
  take_console();
  FUZZ_CHECK(write_output(c, *buffers), "the tab-separated stage succeeds on any stream");
  const model_output model = model_tsv(records);
  FUZZ_CHECK(read_whole_file(tsv) == model.blocks, "the tab-separated file is the model's");
  FUZZ_CHECK(take_console() == model_console(tsv, model.count, "tsv", "TSV"),
             "the console shows the model's count and dots");
  FUZZ_CHECK(c.term_records == model.term_records && c.terms_left_out == model.left_out &&
                 c.replaced == model.replaced,
             "the stage counts as the model does");
  remove_file(tsv.c_str());
  return 0;
}
