// The two words that are options rather than file names.
#ifndef DAREVE_DRIVER_OPTIONS_H_
#define DAREVE_DRIVER_OPTIONS_H_

enum class command_option {
  none,     // the argument names a glossary
  help,     // --help or -h (and /? on Windows)
  version,  // --version or -V
};

// Returns which option `argument` is, or none.  Only these exact words are
// options: a glossary may well be called "--help.qdx".
command_option option_of(const char* argument);

// Prints the usage text for --help to standard output.
void print_help();

// Prints "dareve <version>" and a line break to standard output.
void print_version();

#endif  // DAREVE_DRIVER_OPTIONS_H_
