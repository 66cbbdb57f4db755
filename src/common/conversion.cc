#include "common/conversion.h"

void start_conversion(conversion& c, const char* input, const char* output_option,
                      text_rules rules, int show_progress) {
  c.input = input;
  c.output_option = output_option;
  c.rules = rules;
  c.show_progress = show_progress;
  c.header[0] = '\0';
  c.stem = 0;
  c.output[0] = '\0';
  c.output_target[0] = '\0';
  c.payload_file[0] = '\0';
  c.work_file[0] = '\0';
  c.fresh_file[0] = '\0';
  c.terms_written = 0;
  c.cut_short = 0;
  c.failure.noted = 0;
  c.failure.name[0] = '\0';
  c.failure.cause = nullptr;
  c.failure.system_error = 0;
}
