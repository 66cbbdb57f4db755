#include "driver/command_line.h"

#include <algorithm>
#include <iterator>
#include <cstdio>
#include <cstring>
#include <thread>

#include "common/file_names.h"
#include "common/platform.h"
#include "common/text_buffer.h"
#include "text/encoding.h"
#include "formats/formats.h"

#ifndef DAREVE_VERSION
#error "DAREVE_VERSION comes from the project version"
#endif

namespace {

#ifdef _WIN32
#define DAREVE_PROGRAM_NAME "dareve.exe"
#define DAREVE_HELP_WORDS "-h, --help, /?"
#define DAREVE_MORE_HELP "README.txt, installed beside dareve.exe, tells more.\n"
#else
#define DAREVE_PROGRAM_NAME "dareve"
#define DAREVE_HELP_WORDS "-h, --help    "
#define DAREVE_MORE_HELP "The manual page dareve(1) tells everything: every option, message and status.\n"
#endif

// The help text's format: the limits come from the glossary source's own
// constants, in this order: author, title, description, source language,
// target language.
constexpr char help_format[] =
    "usage: " DAREVE_PROGRAM_NAME " [OPTION]... GLOSSARY.qdx...\n"
    "Converts each compiled glossary (.qdx) into a glossary source (.gls) beside it,\n"
    "asking \"gls Author:\", \"gls Title:\" and \"gls Description:\" for its header\n"
    "unless an option answers.\n"
    "\n"
    "  -a, --author TEXT         the author, not asked (%u bytes at most)\n"
    "  -t, --title TEXT          the title, not asked (%u bytes)\n"
    "  -d, --description TEXT    the description, not asked (%u bytes)\n"
    "      --source-language NAME  the header's source language (English; %u bytes)\n"
    "      --target-language NAME  the header's target language (English; %u bytes)\n"
    "      --format NAME         write as: %s\n"
    "  -o, --output FILE         write the output to FILE (one glossary)\n"
    "  -c, --stdout              write it to standard output (one glossary)\n"
    "      --output-dir DIR      write every output into DIR, under its stem\n"
    "  -f, --force               replace an earlier output even if damaged or empty;\n"
    "                            read a file that is another format all the same\n"
    "  -q, --quiet               no progress lines\n"
    "      --full-text           headwords and definitions whole, in any language\n"
    "      --encoding NAME       decode the texts from NAME into UTF-8 (NAME list;\n"
    "                            auto: told from the text, other formats' default)\n"
    "  -T, --threads N           inflate and compress on N threads (0, the default:\n"
    "                            one a core; 1: none besides the run's own)\n"
    "  " DAREVE_HELP_WORDS "            show this text and exit\n"
    "  -V, --version             show the version and exit\n"
    "The glossary - is read from standard input (give -a, -t and -d).  After --\n"
    "every argument is a glossary; value options also take --option=VALUE, short\n"
    "ones group and take their value joined: -qf, -T4, -aMe.\n"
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
    DAREVE_MORE_HELP;

// The options that take no value.
enum class flag { none, help, version, quiet, full_text, to_stdout, force };

// The options that take no value, word by word.
struct flag_word {
  const char* word;
  flag which;
};

constexpr flag_word flag_words[] = {
    {"-h", flag::help},       {"--help", flag::help},   {"-V", flag::version},
    {"--version", flag::version}, {"-q", flag::quiet}, {"--quiet", flag::quiet},
    {"--full-text", flag::full_text}, {"-c", flag::to_stdout}, {"--stdout", flag::to_stdout},
    {"-f", flag::force},      {"--force", flag::force},
#ifdef _WIN32
    {"/?", flag::help},
#endif
};

// Returns which flag `argument` is, exactly, or none.
flag flag_of(const char* argument) {
  for (const flag_word& f : flag_words)
    if (std::strcmp(argument, f.word) == 0)
      return f.which;
  return flag::none;
}

// The options that take a value: their short and long words, and where
// the value goes: a setting, or one of the description's fields.
struct value_option {
  const char* short_word;  // nullptr when there is none
  const char* long_word;
  const char* run_settings::*setting;  // nullptr for a field
  header_field field;
};

// The options of a field, as its row names them.
constexpr value_option field_option(const description_row& row) {
  return {row.short_option, row.long_option, nullptr, row.field};
}

constexpr value_option value_options[] = {
    field_option(description_rows[0]),
    field_option(description_rows[1]),
    field_option(description_rows[2]),
    field_option(description_rows[3]),
    field_option(description_rows[4]),
    {"-o", "--output", &run_settings::output, header_field_count},
    {nullptr, "--output-dir", &run_settings::output_dir, header_field_count},
    {nullptr, "--encoding", &run_settings::encoding, header_field_count},
    {nullptr, "--format", &run_settings::format, header_field_count},
    {"-T", "--threads", &run_settings::threads, header_field_count},
};
static_assert(std::size(description_rows) == 5, "an option a field, above");

// Puts `value` where `option` says.
void set_value(run_settings& settings, const value_option& option, const char* value) {
  if (option.setting != nullptr)
    settings.*(option.setting) = value;
  else
    settings.answers[option.field] = value;
}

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

// Returns true when `argument`, no option, looks like one and could never
// name a glossary: it begins with '-', is longer than one byte, and its
// part before any '=' holds no '.'.
bool looks_like_an_option(const char* argument) {
  if (argument[0] != '-' || argument[1] == '\0')
    return false;
  for (const char* p = argument; *p != '\0' && *p != '='; ++p)
    if (*p == '.')
      return false;
  return true;
}

// Ends the reading with `action` about the argument `culprit`.
void decide(command_line& line, command_action action, const std::string& culprit = "") {
  line.action = action;
  line.culprit = culprit;
}

// Sets a flag of `settings`.  Returns the action the flag decides, or
// convert when it decides none.
command_action set_flag(run_settings& settings, flag which) {
  switch (which) {
    case flag::help:
      return command_action::help;
    case flag::version:
      return command_action::version;
    case flag::quiet:
      settings.quiet = true;
      break;
    case flag::full_text:
      settings.full_text = true;
      break;
    case flag::to_stdout:
      settings.stdout_asked = true;
      break;
    case flag::force:
      settings.force = true;
      break;
    case flag::none:
      break;
  }
  return command_action::convert;
}

// The action the glossaries named and the settings decide together, or
// convert.
command_action glossary_rules(const command_line& line, bool from_stdin) {
  const run_settings& settings = line.settings;
  const std::size_t names = line.glossaries.size();
  const bool output_is_stdout =
      settings.output != nullptr && std::strcmp(settings.output, standard_stream_name) == 0;
  if (names == 0)
    return command_action::usage;
  if (settings.stdout_asked && settings.output != nullptr && !output_is_stdout)
    return command_action::stdout_and_output;
  if (names > 1 && settings.output != nullptr)
    return command_action::output_for_many;
  if (names > 1 && settings.stdout_asked)
    return command_action::stdout_for_many;
  if (settings.output_dir != nullptr && settings.output != nullptr)
    return command_action::output_and_dir;
  if (settings.output_dir != nullptr && settings.stdout_asked)
    return command_action::stdout_and_dir;
  if (names > 1 && from_stdin)
    return command_action::stdin_not_alone;
  if (from_stdin && settings.output_dir != nullptr)
    return command_action::stdin_and_dir;
  // Several files cannot go to one stream.
  if (writes_a_set(*line.request.format) &&
      (settings.stdout_asked || output_is_stdout ||
       (settings.output != nullptr && names_a_stream(settings.output)) ||
       (from_stdin && settings.output == nullptr)))
    return command_action::set_to_stream;
  // Standard input holds the glossary: it cannot give the answers too.
  if (from_stdin && line.request.format->asks_questions &&
      (settings.answers[author_field] == nullptr || settings.answers[title_field] == nullptr ||
       settings.answers[description_field] == nullptr))
    return command_action::stdin_unanswered;
  return command_action::convert;
}

// Reads the thread count `text` asks for into *count: true for a number
// from 0 to 256 in decimal digits alone, false otherwise.
bool read_thread_count(const char* text, unsigned* count) {
  constexpr unsigned most = 256;
  unsigned value = 0;
  if (*text == '\0')
    return false;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9')
      return false;
    value = value * 10 + static_cast<unsigned>(*p - '0');
    if (value > most)
      return false;
  }
  *count = value;
  return true;
}

