#include "common/conversion.h"

#include <cstring>

void start_conversion(conversion& c, const char* input, const conversion_options& options) {
  c.input = input;
  c.from_stdin = std::strcmp(input, standard_stream_name) == 0;
  c.to_stdout = options.to_stdout;
  c.output_option = options.output;
  c.output_dir = options.output_dir;
  c.force = options.force;
  c.rules = options.rules;
  c.text_encoding = options.text_encoding;
  c.encoding_name = options.encoding_name;
  // Standard output carries the source alone, or the console's lines.
  c.show_progress = !options.quiet && !c.to_stdout;
  c.console = c.to_stdout ? stderr : stdout;
  c.work_in_temp =
      c.from_stdin || c.to_stdout || c.output_option != nullptr || c.output_dir != nullptr;
  c.header[0] = '\0';
  for (bool& cut : c.field_cut)
    cut = false;
  c.stem = 0;
  c.output[0] = '\0';
  c.output_target[0] = '\0';
  c.payload_file[0] = '\0';
  c.work_file[0] = '\0';
  c.fresh_file[0] = '\0';
  c.terms_written = 0;
  c.term_records = 0;
  c.terms_left_out = 0;
  c.texts_cut = 0;
  c.cut_short = 0;
  c.not_compressed = 0;
  c.earlier_source = 0;
  c.earlier_source_kept = 0;
  c.replaced = 0;
  c.text_not_utf8 = 0;
  c.reader_gone = 0;
  c.failure.noted = 0;
  c.failure.name[0] = '\0';
  c.failure.context[0] = '\0';
  c.failure.cause = nullptr;
  c.failure.system_error = 0;
}
