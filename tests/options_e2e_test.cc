// The command line of a scripted run, end to end: answers, languages, the
// output's name and quiet as options, and the exact option syntax.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "e2e_support.h"

namespace {

using fixture::container;
using fixture::gzip;
using fixture::term;

// The one term that the glossaries of these tests hold, as the glossary source shows it. An
// expected file is a header followed directly by this block, so the tests compare whole files.
const std::string block = one_term_block();

// The console of a successful run that asks `asked` (the prompts, in
// order) and writes `output`, or shows no progress when `quiet`.
std::string console(const std::string& asked, const std::string& output, bool quiet = false) {
  // Quiet drops the progress lines but not the questions, so `output` goes unused here and quiet
  // rows pass an empty one.
  if (quiet)
    return asked;
  // The name is echoed as the option spelled it: `-o ./-` shows "./-" although the file made is
  // "-".
  return asked + "zlib header@0x40\ngls filename:" + output +
         "\nwriting GLS1 terms written to file!\n";
}

// The five texts of a header. The defaults are what comes out when the default answers are typed
// and no option is given, so a row that changes nothing can pass `{}`.
struct header_texts {
  std::string title = "A Title", author = "Ann Author", description = "About it";
  std::string source = "English", target = "English";
};

// The header takes the title before the author, while the program asks for the author first; keep
// the two orders apart when adding a row.
std::string header(const header_texts& h) {
  return expected_header(h.title, h.author, h.description, h.source, h.target);
}

class OptionsTest : public ConversionTest {};

// Runs each row in a folder emptied for it, then compares both output streams, the exit status,
// the bytes written and the names left behind. An answer given as an option must drop its own
// question and no other.
TEST_F(OptionsTest, AnswersLanguagesOutputAndQuiet) {
  // The questions come in the order author, title, description. A row leaves out the prompt of
  // each answer given as an option, and that answer's line from its input: with -t the input is
  // "Ann Author\nAbout it\n".
  const std::string author = "gls Author:", title = "gls Title:", description = "gls Description:";
  // Starts from the default texts and applies `change`, so a row names just the fields in which
  // its header differs.
  auto with = [](auto change) {
    header_texts h;
    change(h);
    return h;
  };
  // Rows are filled by position. The last two members have defaults and most rows omit them; a row
  // that expects error text must spell out `posix_only` first, as the overlong row does with
  // false.
  struct {
    const char* what;
    strings args;
    std::string input;    // standard input
    std::string console;  // standard output
    // Relative to the test's folder, and not always the name that the console shows.
    std::string output;   // the glossary source written
    header_texts header;
    // Leaves the row out when the Windows program is tested; the row that sets it passes line
    // breaks inside its arguments.
    bool posix_only = false;
    std::string err = "";  // standard error
  } cases[] = {
      {"no option", {"dict.qdx"}, default_answers, console(prompts, "dict.gls"), "dict.gls", {}},
      {"-a", {"-a", "Me", "dict.qdx"}, "A Title\nAbout it\n",
       console(title + description, "dict.gls"), "dict.gls",
       with([](header_texts& h) { h.author = "Me"; })},
      {"--author VALUE", {"--author", "Me", "dict.qdx"}, "A Title\nAbout it\n",
       console(title + description, "dict.gls"), "dict.gls",
       with([](header_texts& h) { h.author = "Me"; })},
      {"--author=VALUE after the name", {"dict.qdx", "--author=Me"}, "A Title\nAbout it\n",
       console(title + description, "dict.gls"), "dict.gls",
       with([](header_texts& h) { h.author = "Me"; })},
      {"-t", {"-t", "T", "dict.qdx"}, "Ann Author\nAbout it\n",
       console(author + description, "dict.gls"), "dict.gls",
       with([](header_texts& h) { h.title = "T"; })},
      {"--description=", {"--description=Terms", "dict.qdx"}, "Ann Author\nA Title\n",
       console(author + title, "dict.gls"), "dict.gls",
       with([](header_texts& h) { h.description = "Terms"; })},
      {"every answer", {"-a", "A", "--title", "T", "-d", "D", "dict.qdx"}, "", console("", "dict.gls"),
       "dict.gls", with([](header_texts& h) {
         h.author = "A", h.title = "T", h.description = "D";
       })},
      {"empty values are given", {"-a", "", "--title=", "-d", "", "dict.qdx"}, "",
       console("", "dict.gls"), "dict.gls", with([](header_texts& h) {
         // An empty value counts as an answer: nothing is asked, standard input is empty, and the
         // header holds empty texts instead of the defaults.
         h.author = "", h.title = "", h.description = "";
       })},
      {"languages", {"--source-language", "German", "--target-language=French", "dict.qdx"},
       default_answers, console(prompts, "dict.gls"), "dict.gls", with([](header_texts& h) {
         // The languages are never asked for, so all three prompts remain and the default answers
         // are still read.
         h.source = "German", h.target = "French";
       })},
      {"quiet with every answer", {"-q", "-a", "A", "-t", "T", "-d", "D", "dict.qdx"}, "",
       console("", "", true), "dict.gls", with([](header_texts& h) {
         h.author = "A", h.title = "T", h.description = "D";
       })},
      {"--quiet asks what is left", {"dict.qdx", "--quiet"}, default_answers,
       console(prompts, "", true), "dict.gls", {}},
      {"-o", {"-o", "out.gls", "dict.qdx"}, default_answers, console(prompts, "out.gls"),
       "out.gls", {}},
      {"--output FILE in a folder", {"--output", "sub/out", "dict.qdx"}, default_answers,
       console(prompts, "sub/out"), "sub/out", {}},
      {"--output=FILE", {"--output=out.txt", "dict.qdx"}, default_answers,
       console(prompts, "out.txt"), "out.txt", {}},
      {"-o ./- makes a file named -", {"-o", "./-", "dict.qdx"}, default_answers,
       console(prompts, "./-"), "-", {}},
      {"last value wins", {"-a", "A1", "--author=A2", "-o", "x.gls", "-o", "y.gls", "dict.qdx"},
       "A Title\nAbout it\n", console(title + description, "y.gls"), "y.gls",
       with([](header_texts& h) { h.author = "A2"; })},
      {"values that look like options", {"-a", "-q", "-t", "--help", "-d", "--", "dict.qdx"}, "",
       console("", "dict.gls"), "dict.gls", with([](header_texts& h) {
         // An option that needs a value takes the next argument whatever it looks like: "-q" does
         // not quiet this run, "--help" shows no help, and "--" does not end the options.
         h.author = "-q", h.title = "--help", h.description = "--";
       })},
      {"after --, names", {"-a", "A", "-t", "T", "-d", "D", "--", "-x.qdx"}, "",
       console("", "-x.gls"), "-x.gls", with([](header_texts& h) {
         h.author = "A", h.title = "T", h.description = "D";
       })},
      {"a line break ends a value", {"-a", "Me\nsecond line", "-t", "T\r\nx", "dict.qdx"},
       "About it\n", console(description, "dict.gls"), "dict.gls",
       with([](header_texts& h) { h.author = "Me", h.title = "T"; }), true},
      // Each cut is noted, in the header's order, typed or given.
      {"overlong values are cut",
       {"-a", std::string(40, 'a'), "-d", std::string(200, 'd'), "--target-language",
        std::string(40, 'l'), "dict.qdx"},
       std::string(31, 'T') + "\n", console(title, "dict.gls"), "dict.gls",
       with([](header_texts& h) {
         // The title is typed with 31 bytes and keeps 30. The author and target language go from
         // 40 to 30 and the description from 200 to 126, which gives the four notes below.
         h.title = std::string(30, 'T');
         h.author = std::string(30, 'a'), h.description = std::string(126, 'd');
         h.target = std::string(30, 'l');
       }),
       false,
       "dareve: dict.qdx: title cut to the glossary source's limit of 30 bytes\n"
       "dareve: dict.qdx: author cut to the glossary source's limit of 30 bytes\n"
       "dareve: dict.qdx: description cut to the glossary source's limit of 126 bytes\n"
       "dareve: dict.qdx: target language cut to the glossary source's limit of 30 bytes\n"},
      {"values at their limits are whole",
       {"-a", std::string(30, 'a'), "--source-language", std::string(30, 's'), "dict.qdx"},
       std::string(30, 'T') + "\n" + std::string(126, 'd') + "\n",
       console(title + description, "dict.gls"), "dict.gls", with([](header_texts& h) {
         // Exactly 30 and 126 bytes fit. The row sets no error text, so a note about a cut would
         // fail it; two of the values are typed and two are options, covering both ways in.
         h.title = std::string(30, 'T'), h.description = std::string(126, 'd');
         h.author = std::string(30, 'a'), h.source = std::string(30, 's');
       })},
  };
  for (const auto& c : cases) {
    if (c.posix_only && testing_windows_program())
      continue;
    // Without the emptying, dict.gls from an earlier row could pass for this row's output. The
    // folder sub is made in every row, since one row writes into it and the listing below expects
    // it.
    std::filesystem::remove_all(dir());
    std::filesystem::create_directories(path("sub"));
    // Just one row has an input of another name. The last argument cannot serve as the name in
    // general, because some rows end in an option such as --quiet.
    std::string input = c.args.back() == "-x.qdx" ? "-x.qdx" : "dict.qdx";
    write_file(path(input), one_term_glossary());
    run_result result = run(c.args, c.input);
    EXPECT_EQ(c.console, result.out) << c.what;
    EXPECT_EQ(c.err, result.err) << c.what;
    EXPECT_EQ(0, result.exit_status) << c.what;
    // A missing output is reported under the row's own label, and the remaining checks and rows
    // still run.
    if (file_exists(path(c.output))) {
      EXPECT_EQ(header(c.header) + block, read_file(path(c.output))) << c.what;
    } else {
      ADD_FAILURE() << c.what << ": no " << c.output;
    }
    // Only the input and the glossary source, beside the folder sub.
    strings expected = {input, "sub"};
    // An output in sub does not appear in the listing of the folder itself; it is checked
    // separately below.
    if (c.output.compare(0, 4, "sub/") != 0)
      expected.push_back(c.output);
    // The listings are compared in order, and the output was added last: "out.gls" belongs between
    // "dict.qdx" and "sub".
    std::sort(expected.begin(), expected.end());
    // An extra file fails here too, such as x.gls in the row where a later -o replaces it.
    EXPECT_EQ(expected, list_dir(dir())) << c.what;
    // Cuts the four characters "sub/" off, so "sub/out" expects "out" there; for the other rows
    // sub must have stayed empty.
    EXPECT_EQ(c.output.compare(0, 4, "sub/") == 0 ? strings{c.output.substr(4)} : strings{},
              list_dir(path("sub")))
        << c.what;
    EXPECT_EQ(strings{}, temporary_payload_files()) << c.what;
  }
}

// Options are judged from left to right: "--bogus --help" reports the unknown option, while
// "--help --bogus" at the end shows the help and succeeds.
TEST_F(OptionsTest, CommandLineMistakesAnswerAtOnce) {
  // Each mistake is told on standard error, where a script's log looks,
  // with a hint; standard output stays empty.
  struct {
    strings args;
    // The text between "dareve: " and the hint line. It names an option in one fixed spelling in
    // places: --stdout with two glossaries is reported as -c.
    std::string mistake;
  } cases[] = {
      {{"--autor", "Me", "dict.qdx"}, "unknown option --autor"},
      {{"--autor=Me", "dict.qdx"}, "unknown option --autor=Me"},
      {{"-qx", "dict.qdx"}, "unknown option -qx"},
      {{"dict.qdx", "-qa"}, "option -a needs a value"},
      {{"--auth", "Me", "dict.qdx"}, "unknown option --auth"},
      {{"--quiet=1", "dict.qdx"}, "unknown option --quiet=1"},
      {{"-x"}, "unknown option -x"},
      {{"--verbose"}, "unknown option --verbose"},
      {{"-xhelp"}, "unknown option -xhelp"},
      {{"--HELP"}, "unknown option --HELP"},
      {{"--bogus", "--help"}, "unknown option --bogus"},
      {{"dict.qdx", "-a"}, "option -a needs a value"},
      {{"dict.qdx", "--output"}, "option --output needs a value"},
      {{"-o", "out.gls", "dict.qdx", "other.qdx"}, "option -o needs exactly one glossary"},
      {{"-o", "-", "dict.qdx", "other.qdx"}, "option -o needs exactly one glossary"},
      {{"-c", "dict.qdx", "other.qdx"}, "option -c needs exactly one glossary"},
      {{"--stdout", "dict.qdx", "other.qdx"}, "option -c needs exactly one glossary"},
      {{"-c", "-o", "out.gls", "dict.qdx"}, "options -c and -o exclude each other"},
      {{"dict.qdx", "-"}, "- must be the only glossary"},
      {{"-o", "out.gls", "--output-dir", "out", "dict.qdx"},
       "options -o and --output-dir exclude each other"},
      {{"-c", "--output-dir", "out", "dict.qdx"}, "options -c and --output-dir exclude each other"},
      {{"dict.qdx", "--output-dir"}, "option --output-dir needs a value"},
      {{"-a", "A", "-t", "T", "-d", "D", "--output-dir", "out", "-"},
       "-: standard input has no name to write under --output-dir; give -o"},
      {{"-"}, "-: give -a, -t and -d when the glossary comes from standard input"},
      {{"-a", "A", "-t", "T", "-"}, "-: give -a, -t and -d when the glossary comes from "
                                    "standard input"},
      {{"-a", "A", "-d", "D", "-"}, "-: give -a, -t and -d when the glossary comes from "
                                    "standard input"},
      {{"-t", "T", "-d", "D", "-"}, "-: give -a, -t and -d when the glossary comes from "
                                    "standard input"},
  };
  // Both glossaries exist and can be converted, so a failure can only come from the command line,
  // and a conversion started in spite of it would leave a file for the listing to show.
  write_file(path("dict.qdx"), one_term_glossary());
  write_file(path("other.qdx"), one_term_glossary());
  for (const auto& c : cases) {
    // Standard input stays open: a question would wait until the timeout.
    run_options options;
    options.hold_stdin_open = true;
    run_result result = run(c.args, "", options);
    EXPECT_EQ("", result.out) << c.mistake;
    // Compares the whole of standard error, so a second message after the first mistake would fail
    // the row.
    EXPECT_EQ("dareve: " + c.mistake + "\nTry 'dareve --help' for more information.\n",
              result.err);
    EXPECT_EQ(1, result.exit_status) << c.mistake;
    // Also shows that the folder "out" named by --output-dir was not created.
    EXPECT_EQ(strings({"dict.qdx", "other.qdx"}), list_dir(dir())) << c.mistake;
    EXPECT_EQ(strings{}, temporary_payload_files()) << c.mistake;
  }
  // Without a glossary: the first version's usage line, on standard output,
  // and the hint on standard error.
  run_result usage = run({"-q"}, "");
  // The same text is expected from every build, including the ".exe" on systems that do not use
  // it.
  EXPECT_EQ("usage: dareve.exe filename.qdx\n", usage.out);
  EXPECT_EQ("Try 'dareve --help' for more information.\n", usage.err);
  EXPECT_EQ(1, usage.exit_status);
  run_result help = run({"--help", "--bogus"}, "");
  EXPECT_EQ(0, help.exit_status);
  // rfind with position 0 looks only at the start of the text, so a result of 0 means that the
  // help begins with these words.
  EXPECT_EQ(0u, help.out.rfind("usage: dareve", 0)) << help.out;
}

// Three spellings of one file: comparing the names as text would catch only the first.
TEST_F(OptionsTest, OutputThatIsTheInputIsRefused) {
  struct {
    strings args;
    // The cause line repeats the name as the option gave it, not a shortened form.
    std::string name;
  } cases[] = {
      {{"-o", "dict.qdx", "dict.qdx"}, "dict.qdx"},
      {{"-o", "./dict.qdx", "dict.qdx"}, "./dict.qdx"},
      {{"-o", "sub/../dict.qdx", "dict.qdx"}, "sub/../dict.qdx"},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(dir());
    // "sub/../dict.qdx" leads to the input only while sub exists.
    std::filesystem::create_directories(path("sub"));
    write_file(path("dict.qdx"), one_term_glossary());
    run_result result = run(c.args);
    // The refusal comes after the questions, so all three prompts precede it.
    EXPECT_EQ(std::string(prompts) + "invalid filename\n", result.out) << c.args[1];
    expect_cause_line(result.err, c.name, "is the input", true);
    EXPECT_EQ(1, result.exit_status) << c.args[1];
    // Comparing the bytes shows that the input was not emptied or overwritten before the refusal.
    EXPECT_EQ(one_term_glossary(), read_file(path("dict.qdx"))) << c.args[1];
    EXPECT_EQ(strings({"dict.qdx", "sub"}), list_dir(dir())) << c.args[1];
  }
}

TEST_F(OptionsTest, OutputThatBearsAWorkNameIsWrittenThere) {
  // The work file never takes the name where the source goes: it moves
  // on to the next free one, and a file of the user's own that bears a
  // work name is no work file.
  struct {
    strings args;
    // Each is created holding "mine", which tells it apart from anything that the program writes.
    strings before;  // the user's own files
    std::string written;
  } cases[] = {
      {{"-o", "dict.dat", "dict.qdx"}, {}, "dict.dat"},
      {{"-o", "sub/../dict.dat", "dict.qdx"}, {}, "dict.dat"},
      {{"-o", "dict.1.dat", "dict.qdx"}, {"dict.dat"}, "dict.1.dat"},
      {{"-o", "dict.dat", "dict.qdx"}, {"dict.dat"}, "dict.dat"},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(dir());
    std::filesystem::create_directories(path("sub"));
    write_file(path("dict.qdx"), one_term_glossary());
    for (const std::string& name : c.before)
      write_file(path(name), "mine");
    run_result result = run(c.args);
    EXPECT_EQ(0, result.exit_status) << c.args[1] << result.out << result.err;
    // In the last row dict.dat is both the user's file and the output, so "mine" must have given
    // way to the source.
    EXPECT_EQ(default_header() + block, read_file(path(c.written))) << c.args[1];
    strings left = {"dict.qdx", "sub"};
    left.insert(left.end(), c.before.begin(), c.before.end());
    // Adds the output only when it is not already among the user's files; otherwise the last row
    // would expect dict.dat twice.
    if (std::find(left.begin(), left.end(), c.written) == left.end())
      left.push_back(c.written);
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, list_dir(dir())) << c.args[1];
    for (const std::string& name : c.before) {
      // The user's files other than the output keep their content: in the third row dict.dat still
      // says "mine" while dict.1.dat receives the source.
      if (name != c.written) {
        EXPECT_EQ("mine", read_file(path(name))) << c.args[1];
      }
    }
  }
}

