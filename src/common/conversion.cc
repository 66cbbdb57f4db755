/*
 * Prepares the record that the stages of one conversion share, and gives safe access to its main
 * output's name.
 */
#include "common/conversion.h"

void start_conversion(conversion& c, const std::string& input,
                      const conversion_options& options) {
  // Clears any earlier conversion's results first. The options are kept by address, so they must
  // outlive `c`.
  c = conversion{};
  c.options = &options;
  c.input = input;
  c.from_stdin = input == standard_stream_name;
  // Standard output carries the output alone, or the console's lines.
  c.show_progress = !options.quiet && !options.to_stdout;
  c.console = options.to_stdout ? stderr : stdout;
  c.text_encoding = options.text_encoding;
  c.work_in_temp = c.from_stdin || options.to_stdout || options.output != nullptr ||
                   options.output_dir != nullptr;
}

const std::string& output_name(const conversion& c) {
  static const std::string none;
  return c.outputs.empty() ? none : c.outputs.front().name;
}
