/*
 * Resets a run to one glossary and its request, and reads back its main output's name.
 */
#include "driver/glossary_run.h"

#include "common/file_names.h"

void start_glossary_run(glossary_run& run, const std::string& input, const run_request& request,
                        status& out) {
  // Clears what an earlier use left, outputs included.
  run = glossary_run{};
  run.request = &request;
  run.input = input;
  run.from_stdin = input == standard_stream_name;
  run.work_in_temp = run.from_stdin || request.to_stdout || request.output != nullptr ||
                     request.output_dir != nullptr;
  run.out = &out;
}

const std::string& output_name(const glossary_run& run) {
  // Static, so the returned reference outlives the call.
  static const std::string none;
  return run.outputs.empty() ? none : run.outputs.front().name;
}
