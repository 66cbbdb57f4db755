/*
 * Recognises the help and version words and prints their texts. option_of() only classifies one
 * argument and prints nothing; the printing is left to two separate functions. Both texts are
 * joined from string literals at compile time, so nothing is formatted at run time.
 */
#include "driver/options.h"

#include <cstdio>
#include <cstring>

#ifndef DAREVE_VERSION
#error "DAREVE_VERSION comes from the project version"
#endif

namespace {

#ifdef _WIN32
#define DAREVE_PROGRAM_NAME "dareve.exe"
#define DAREVE_HELP_WORDS "-h, --help, /?"
#else
#define DAREVE_PROGRAM_NAME "dareve"
// Padded to 14 characters, the width of the Windows words, so that the description beside it
// starts in the same column as that of --version.
#define DAREVE_HELP_WORDS "-h, --help    "
#endif

constexpr char help_text[] =
    "usage: " DAREVE_PROGRAM_NAME " GLOSSARY.qdx\n"
    "Converts a compiled glossary (.qdx) into a glossary source (.gls) beside it.\n"
    "\n"
    "It asks three questions, \"gls Author:\", \"gls Title:\" and\n"
    "\"gls Description:\", and reads one line for each from standard input; the\n"
    "answers go into the header block of the glossary source.\n"
    "\n"
    "For dict.qdx it writes dict.gls, replacing an earlier dict.gls only once\n"
    "the new one is complete.  On the way it makes a temporary payload file and\n"
    "the work file dict.dat (dict.1.dat, ... when that name is taken); the run\n"
    "removes both, whether it succeeds or fails.\n"
    "\n"
    "Exit status: 0 when the glossary source was written; 1 on any failure (the\n"
    "last line says which, standard error which file and why); 2 when it was\n"
    "written with a warning (a payload cut short, or no term).  Ctrl-C removes\n"
    "what the run had begun, even while it waits on a pipe or FIFO; a second\n"
    "Ctrl-C ends it at once.\n"
    "\n"
    "  " DAREVE_HELP_WORDS "  show this text and exit\n"
    "  -V, --version   show the version and exit\n"
    "\n"
    "The manual page dareve(1) and the README tell more.\n";

}  // namespace

// `argument` must not be nullptr, since strcmp reads it unchecked. Case counts: "-V" gives
// version, "-v" gives none.
command_option option_of(const char* argument) {
  if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0)
    return command_option::help;
#ifdef _WIN32
  if (std::strcmp(argument, "/?") == 0)
    return command_option::help;
#endif
  if (std::strcmp(argument, "--version") == 0 || std::strcmp(argument, "-V") == 0)
    return command_option::version;
  return command_option::none;
}

void print_help() {
  std::fputs(help_text, stdout);
}

void print_version() {
  // DAREVE_VERSION has to be a quoted literal to join its neighbours here; fputs adds no line
  // break of its own.
  std::fputs("dareve " DAREVE_VERSION "\n", stdout);
}
