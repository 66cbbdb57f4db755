/*
 * Checks the command line's parser and resolver against tables of argument lists. Each row goes
 * through `read`, which lays the arguments out as `main` would receive them, runs both steps on a
 * fresh `command_line` and flattens the result into one string, so a row is just its arguments and
 * the text they must give. The order of the words in that text is set by `read`, not by the order
 * of the arguments, and expected strings must follow it. Thread counts depend on the machine, so
 * they have a test of their own that works out its expectations from the number of cores.
 */
#include "driver/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace {

using strings = std::vector<std::string>;

// The name a case gives `action`.
const char* action_name(command_action action) {
  // There is no default case, so a compiler that warns of unhandled enumerators can point at an
  // action added without a name here. A value that matches no case reaches the "?" below and fails
  // its row visibly.
  switch (action) {
    case command_action::convert:
      return "convert";
    case command_action::help:
      return "help";
    case command_action::version:
      return "version";
    case command_action::usage:
      return "usage";
    case command_action::unknown_option:
      return "unknown";
    case command_action::missing_value:
      return "missing";
    case command_action::output_for_many:
      return "output-for-many";
    case command_action::stdout_for_many:
      return "stdout-for-many";
    case command_action::stdout_and_output:
      return "stdout-and-output";
    case command_action::stdin_not_alone:
      return "stdin-not-alone";
    case command_action::list_encodings:
      return "list-encodings";
    case command_action::unknown_encoding:
      return "unknown-encoding";
    case command_action::output_and_dir:
      return "output-and-dir";
    case command_action::stdout_and_dir:
      return "stdout-and-dir";
    case command_action::stdin_and_dir:
      return "stdin-and-dir";
    case command_action::stdin_unanswered:
      return "stdin-unanswered";
    case command_action::list_formats:
      return "list-formats";
    case command_action::unknown_format:
      return "unknown-format";
    case command_action::set_to_stream:
      return "set-to-stream";
    case command_action::bad_threads:
      return "bad-threads";
  }
  return "?";
}

// Reads `args` (after the program's name) and describes the outcome:
// the action and its culprit, every setting given, and the glossaries.
std::string read(const strings& args) {
  // Owns a writable copy of every argument, since the parser takes `char*` and the caller's
  // strings are const. The first element stands for the program's name and is not one of the
  // arguments under test.
  std::vector<std::string> storage = {"dareve"};
  storage.insert(storage.end(), args.begin(), args.end());
  // The pointers are taken only once `storage` is complete: a later insertion could move the
  // strings and leave them dangling. An empty argument works too, as its first character is then
  // the terminating null.
  std::vector<char*> argv;
  for (std::string& arg : storage)
    argv.push_back(&arg[0]);
  // Ends the vector with a null pointer, as `main` gets it. The count passed below leaves it out:
  // two arguments make a count of 3 and four pointers.
  argv.push_back(nullptr);
  command_line line;
  parse_command_line(static_cast<int>(storage.size()), argv.data(), line);
  // Must follow the parsing, since it works on what that stored in `line`. The settings are plain
  // pointers, and all of them are read below while `storage` is still alive.
  resolve_command_line(line);
  std::string out = action_name(line.action);
  // An empty culprit leaves out the parentheses as well: `--threads=` is expected as
  // "bad-threads", but `-T two` as "bad-threads(two)".
  if (!line.culprit.empty())
    out += "(" + line.culprit + ")";
  const run_settings& s = line.settings;
  // The order of this table is the order of the words in the result. `--format stardict -o -`
  // therefore shows "o=-" before "format=stardict", though it was given after it.
  struct {
    const char* name;
    const char* value;
  } const settings[] = {{"a", s.answers[author_field]},
                        {"t", s.answers[title_field]},
                        {"d", s.answers[description_field]},
                        {"src", s.answers[source_language_field]},
                        {"tgt", s.answers[target_language_field]},
                        {"o", s.output},
                        {"dir", s.output_dir},
                        {"format", s.format}};
  // A null pointer means the option was not given, while an empty value was given and is shown:
  // `--description=` adds " d=".
  for (const auto& setting : settings)
    if (setting.value != nullptr)
      out += std::string(" ") + setting.name + "=" + setting.value;
  // Settings are shown for refused command lines too, which lets a row prove what was taken before
  // the refusal: `-qx` gives "unknown(-qx) q", but `-xq` gives "unknown(-xq)" without the q.
  if (s.quiet)
    out += " q";
  // Shows the encoding as it was typed, not a normalised name, so `--encoding LIST` is expected as
  // "enc=LIST".
  if (s.encoding != nullptr)
    out += std::string(" enc=") + s.encoding;
  // The request is described for a conversion alone. With `-c -o x.gls` the text names the refusal
  // and the output, but never says "stdout".
  if (line.action == command_action::convert) {
    const run_request& o = line.request;
    // Rules other than these two add no word, so a plain conversion reads just "convert [d.qdx]".
    if (o.rules == text_rules::full)
      out += " full";
    if (o.rules == text_rules::utf8)
      out += " utf8";
    if (o.to_stdout)
      out += " stdout";
    if (o.force)
      out += " force";
    // The test looks at whether the option was given, but prints the resolved number: on four
    // cores `-T 256` shows "T=4". Without the option nothing is printed, which keeps the other
    // table independent of the machine.
    if (s.threads != nullptr)
      out += " T=" + std::to_string(o.threads);
  }
  // These four actions are decided by a single argument, and names around it are not part of what
  // the rows promise: `d.qdx --help --bogus` is just "help(--help)". Other actions list their
  // glossaries, in the order given and with duplicates kept.
  if (line.action != command_action::help && line.action != command_action::version &&
      line.action != command_action::unknown_option &&
      line.action != command_action::missing_value)
    for (const std::string& glossary : line.glossaries)
      out += " [" + glossary + "]";
  return out;
}