// The threads a run compresses on when `asked` for (0: one a core): at
// least one, never more than the cores the system reports.  The web page
// runs on one.
unsigned threads_for(unsigned asked) {
#ifdef __EMSCRIPTEN__
  (void)asked;
  return 1;
#else
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  return asked == 0 ? cores : std::min(asked, cores);
#endif
}

// Completes the request of `line`, resolved without a mistake, from its
// settings: what standard output carries, the text rules and the
// encoding.
void complete_request(command_line& line, bool from_stdin) {
  const run_settings& settings = line.settings;
  run_request& request = line.request;
  // -o /dev/stdout is standard output too: it then carries the output
  // alone.
  request.to_stdout = settings.stdout_asked ||
                      (settings.output != nullptr &&
                       (std::strcmp(settings.output, standard_stream_name) == 0 ||
                        names_standard_output(settings.output))) ||
                      (from_stdin && settings.output == nullptr);
  request.output = settings.output;
  request.output_dir = settings.output_dir;
  request.quiet = settings.quiet;
  request.force = settings.force;
  request.encoding_given = settings.encoding != nullptr;
  // The UTF-8 formats decode every text: from their default unless told.
  const char* name = settings.encoding != nullptr ? settings.encoding
                     : request.format->utf8_text   ? request.format->default_encoding
                                                   : nullptr;
  request.encoding_name = name != nullptr ? name : "";
  request.detect_encoding = name != nullptr && equal_ignoring_case(name, auto_encoding);
  request.text_encoding =
      name != nullptr && !request.detect_encoding ? find_encoding(name) : nullptr;
  // Typed answers decode as the texts do; with auto, as UTF-8.
  request.answers_encoding =
      request.detect_encoding ? find_encoding("utf-8") : request.text_encoding;
  if (request.format->utf8_text)
    request.rules = text_rules::utf8;
  else
    request.rules = settings.full_text || settings.encoding != nullptr ? text_rules::full
                                                                       : text_rules::plain;
}

}  // namespace

