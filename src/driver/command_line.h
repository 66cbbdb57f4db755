// The command line: options, then the glossaries to convert.
//
//   dareve [OPTION]... GLOSSARY.qdx...
//   dareve [OPTION]... -              (the glossary from standard input)
//
// Arguments are read left to right up to "--"; every argument after it
// names a glossary.  An option is an exact option word, or a long value
// option's name, '=' and its value.  A value option takes the next
// argument as its value, whatever it looks like.  There is no bundling
// (-qa), no glued short value (-aMe) and no abbreviation (--auth).
#ifndef DAREVE_DRIVER_COMMAND_LINE_H_
#define DAREVE_DRIVER_COMMAND_LINE_H_

#include "common/conversion.h"

// What the options set for every conversion of the run; nullptr where the
// option was not given.
struct run_settings {
  const char* author;           // -a, --author: not asked when given
  const char* title;            // -t, --title
  const char* description;      // -d, --description
  const char* source_language;  // --source-language: "English" otherwise
  const char* target_language;  // --target-language
  const char* output;           // -o, --output: stem + ".gls" otherwise;
                                // "-" is standard output
  const char* output_dir;       // --output-dir: every source goes there
  int quiet;                    // -q, --quiet: no progress lines
  int full_text;                // --full-text: the texts whole, in any language
  int force;                    // -f, --force: a damaged or empty result
                                // replaces an earlier source
  const char* encoding;         // --encoding: the texts' encoding, decoded
                                // to UTF-8 (implies full_text)
  int to_stdout;                // -c, --stdout, -o -, or the glossary "-"
                                // without -o: the source goes to standard
                                // output, which then carries nothing else
};

// What the run is to do.
enum class command_action {
  convert,         // convert the glossaries named
  help,            // print the help text (exit status 0)
  version,         // print the version (exit status 0)
  usage,           // no glossary: print the usage line
  unknown_option,  // print "unknown option ARG"
  missing_value,   // print "option ARG needs a value"
  output_for_many, // -o with more than one glossary
  stdout_for_many, // -c with more than one glossary
  stdout_and_output,  // -c with -o FILE
  stdin_not_alone, // "-" among other glossaries
  output_and_dir,  // -o with --output-dir
  stdout_and_dir,  // -c with --output-dir
  stdin_and_dir,   // "-" with --output-dir
  list_encodings,  // --encoding list: print the names (exit status 0)
  unknown_encoding,  // --encoding with a name it does not know
};

struct command_line {
  command_action action;
  const char* culprit;  // the argument an error is about
  run_settings settings;
  int stdout_asked;     // -c or --stdout was given
  char** glossaries;    // the glossaries named, in order
  int glossary_count;
};

// Reads `argc` arguments from `argv` into `line`.  The first help,
// version, unknown option or missing value, left to right, decides the
// action; otherwise the glossary names decide (see apply_glossary_rules).
// The names are moved to argv[1] to argv[glossary_count] in their order,
// where line.glossaries points (argv itself is rearranged; the strings
// are untouched).
void read_command_line(int argc, char** argv, command_line& line);

// Decides the action of `line`, read without a mistake, from the
// glossaries it names: none prints the usage line; -o and -c take exactly
// one, - must be alone, -c and -o FILE exclude each other; otherwise the
// glossaries convert.  Sets settings.to_stdout.  read_command_line calls
// it; call it again after changing the glossaries (the Windows program
// expands wildcards).
void apply_glossary_rules(command_line& line);

// Prints the message of an action other than convert: help, the version
// and the usage line on standard output, a mistake on standard error with
// a hint to --help.  Returns the run's exit status: 0 for help and
// version, 1 otherwise.
int print_command_message(const command_line& line);

// Prints "dareve: " and `message` on standard error, then the hint to
// --help.  Returns 1, the status of a run refused before it began.
int refuse_run(const char* message);

#endif  // DAREVE_DRIVER_COMMAND_LINE_H_
