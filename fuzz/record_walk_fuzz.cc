// Fuzz target: the writing stage on arbitrary work-file bytes, compared
// byte for byte with the plain model.
#include <cstdint>
#include <cstring>
#include <string>

#include "common/platform.h"
#include "fuzz_support.h"
#include "output/glossary_format.h"
#include "output/glossary_writer.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  capture_console();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string work = scratch_dir() + "/walk.dat";
  const std::string output = scratch_dir() + "/walk.gls";
  const std::string records(reinterpret_cast<const char*>(data), size);
  FUZZ_CHECK(compose_header("T", "A", "D"), "compose header");
  // Every stream by both rules: the plain filter and the full text.
  for (text_rules rules : {text_rules::plain, text_rules::full}) {
    write_whole_file(work, data, size);
    take_console();
    long long count = -1;
    FUZZ_CHECK(write_glossary_source(work.c_str(), output.c_str(), rules, &count) == 1,
               "the stage succeeds on any stream");
    FUZZ_CHECK(!path_exists(work), "the work file is removed");
    long model_count =
        check_against_model(output, records, take_console(), rules == text_rules::full);
    FUZZ_CHECK(count == model_count, "the stage counts the model's terms");
    remove_file(output.c_str());
  }
  return 0;
}