// --threads: 0 or none is one a core, more than the cores is the cores,
// anything but a number from 0 to 256 is a mistake.
TEST(CommandLine, Threads) {
  // `hardware_concurrency` may return 0 when the number is unknown, which counts as one core here.
  // The literal is `1u` because `std::max` needs both arguments of one type.
  const std::string cores = std::to_string(std::max(1u, std::thread::hardware_concurrency()));
  const std::string one_or_cores = cores == "1" ? "1" : "2";
  // Expected texts are `std::string` here because some are computed. On four cores 0 gives 4, 2
  // stays 2, 256 gives 4, and 007, read as decimal, gives min(7, 4) = 4. 256 is the last number
  // accepted and capped; 257 is refused, and 99999999999 checks a number too large for 32 bits.
  struct {
    strings args;
    std::string expected;
  } cases[] = {
      {{"-T", "1", "d.qdx"}, "convert T=1 [d.qdx]"},
      {{"--threads", "0", "d.qdx"}, "convert T=" + cores + " [d.qdx]"},
      {{"--threads=2", "d.qdx"}, "convert T=" + one_or_cores + " [d.qdx]"},
      {{"-T", "256", "d.qdx"}, "convert T=" + cores + " [d.qdx]"},
      {{"-T", "007", "d.qdx"}, "convert T=" + std::to_string(std::min(7, std::stoi(cores))) + " [d.qdx]"},
      {{"-T", "257", "d.qdx"}, "bad-threads(257) [d.qdx]"},
      {{"-T", "99999999999", "d.qdx"}, "bad-threads(99999999999) [d.qdx]"},
      {{"-T", "-1", "d.qdx"}, "bad-threads(-1) [d.qdx]"},
      {{"-T", "two", "d.qdx"}, "bad-threads(two) [d.qdx]"},
      {{"-T", "2.0", "d.qdx"}, "bad-threads(2.0) [d.qdx]"},
      {{"-T", " 2", "d.qdx"}, "bad-threads( 2) [d.qdx]"},
      {{"-T", "+2", "d.qdx"}, "bad-threads(+2) [d.qdx]"},
      {{"--threads=", "d.qdx"}, "bad-threads [d.qdx]"},
      {{"d.qdx", "-T"}, "missing(-T)"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.expected, read(c.args));
  // Looks at the request directly, because `read` prints no thread count when the option is
  // absent.
  command_line line;
  // Arrays rather than pointers to literals, as the parser takes writable `char*`.
  char program[] = "dareve", name[] = "d.qdx";
  char* argv[] = {program, name, nullptr};
  parse_command_line(2, argv, line);
  resolve_command_line(line);
  EXPECT_EQ(std::to_string(line.request.threads), cores) << "without --threads";
}

// The rows also fix which refusal wins and where a value starts. `--output=x=y.gls` splits at its
// first '=' and gives "o=x=y.gls"; in "a==Me" the first '=' is written by `read` and the second
// belongs to the value. `-o -` with two glossaries is "output-for-many", not "stdout-for-many".
// `--output-dir=` counts as a missing value, though `--description=` is a valid empty one.
TEST(CommandLine, OptionsValuesAndNames) {
  struct {
    strings args;
    const char* expected;
  } cases[] = {
      {{"d.qdx"}, "convert [d.qdx]"},
      {{}, "usage"},
      {{"a.qdx", "b.qdx"}, "convert [a.qdx] [b.qdx]"},
      {{"a.qdx", "-q", "b.qdx", "a.qdx"}, "convert q [a.qdx] [b.qdx] [a.qdx]"},
      {{"-a", "Me", "-t", "T", "-d", "D", "d.qdx"}, "convert a=Me t=T d=D [d.qdx]"},
      {{"--author", "Me", "--title=T", "--description=", "d.qdx"}, "convert a=Me t=T d= [d.qdx]"},
      {{"d.qdx", "-q", "--source-language", "de", "--target-language=fr"},
       "convert src=de tgt=fr q [d.qdx]"},
      {{"--quiet", "-o", "out.gls", "d.qdx"}, "convert o=out.gls q [d.qdx]"},
      {{"--full-text", "d.qdx"}, "convert full [d.qdx]"},
      {{"d.qdx", "--full-text", "-q"}, "convert q full [d.qdx]"},
      {{"--full-text=1", "d.qdx"}, "unknown(--full-text=1)"},
      {{"--full", "d.qdx"}, "unknown(--full)"},
      {{"--output=x=y.gls", "d.qdx"}, "convert o=x=y.gls [d.qdx]"},
      {{"-o", "-", "d.qdx"}, "convert o=- stdout [d.qdx]"},
      {{"-o", "./-", "d.qdx"}, "convert o=./- [d.qdx]"},
      // Standard output: -c, --stdout, -o -, and standard input without -o.
      {{"-c", "d.qdx"}, "convert stdout [d.qdx]"},
      {{"d.qdx", "--stdout"}, "convert stdout [d.qdx]"},
      {{"-c", "-o", "-", "d.qdx"}, "convert o=- stdout [d.qdx]"},
      {{"-"}, "stdin-unanswered [-]"},
      {{"-a", "A", "-t", "T", "-d", "D", "-"}, "convert a=A t=T d=D stdout [-]"},
      {{"-a", "A", "-t", "T", "-o", "x.gls", "-"}, "stdin-unanswered a=A t=T o=x.gls [-]"},
      {{"-a", "A", "-t", "T", "-d", "D", "-o", "x.gls", "-"}, "convert a=A t=T d=D o=x.gls [-]"},
      {{"-c", "-o", "x.gls", "d.qdx"}, "stdout-and-output o=x.gls [d.qdx]"},
      {{"-c", "a.qdx", "b.qdx"}, "stdout-for-many [a.qdx] [b.qdx]"},
      {{"--stdout", "a.qdx", "b.qdx"}, "stdout-for-many [a.qdx] [b.qdx]"},
      {{"-o", "-", "a.qdx", "b.qdx"}, "output-for-many o=- [a.qdx] [b.qdx]"},
      {{"a.qdx", "-"}, "stdin-not-alone [a.qdx] [-]"},
      {{"--", "-", "-"}, "stdin-not-alone [-] [-]"},
      {{"-c=1", "d.qdx"}, "unknown(-c=1)"},
      // --encoding names the texts' encoding and implies the full text.
      {{"--encoding", "CP1251", "d.qdx"}, "convert enc=CP1251 full [d.qdx]"},
      {{"--encoding=utf-8", "d.qdx"}, "convert enc=utf-8 full [d.qdx]"},
      {{"--encoding", "list"}, "list-encodings enc=list"},
      {{"--encoding", "LIST"}, "list-encodings enc=LIST"},
      {{"--encoding", "klingon", "d.qdx"}, "unknown-encoding(klingon) enc=klingon [d.qdx]"},
      {{"d.qdx", "--encoding"}, "missing(--encoding)"},
      // The last of two values wins; a value is never an option.
      {{"-a", "A1", "--author=A2", "d.qdx"}, "convert a=A2 [d.qdx]"},
      {{"-a", "-q", "-t", "--help", "-o", "--", "d.qdx"}, "convert a=-q t=--help o=-- [d.qdx]"},
      // After "--" every argument is a name.
      {{"--", "--help", "-q"}, "convert [--help] [-q]"},
      {{"-q", "--", "-x.qdx"}, "convert q [-x.qdx]"},
      // Names that merely begin with '-'.
      {{"--help.qdx"}, "convert [--help.qdx]"},
      {{"-x.y=z"}, "convert [-x.y=z]"},
      // Help and version answer first, whatever follows.
      {{"d.qdx", "--help", "--bogus"}, "help(--help)"},
      {{"-h"}, "help(-h)"},
      {{"-V", "-o"}, "version(-V)"},
      {{"--version"}, "version(--version)"},
      // The first decisive argument decides.
      {{"--bogus", "--help"}, "unknown(--bogus)"},
      {{"-a"}, "missing(-a)"},
      {{"d.qdx", "--output"}, "missing(--output)"},
      {{"--target-language"}, "missing(--target-language)"},
      // Short options as getopt takes them: grouped, a value joined to its
      // letter or, ending the group, the next argument; a letter of no
      // option or a value missing refuses the whole argument.
      {{"-qf", "d.qdx"}, "convert q force [d.qdx]"},
      {{"-qc", "d.qdx"}, "convert q stdout [d.qdx]"},
      {{"-aMe", "d.qdx"}, "convert a=Me [d.qdx]"},
      {{"-qaMe", "d.qdx"}, "convert a=Me q [d.qdx]"},
      {{"-qa", "Me", "d.qdx"}, "convert a=Me q [d.qdx]"},
      {{"-a=Me", "d.qdx"}, "convert a==Me [d.qdx]"},
      {{"-a-q", "d.qdx"}, "convert a=-q [d.qdx]"},
      {{"-qfaMe", "-tT", "-dD", "d.qdx"}, "convert a=Me t=T d=D q force [d.qdx]"},
      {{"-T1", "d.qdx"}, "convert T=1 [d.qdx]"},
      {{"-Tfour", "d.qdx"}, "bad-threads(four) [d.qdx]"},
      {{"-help"}, "help(-help)"},
      {{"-qV"}, "version(-qV) q"},
      {{"-qx", "d.qdx"}, "unknown(-qx) q"},
      {{"-xq", "d.qdx"}, "unknown(-xq)"},
      {{"d.qdx", "-qa"}, "missing(-a) q"},
      {{"d.qdx", "-T"}, "missing(-T)"},
      // A '.' before any '=' names a glossary, as it always has.
      {{"-oout.gls", "d.qdx"}, "convert [-oout.gls] [d.qdx]"},
      {{"-q.qdx"}, "convert [-q.qdx]"},
      // No abbreviations or valued flags.
      {{"--auth", "Me", "d.qdx"}, "unknown(--auth)"},
      {{"--autor=Me", "d.qdx"}, "unknown(--autor=Me)"},
      {{"--quiet=1", "d.qdx"}, "unknown(--quiet=1)"},
      {{"--HELP"}, "unknown(--HELP)"},
      // With -o, exactly one glossary.
      {{"-o", "x.gls", "a.qdx", "b.qdx"}, "output-for-many o=x.gls [a.qdx] [b.qdx]"},
      {{"-o", "x.gls"}, "usage o=x.gls"},
      // --force, and --output-dir for any number of glossaries, alone.
      {{"-f", "d.qdx"}, "convert force [d.qdx]"},
      {{"--force", "d.qdx"}, "convert force [d.qdx]"},
      {{"--force=1", "d.qdx"}, "unknown(--force=1)"},
      {{"--output-dir", "out", "a.qdx", "b.qdx"}, "convert dir=out [a.qdx] [b.qdx]"},
      {{"--output-dir=out", "a.qdx"}, "convert dir=out [a.qdx]"},
      {{"a.qdx", "--output-dir"}, "missing(--output-dir)"},
      {{"--output-dir=", "a.qdx"}, "missing(--output-dir)"},
      {{"--output-dir", "out", "-o", "x.gls", "a.qdx"}, "output-and-dir o=x.gls dir=out [a.qdx]"},
      {{"--output-dir", "out", "-c", "a.qdx"}, "stdout-and-dir dir=out [a.qdx]"},
      {{"--output-dir", "out", "-"}, "stdin-and-dir dir=out [-]"},
      // --format: names in any case; a format of several files takes no
      // stream.
      {{"--format", "TSV", "d.qdx"}, "convert format=TSV utf8 [d.qdx]"},
      {{"--format=list"}, "list-formats format=list"},
      {{"--format", "csv", "d.qdx"}, "unknown-format(csv) format=csv [d.qdx]"},
      {{"--format", "tsv", "-"}, "convert format=tsv utf8 stdout [-]"},
      {{"--format", "stardict", "d.qdx"}, "convert format=stardict utf8 [d.qdx]"},
      {{"--format", "stardict", "-c", "d.qdx"}, "set-to-stream format=stardict [d.qdx]"},
      {{"--format", "stardict", "-o", "-", "d.qdx"}, "set-to-stream o=- format=stardict [d.qdx]"},
      {{"--format", "stardict", "-a", "A", "-t", "T", "-d", "D", "-"},
       "set-to-stream a=A t=T d=D format=stardict [-]"},
      {{"--format", "stardict", "-a", "A", "-t", "T", "-d", "D", "-o", "x", "-"},
       "convert a=A t=T d=D o=x format=stardict utf8 [-]"},
  };
  // EXPECT_EQ does not end the test, so one run reports every row that fails.
  for (const auto& c : cases) {
    // Quotes each argument for the failure message, so that blanks and the borders between
    // arguments stay visible.
    std::string args;
    for (const std::string& arg : c.args)
      args += "'" + arg + "' ";
    // `read` returns a `std::string`, so this compares the characters, not the pointer in
    // `expected`.
    EXPECT_EQ(c.expected, read(c.args)) << args;
  }
}

}  // namespace