TEST_F(OptionsTest, OutputKeepsTheEarlierFileOnFailure) {
  // The fresh file goes beside FILE, and the cause names FILE itself.
  write_file(path("dict.qdx"), one_term_glossary());
  // A folder that bears the output's name makes the write fail whatever rights the user running
  // the tests has.
  std::filesystem::create_directories(path("taken.gls"));
  run_result result = run({"-o", "taken.gls", "dict.qdx"});
  EXPECT_TRUE(ends_with(result.out, "error writing GLS.\n")) << result.out;
  expect_cause_line(result.err, "taken.gls", "Is a directory");
  EXPECT_EQ(1, result.exit_status);
  // The folder is still there, and no fresh file is left beside it.
  EXPECT_EQ(strings({"dict.qdx", "taken.gls"}), list_dir(dir()));
}

TEST_F(OptionsTest, AnswersInAnyScriptAreNeverCutInsideACharacter) {
  // "Принстонский университет": 24 letters, 46 bytes of UTF-8.
  const std::string princeton =
      "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xBD\xD1\x81\xD1\x82\xD0\xBE\xD0\xBD\xD1\x81\xD0\xBA"
      "\xD0\xB8\xD0\xB9 \xD1\x83\xD0\xBD\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x80\xD1\x81\xD0\xB8"
      "\xD1\x82\xD0\xB5\xD1\x82";
  // The cut keeps 29 bytes: 30 would end inside the letter at byte 30.
  const std::string kept = princeton.substr(0, 29);
  // Each euro sign takes three bytes. After 29 letters t the limit of 30 leaves room for one byte
  // of the first sign, so the whole sign is dropped and 29 bytes remain.
  const std::string euros = "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC";
  write_file(path("dict.qdx"), one_term_glossary());
  struct {
    const char* what;
    strings args;
    std::string input;
  } cases[] = {
      {"typed", {"dict.qdx"}, princeton + "\n" + std::string(29, 't') + euros + "\nD\n"},
      {"as options", {"-a", princeton, "-t", std::string(29, 't') + euros, "-d", "D", "dict.qdx"},
       ""},
  };
  // Both rows must give the same file, so typed answers and options are cut alike. The folder is
  // not emptied between them: the second run replaces the first one's dict.gls.
  for (const auto& c : cases) {
    run_result result = run(c.args, c.input);
    EXPECT_EQ(0, result.exit_status) << c.what;
    EXPECT_EQ(expected_header(std::string(29, 't'), kept, "D") + block,
              read_file(path("dict.gls")))
        << c.what;
  }
}

