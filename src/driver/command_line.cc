#include "driver/command_line.h"

#include <cstdio>
#include <cstring>

#include "common/platform.h"
#include "common/text_buffer.h"
#include "output/encoding.h"

#ifndef DAREVE_VERSION
#error "DAREVE_VERSION comes from the project version"
#endif

namespace {

#ifdef _WIN32
#define DAREVE_PROGRAM_NAME "dareve.exe"
#define DAREVE_HELP_WORDS "-h, --help, /?"
#else
#define DAREVE_PROGRAM_NAME "dareve"
#define DAREVE_HELP_WORDS "-h, --help    "
#endif

constexpr char help_text[] =
    "usage: " DAREVE_PROGRAM_NAME " [OPTION]... GLOSSARY.qdx...\n"
    "Converts each compiled glossary (.qdx) into a glossary source (.gls) beside it,\n"
    "asking \"gls Author:\", \"gls Title:\" and \"gls Description:\" for its header\n"
    "unless an option answers.\n"
    "\n"
    "  -a, --author TEXT         the author, not asked (30 bytes at most)\n"
    "  -t, --title TEXT          the title, not asked (30 bytes)\n"
    "  -d, --description TEXT    the description, not asked (126 bytes)\n"
    "      --source-language NAME  the header's source language (English; 30 bytes)\n"
    "      --target-language NAME  the header's target language (English; 30 bytes)\n"
    "  -o, --output FILE         write the glossary source to FILE (one glossary)\n"
    "  -c, --stdout              write it to standard output (one glossary)\n"
    "      --output-dir DIR      write every source into DIR, under its stem\n"
    "  -f, --force               replace an earlier source even with a damaged result\n"
    "  -q, --quiet               no progress lines\n"
    "      --full-text           headwords and definitions whole, in any language\n"
    "      --encoding NAME       decode the texts from NAME into UTF-8 (NAME list)\n"
    "  " DAREVE_HELP_WORDS "            show this text and exit\n"
    "  -V, --version             show the version and exit\n"
    "The glossary - is read from standard input (give -a, -t and -d).  After --\n"
    "every argument is a glossary; value options also take --option=VALUE.\n"
    "\n"
    "For dict-1.2.qdx it writes dict-1.2.gls, replacing an earlier one only with a\n"
    "complete one, from a sound payload, that holds a term (or with -f).\n"
    "\n"
    "Exit status: 0 when every glossary source was written; 1 when any failed\n"
    "(standard error says which file and why); else 2 when any warned.  Ctrl-C\n"
    "removes what the run had begun.  Without a glossary the run prints the first\n"
    "version's usage line, \"usage: dareve.exe filename.qdx\", for scripts.\n"
    "\n"
    "Examples: " DAREVE_PROGRAM_NAME " -q -a Me -t \"My terms\" -d \"\" --output-dir out *.qdx\n"
    "          " DAREVE_PROGRAM_NAME " -c --encoding latin1 -a Me -t T -d D dict.qdx | gzip\n"
    "          curl -fsS URL | " DAREVE_PROGRAM_NAME " -a Me -t T -d D - > dict.gls\n"
    "The manual page dareve(1) and the README tell more.\n";

// The options that take no value.
enum class flag { none, help, version, quiet, full_text, to_stdout, force };

// Returns which flag `argument` is, exactly, or none.
flag flag_of(const char* argument) {
  struct {
    const char* word;
    flag which;
  } const flags[] = {
      {"-h", flag::help},       {"--help", flag::help},   {"-V", flag::version},
      {"--version", flag::version}, {"-q", flag::quiet}, {"--quiet", flag::quiet},
      {"--full-text", flag::full_text}, {"-c", flag::to_stdout}, {"--stdout", flag::to_stdout},
      {"-f", flag::force},      {"--force", flag::force},
#ifdef _WIN32
      {"/?", flag::help},
#endif
  };
  for (const auto& f : flags)
    if (std::strcmp(argument, f.word) == 0)
      return f.which;
  return flag::none;
}

// The options that take a value: their short and long words, and where
// the value goes.
struct value_option {
  const char* short_word;  // nullptr when there is none
  const char* long_word;
  const char* run_settings::*setting;
};

constexpr value_option value_options[] = {
    {"-a", "--author", &run_settings::author},
    {"-t", "--title", &run_settings::title},
    {"-d", "--description", &run_settings::description},
    {nullptr, "--source-language", &run_settings::source_language},
    {nullptr, "--target-language", &run_settings::target_language},
    {"-o", "--output", &run_settings::output},
    {nullptr, "--output-dir", &run_settings::output_dir},
    {nullptr, "--encoding", &run_settings::encoding},
};

// Returns the value option `argument` is, exactly, or nullptr.  When it is
// the long word glued to its value with '=', *value points at the value;
// otherwise *value is nullptr and the value is the next argument.
const value_option* value_option_of(const char* argument, const char** value) {
  *value = nullptr;
  for (const value_option& option : value_options) {
    if ((option.short_word != nullptr && std::strcmp(argument, option.short_word) == 0) ||
        std::strcmp(argument, option.long_word) == 0)
      return &option;
    std::size_t length = std::strlen(option.long_word);
    if (std::strncmp(argument, option.long_word, length) == 0 && argument[length] == '=') {
      *value = argument + length + 1;
      return &option;
    }
  }
  return nullptr;
}

// Returns 1 when `argument`, no option, looks like one and could never
// name a glossary: it begins with '-', is longer than one byte, and its
// part before any '=' holds no '.'.
int looks_like_an_option(const char* argument) {
  if (argument[0] != '-' || argument[1] == '\0')
    return 0;
  for (const char* p = argument; *p != '\0' && *p != '='; ++p)
    if (*p == '.')
      return 0;
  return 1;
}

// Ends the reading with `action` about the argument `culprit`.
void decide(command_line& line, command_action action, const char* culprit) {
  line.action = action;
  line.culprit = culprit;
}

}  // namespace