std::string help_text() {
  const std::string formats = format_names_phrase();
  std::vector<char> text(sizeof help_format + formats.size() + 64);
  const auto& limits = glossary_source_format().answer_limits;
  int length = std::snprintf(text.data(), text.size(), help_format,
                             static_cast<unsigned>(limits[author_field]),
                             static_cast<unsigned>(limits[title_field]),
                             static_cast<unsigned>(limits[description_field]),
                             static_cast<unsigned>(limits[source_language_field]),
                             static_cast<unsigned>(limits[target_language_field]),
                             formats.c_str());
  return std::string(text.data(), static_cast<std::size_t>(length));
}

std::vector<std::string> option_words() {
  std::vector<std::string> words;
  for (const auto& f : flag_words)
    words.push_back(f.word);
  for (const value_option& option : value_options) {
    if (option.short_word != nullptr)
      words.push_back(option.short_word);
    words.push_back(option.long_word);
  }
  return words;
}

namespace {

// The flag whose short word is '-' and `letter`, or none.
flag short_flag(char letter) {
  for (const flag_word& f : flag_words) {
    if (f.word[0] == '-' && f.word[1] == letter && f.word[2] == '\0')
      return f.which;
  }
  return flag::none;
}

// The value option whose short word is '-' and `letter`, or nullptr.
const value_option* short_value_option(char letter) {
  for (const value_option& option : value_options) {
    if (option.short_word != nullptr && option.short_word[1] == letter)
      return &option;
  }
  return nullptr;
}

// Reads argv[*i], a cluster of short options, as getopt does: each letter
// a flag (-qf), until a letter of a value option, whose value is the rest
// of the argument (-T4, -aMe, -qaMe) or, when the cluster ends with it,
// the next argument (-qa Me); *i moves past what was read.  Returns false
// once the reading is decided: help or version asked, a letter of no
// option, a value missing.
bool read_short_cluster(int argc, char** argv, int* i, command_line& line) {
  const char* argument = argv[*i];
  for (const char* letter = argument + 1; *letter != '\0'; ++letter) {
    if (const flag which = short_flag(*letter); which != flag::none) {
      const command_action action = set_flag(line.settings, which);
      if (action != command_action::convert) {
        decide(line, action, argument);
        return false;
      }
      continue;
    }
    const value_option* option = short_value_option(*letter);
    if (option == nullptr) {
      decide(line, command_action::unknown_option, argument);
      return false;
    }
    const char* value = letter + 1;
    if (*value == '\0') {
      if (*i + 1 >= argc) {
        decide(line, command_action::missing_value, option->short_word);
        return false;
      }
      value = argv[++*i];
    }
    set_value(line.settings, *option, value);
    return true;
  }
  return true;
}

}  // namespace