TEST_F(OptionsTest, AnswersTypedAtAConsoleWindowAreUnicode) {
  if (!testing_windows_program())
    GTEST_SKIP() << "a terminal gives bytes; only a Windows console window gives Unicode";
  write_file(path("dict.qdx"), one_term_glossary());
  // Under wine a terminal becomes the console window; what is typed there
  // in UTF-8 reaches the program as Unicode.
  run_options options;
  options.console = true;
  // Three answers are given as options, so the author is the only question left to type an answer
  // to.
  running_program program = start({"-t", "T", "-d", "D", "dict.qdx"}, "", options);
  bool asked = wait_for_first_question(program);
  // Eight letters in 16 bytes, well within the limit of 30, so no cut interferes. The carriage
  // return stands for the Enter key.
  send_input(program, "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xBD\xD1\x81\xD1\x82\xD0\xBE\xD0\xBD\r");
  // The second Enter is sent only after the output exists, so that it answers the closing wait and
  // not the question.
  bool written = wait_for_files(program, {path("dict.gls")});
  send_input(program, "\r");  // the window's last wait
  // A program that has not ended after 30 seconds is killed, so that finish does not collect the
  // result of one still running.
  bool ended = wait_for_end(program, 30.0);
  if (!ended)
    kill(program.pid, SIGKILL);
  run_result result = finish(program);
  // Checked only after finish, so that a failed wait does not end the test with the program still
  // running.
  ASSERT_TRUE(asked && written) << result.out;
  EXPECT_EQ(0, result.exit_status);
  EXPECT_EQ(expected_header("T", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xBD\xD1\x81\xD1\x82\xD0\xBE\xD0\xBD",
                            "D") +
                block,
            read_file(path("dict.gls")));
}

TEST_F(OptionsTest, OutputToACyrillicName) {
  write_file(path("dict.qdx"), one_term_glossary());
  run_result result = run({"-o", "Словарь.gls", "dict.qdx"});
  // The console gives the name back in the same UTF-8 bytes as the argument.
  EXPECT_EQ(console(prompts, "Словарь.gls"), result.out);
  EXPECT_EQ(0, result.exit_status);
  EXPECT_EQ(default_header() + block, read_file(path("Словарь.gls")));
  EXPECT_EQ(strings({"dict.qdx", "Словарь.gls"}), list_dir(dir()));
}

}  // namespace