void read_command_line(int argc, char** argv, command_line& line) {
  line = command_line{};
  line.action = command_action::convert;
  int names = 0;
  bool only_names = false;
  for (int i = 1; i < argc; ++i) {
    char* argument = argv[i];
    if (only_names) {
      argv[++names] = argument;
      continue;
    }
    if (std::strcmp(argument, "--") == 0) {
      only_names = true;
      continue;
    }
    switch (flag_of(argument)) {
      case flag::help:
        return decide(line, command_action::help, argument);
      case flag::version:
        return decide(line, command_action::version, argument);
      case flag::quiet:
        line.settings.quiet = 1;
        continue;
      case flag::full_text:
        line.settings.full_text = 1;
        continue;
      case flag::to_stdout:
        line.stdout_asked = 1;
        continue;
      case flag::force:
        line.settings.force = 1;
        continue;
      case flag::none:
        break;
    }
    const char* value = nullptr;
    if (const value_option* option = value_option_of(argument, &value)) {
      if (value == nullptr) {
        if (i + 1 >= argc)
          return decide(line, command_action::missing_value, argument);
        value = argv[++i];
      }
      // No folder has an empty name.
      if (option->setting == &run_settings::output_dir && value[0] == '\0')
        return decide(line, command_action::missing_value, "--output-dir");
      line.settings.*(option->setting) = value;
      continue;
    }
    if (looks_like_an_option(argument))
      return decide(line, command_action::unknown_option, argument);
    argv[++names] = argument;
  }
  line.glossaries = argv + 1;
  line.glossary_count = names;
  apply_glossary_rules(line);
}

