// The command line: options, then the glossaries to convert.
//
//   dareve [OPTION]... GLOSSARY.qdx...
//   dareve [OPTION]... -              (the glossary from standard input)
//
// It is read in two steps, as a build tool reads its manifest: parsing
// takes the words into settings, as given; resolving checks them against
// each other and the glossaries named, and completes them into the
// options every conversion of the run follows.  Arguments are read left
// to right up to "--"; every argument after it names a glossary.  An
// option is an exact option word, or a long value option's name, '=' and
// its value, or short options as getopt takes them: grouped (-qf) and a
// value joined to its letter (-T4, -aMe, -qaMe).  A value option takes the
// next argument as its value, whatever it looks like.  An argument that
// begins with '-' and holds a '.' before any '=' names a glossary
// (-oout.gls is a glossary's name; -o out.gls the option).  There is no
// abbreviation (--auth).
#ifndef DAREVE_DRIVER_COMMAND_LINE_H_
#define DAREVE_DRIVER_COMMAND_LINE_H_

#include <string>
#include <vector>

#include "driver/description_fields.h"
#include "driver/run_request.h"

// The options as given; nullptr or false where an option was not.
struct run_settings {
  // The description's fields given (-a, -t, -d: not asked when given;
  // the languages English otherwise), by field (description_fields.h).
  const char* answers[header_field_count] = {};
  const char* output = nullptr;           // -o, --output; "-" is standard output
  const char* output_dir = nullptr;       // --output-dir: every output goes there
  const char* encoding = nullptr;         // --encoding: the texts' encoding
  const char* format = nullptr;           // --format: what is written
  const char* threads = nullptr;          // -T, --threads: compressing threads
  bool quiet = false;                     // -q, --quiet: no progress lines
  bool full_text = false;                 // --full-text: the texts whole
  bool force = false;                     // -f, --force: a damaged or empty
                                          // result replaces an earlier one
  bool stdout_asked = false;              // -c, --stdout
};

// What the run is to do.
enum class command_action {
  convert,            // convert the glossaries named
  help,               // print the help text (exit status 0)
  version,            // print the version (exit status 0)
  usage,              // no glossary: print the usage line
  unknown_option,     // print "unknown option ARG"
  missing_value,      // print "option ARG needs a value"
  output_for_many,    // -o with more than one glossary
  stdout_for_many,    // -c with more than one glossary
  stdout_and_output,  // -c with -o FILE
  stdin_not_alone,    // "-" among other glossaries
  stdin_unanswered,   // "-" without the answers its format needs
  output_and_dir,     // -o with --output-dir
  stdout_and_dir,     // -c with --output-dir
  stdin_and_dir,      // "-" with --output-dir
  set_to_stream,      // a format of several files to standard output or
                      // another stream
  list_encodings,     // --encoding list: print the names (exit status 0)
  unknown_encoding,   // --encoding with a name it does not know
  list_formats,       // --format list: print the names (exit status 0)
  unknown_format,     // --format with a name it does not know
  bad_threads,        // --threads with no number from 0 to 256
};

struct command_line {
  command_action action = command_action::convert;
  std::string culprit;  // the argument an error is about
  run_settings settings;
  std::vector<std::string> glossaries;  // the glossaries named, in order
  run_request request;                  // resolved: what each glossary's
                                        // run follows
};

// Reads `argc` arguments from `argv` into `line`: the settings and the
// glossaries, as given.  The first help, version, unknown option or
// missing value, left to right, decides the action; resolving decides it
// otherwise.
void parse_command_line(int argc, char** argv, command_line& line);

// Decides the action of `line`, parsed without a mistake, from its
// settings and the glossaries it names, and completes line.request: the
// format and the encoding must be known ("list" lists them); none
// named prints the usage line; -o and -c take exactly one glossary, - must
// be alone and has no name for --output-dir, -c and -o FILE exclude each
// other and --output-dir; standard input as the glossary needs every
// answer its format writes.  Standard output's role is decided here.
void resolve_command_line(command_line& line);

// Prints the message of an action other than convert: help, the version,
// the lists and the usage line on standard output, a mistake on standard
// error with a hint to --help.  Returns the run's exit status: 0 for
// help, version and the lists, 1 otherwise.
int print_command_message(const command_line& line);

// The help text --help prints, its limits those of the glossary source.
std::string help_text();

// Every option word the command line takes, short and long, as its tables
// hold them: what the help text and the manual page must both name.
std::vector<std::string> option_words();

// Prints "dareve: " and `message` on standard error, then the hint to
// --help.  Returns 1, the status of a run refused before it began.
int refuse_run(const std::string& message);

#endif  // DAREVE_DRIVER_COMMAND_LINE_H_