void parse_command_line(int argc, char** argv, command_line& line) {
  line = command_line{};
  bool only_names = false;
  for (int i = 1; i < argc; ++i) {
    char* argument = argv[i];
    if (only_names) {
      line.glossaries.push_back(argument);
      continue;
    }
    if (std::strcmp(argument, "--") == 0) {
      only_names = true;
      continue;
    }
    if (flag which = flag_of(argument); which != flag::none) {
      command_action action = set_flag(line.settings, which);
      if (action != command_action::convert)
        return decide(line, action, argument);
      continue;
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
      set_value(line.settings, *option, value);
      continue;
    }
    // Short options grouped or with their value joined (-qf, -T4).
    if (looks_like_an_option(argument) && argument[1] != '-') {
      if (!read_short_cluster(argc, argv, &i, line))
        return;
      continue;
    }
    if (looks_like_an_option(argument))
      return decide(line, command_action::unknown_option, argument);
    line.glossaries.push_back(argument);
  }
}

void resolve_command_line(command_line& line) {
  if (line.action != command_action::convert)
    return;
  const run_settings& settings = line.settings;
  line.request.format = &glossary_source_format();
  if (settings.format != nullptr) {
    if (equal_ignoring_case(settings.format, "list"))
      return decide(line, command_action::list_formats);
    line.request.format = find_format(settings.format);
    if (line.request.format == nullptr)
      return decide(line, command_action::unknown_format, settings.format);
  }
  if (settings.encoding != nullptr) {
    if (equal_ignoring_case(settings.encoding, "list"))
      return decide(line, command_action::list_encodings);
    if (find_encoding(settings.encoding) == nullptr &&
        !equal_ignoring_case(settings.encoding, auto_encoding))
      return decide(line, command_action::unknown_encoding, settings.encoding);
  }
  unsigned threads = 0;
  if (settings.threads != nullptr && !read_thread_count(settings.threads, &threads))
    return decide(line, command_action::bad_threads, settings.threads);
  line.request.threads = threads_for(threads);
  bool from_stdin = false;
  for (const std::string& name : line.glossaries)
    from_stdin = from_stdin || name == standard_stream_name;
  decide(line, glossary_rules(line, from_stdin));
  if (line.action == command_action::convert)
    complete_request(line, from_stdin);
}

int refuse_run(const std::string& message) {
  std::fflush(stdout);
  std::fputs("dareve: ", stderr);
  print_name(stderr, message.c_str());
  std::fputs("\nTry 'dareve --help' for more information.\n", stderr);
  std::fflush(stderr);
  return 1;
}

int print_command_message(const command_line& line) {
  const std::string& culprit = line.culprit;
  switch (line.action) {
    case command_action::help:
      std::fputs(help_text().c_str(), stdout);
      return 0;
    case command_action::version:
      std::fputs("dareve " DAREVE_VERSION "\n", stdout);
      return 0;
    case command_action::unknown_option:
      return refuse_run("unknown option " + culprit);
    case command_action::missing_value:
      return refuse_run("option " + culprit + " needs a value");
    case command_action::output_for_many:
      return refuse_run("option -o needs exactly one glossary");
    case command_action::stdout_for_many:
      return refuse_run("option -c needs exactly one glossary");
    case command_action::stdout_and_output:
      return refuse_run("options -c and -o exclude each other");
    case command_action::stdin_not_alone:
      return refuse_run("- must be the only glossary");
    case command_action::stdin_unanswered:
      return refuse_run("-: give -a, -t and -d when the glossary comes from standard input");
    case command_action::output_and_dir:
      return refuse_run("options -o and --output-dir exclude each other");
    case command_action::stdout_and_dir:
      return refuse_run("options -c and --output-dir exclude each other");
    case command_action::stdin_and_dir:
      return refuse_run("-: standard input has no name to write under --output-dir; give -o");
    case command_action::set_to_stream:
      return refuse_run(std::string(line.request.format->name) +
                        " writes several files: give -o NAME or --output-dir");
    case command_action::list_encodings:
      std::printf("%s\n", auto_encoding);
      print_encoding_names(stdout);
      return 0;
    case command_action::unknown_encoding:
      return refuse_run("unknown encoding " + culprit + "; 'dareve --encoding list' names them");
    case command_action::list_formats:
      print_format_names(stdout);
      return 0;
    case command_action::unknown_format:
      return refuse_run("unknown format " + culprit + "; 'dareve --format list' names them");
    case command_action::bad_threads:
      return refuse_run("option --threads needs a number from 0 to 256, not '" + culprit + "'");
    case command_action::usage:
    case command_action::convert:
      break;
  }
  // The first version's usage line, which scripts may look for, and where
  // to go from there.
  std::fputs("usage: dareve.exe filename.qdx\n", stdout);
  std::fflush(stdout);
  std::fputs("Try 'dareve --help' for more information.\n", stderr);
  std::fflush(stderr);
  return 1;
}