void apply_glossary_rules(command_line& line) {
  run_settings& settings = line.settings;
  if (settings.encoding != nullptr) {
    settings.full_text = 1;
    if (equal_ignoring_case(settings.encoding, "list"))
      return decide(line, command_action::list_encodings, nullptr);
    if (find_encoding(settings.encoding) == nullptr)
      return decide(line, command_action::unknown_encoding, settings.encoding);
  }
  const int names = line.glossary_count;
  const bool stdout_asked = line.stdout_asked != 0;
  const bool output_is_stdout =
      settings.output != nullptr && std::strcmp(settings.output, standard_stream_name) == 0;
  bool from_stdin = false;
  for (int i = 0; i < names; ++i)
    from_stdin = from_stdin || std::strcmp(line.glossaries[i], standard_stream_name) == 0;
  settings.to_stdout = stdout_asked || output_is_stdout ||
                       (from_stdin && settings.output == nullptr);
  decide(line, command_action::convert, nullptr);
  if (names == 0)
    decide(line, command_action::usage, nullptr);
  else if (stdout_asked && settings.output != nullptr && !output_is_stdout)
    decide(line, command_action::stdout_and_output, nullptr);
  else if (names > 1 && settings.output != nullptr)
    decide(line, command_action::output_for_many, nullptr);
  else if (names > 1 && stdout_asked)
    decide(line, command_action::stdout_for_many, nullptr);
  else if (settings.output_dir != nullptr && settings.output != nullptr)
    decide(line, command_action::output_and_dir, nullptr);
  else if (settings.output_dir != nullptr && stdout_asked)
    decide(line, command_action::stdout_and_dir, nullptr);
  else if (names > 1 && from_stdin)
    decide(line, command_action::stdin_not_alone, nullptr);
  else if (from_stdin && settings.output_dir != nullptr)
    decide(line, command_action::stdin_and_dir, nullptr);
}

int refuse_run(const char* message) {
  std::fflush(stdout);
  std::fputs("dareve: ", stderr);
  print_name(stderr, message);
  std::fputs("\nTry 'dareve --help' for more information.\n", stderr);
  std::fflush(stderr);
  return 1;
}

namespace {

// Prints "dareve: ", `head`, the argument `culprit` and `tail` as a
// refused run does.  Returns 1.
int refuse_with(const char* head, const char* culprit, const char* tail) {
  char message[path_capacity];
  std::snprintf(message, sizeof message, "%s%s%s", head, culprit, tail);
  return refuse_run(message);
}

}  // namespace

int print_command_message(const command_line& line) {
  switch (line.action) {
    case command_action::help:
      std::fputs(help_text, stdout);
      return 0;
    case command_action::version:
      std::fputs("dareve " DAREVE_VERSION "\n", stdout);
      return 0;
    case command_action::unknown_option:
      return refuse_with("unknown option ", line.culprit, "");
    case command_action::missing_value:
      return refuse_with("option ", line.culprit, " needs a value");
    case command_action::output_for_many:
      return refuse_run("option -o needs exactly one glossary");
    case command_action::stdout_for_many:
      return refuse_run("option -c needs exactly one glossary");
    case command_action::stdout_and_output:
      return refuse_run("options -c and -o exclude each other");
    case command_action::stdin_not_alone:
      return refuse_run("- must be the only glossary");
    case command_action::output_and_dir:
      return refuse_run("options -o and --output-dir exclude each other");
    case command_action::stdout_and_dir:
      return refuse_run("options -c and --output-dir exclude each other");
    case command_action::stdin_and_dir:
      return refuse_run("-: standard input has no name to write under --output-dir; give -o");
    case command_action::list_encodings:
      print_encoding_names(stdout);
      return 0;
    case command_action::unknown_encoding:
      return refuse_with("unknown encoding ", line.culprit,
                         "; 'dareve --encoding list' names them");
    case command_action::usage:
    case command_action::convert:
      break;
  }
  // The first version's usage line, which scripts may look for.
  std::fputs("usage: dareve.exe filename.qdx\n", stdout);
  return 1;
}
