// Pipelines and places: the glossary source on standard output, the
// glossary from standard input, a work file that goes to the temporary
// folder when nothing is to be named after the input, and names that
// stand for a descriptor written in place.
#include <fcntl.h>
#include <sys/wait.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "e2e_support.h"

namespace {

using fixture::container;
using fixture::gzip;
using fixture::gzip_options;
using fixture::term;

const std::string answers[] = {"-a", "Ann Author", "-t", "A Title", "-d", "About it"};

// `args` after the three answers as options.
strings answered(const strings& args) {
  strings all(std::begin(answers), std::end(answers));
  all.insert(all.end(), args.begin(), args.end());
  return all;
}

// A glossary whose stored payload holds the byte 0x1A, which ends a
// stream read in Windows' text mode, and a CR LF, which that mode would
// make LF; with the full text both are control bytes, written as spaces.
std::string glossary_with_control_bytes() {
  gzip_options stored;
  stored.level = 0;
  return container(gzip(term("cat", "a small\x1A" "feline\r\nsecond line") +
                            term("dog", "a loyal animal"),
                        stored));
}

class PipelineTest : public ConversionTest {
 protected:
  // The glossary source written when `input` is converted to a file, with
  // `extra` options.
  std::string source_in_a_file(const std::string& input, const strings& extra = {}) {
    write_file(path("reference.qdx"), input);
    strings args = answered(extra);
    args.push_back("reference.qdx");
    run_result result = run(args, "");
    EXPECT_EQ(0, result.exit_status) << result.out << result.err;
    std::string bytes = read_file(path("reference.gls"));
    std::filesystem::remove(path("reference.qdx"));
    std::filesystem::remove(path("reference.gls"));
    return bytes;
  }
};

TEST_F(PipelineTest, StandardOutputCarriesTheSourceAlone) {
  const std::string input = glossary_with_control_bytes();
  const std::string expected = source_in_a_file(input, {"--full-text"});
  write_file(path("dict.qdx"), input);
  run_options binary;
  binary.binary_output = true;
  for (const strings& how : {strings{"-c"}, strings{"--stdout"}, strings{"-o", "-"}}) {
    strings args = answered(how);
    args.insert(args.end(), {"--full-text", "dict.qdx"});
    run_result result = run(args, "", binary);
    EXPECT_TRUE(expected == result.out) << how[0] << ": " << result.out;
    EXPECT_EQ("", result.err) << how[0];
    EXPECT_EQ(0, result.exit_status) << how[0];
    // Nothing named after the input, nothing left in the temporary folder.
    EXPECT_EQ(strings({"dict.qdx"}), list_dir(dir())) << how[0];
    EXPECT_EQ(strings{}, temporary_payload_files()) << how[0];
  }
  // Questions still asked go to standard error, and so do warnings.
  std::string cut = gzip(term("cat", "a small feline"));
  cut.resize(cut.size() - 4);
  write_file(path("cut.qdx"), container(cut));
  run_result asked = run({"-c", "cut.qdx"}, default_answers, binary);
  EXPECT_EQ(default_header() + one_term_block(), asked.out);
  EXPECT_EQ(std::string(prompts) +
                "dareve: warning: cut.qdx: payload cut short, terms may be missing\n",
            asked.err);
  EXPECT_EQ(2, asked.exit_status);
  // A failure's message, too.
  run_result failed = run({"-c", "missing.qdx"}, default_answers, binary);
  EXPECT_EQ("", failed.out);
  EXPECT_EQ(std::string(prompts) + "error uncompressing QDX.\n" +
                "dareve: missing.qdx: " +
                (testing_windows_program() ? failed.err.substr(failed.err.rfind(": ") + 2)
                                           : "No such file or directory\n"),
            failed.err);
  EXPECT_EQ(1, failed.exit_status);
}

TEST_F(PipelineTest, TheGlossaryFromStandardInput) {
  const std::string input = glossary_with_control_bytes();
  const std::string expected = source_in_a_file(input, {"--full-text"});
  // A payload at offset 0: the container's own first bytes begin it.
  const std::string member = gzip(term("cat", "a small feline"));
  const std::string member_source = source_in_a_file(member);
  // Larger than a pipe's buffer, read as it comes.
  std::string records;
  for (int i = 0; records.size() < 300000; ++i)
    records += term("word" + std::to_string(i), "meaning " + std::to_string(i));
  gzip_options stored;
  stored.level = 0;
  const std::string large = container(gzip(records, stored));
  const std::string large_source = source_in_a_file(large);
  struct {
    const char* what;
    std::string input;
    strings extra;
    std::string source;
  } cases[] = {
      {"control bytes, the full text", input, {"--full-text"}, expected},
      {"a payload at offset 0", member, {}, member_source},
      {"larger than a pipe's buffer", large, {}, large_source},
  };
  run_options piped;
  piped.input_through_pipe = true;
  piped.binary_output = true;
  for (const auto& c : cases) {
    strings args = answered(c.extra);
    args.push_back("-");
    run_result to_stdout = run(args, c.input, piped);
    EXPECT_TRUE(c.source == to_stdout.out) << c.what;
    EXPECT_EQ("", to_stdout.err) << c.what;
    EXPECT_EQ(0, to_stdout.exit_status) << c.what;
    EXPECT_EQ(strings{}, list_dir(dir())) << c.what;

    strings to_file = answered(c.extra);
    to_file.insert(to_file.end(), {"-q", "-o", "out.gls", "-"});
    run_result written = run(to_file, c.input, piped);
    EXPECT_EQ("", written.out) << c.what;
    EXPECT_EQ(0, written.exit_status) << c.what << written.err;
    EXPECT_TRUE(c.source == read_file(path("out.gls"))) << c.what;
    EXPECT_EQ(strings({"out.gls"}), list_dir(dir())) << c.what;
    EXPECT_EQ(strings{}, temporary_payload_files()) << c.what;
    std::filesystem::remove(path("out.gls"));
  }
  // In messages the input is "-".
  run_result short_input = run(answered({"-"}), "QDX", piped);
  EXPECT_EQ("error uncompressing QDX.\ndareve: -: too short to be a compiled glossary\n",
            short_input.err);
  EXPECT_EQ(1, short_input.exit_status);
}

TEST_F(PipelineTest, StandardInputAtATerminalIsRefused) {
  if (testing_windows_program())
    GTEST_SKIP() << "under wine a terminal is a console window made for the run";
  run_options terminal;
  terminal.console = true;
  run_result result = run(answered({"-"}), "", terminal);
  EXPECT_EQ("", result.out);
  EXPECT_EQ(
      "dareve: -: standard input is a terminal\n"
      "Try 'dareve --help' for more information.\n",
      result.err);
  EXPECT_EQ(1, result.exit_status);
  EXPECT_EQ(strings{}, list_dir(dir()));
}

TEST_F(PipelineTest, WithAnOutputNothingIsWrittenBesideTheInput) {
  std::string folder = dir() + "/readonly";
  ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
  const bool mounted = !testing_windows_program() &&
                       mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") == 0;
  for (const char* name : {"dict.qdx", "dict", "dict.dat", "dict.gls"})
    write_file(folder + "/" + name, one_term_glossary());
  if (mounted) {
    ASSERT_EQ(0, mount("tmpfs", folder.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=64k"));
  }
  // Names the stem rules refuse need none with -o, -c or --output-dir:
  // nothing is made beside the input.
  for (const char* name : {"dict.qdx", "dict", "dict.dat", "dict.gls"}) {
    std::string input = std::string("readonly/") + name;
    struct {
      strings args;
      std::string output;  // the file written, "" for standard output
    } roads[] = {
        {{"-o", "out.gls", input}, "out.gls"},
        {{"--output-dir", "out", input}, "out/dict.gls"},
        {{"-c", input}, ""},
        {{"--stdout", input}, ""},
    };
    for (const auto& road : roads) {
      const std::string what = name + (" " + road.args[0]);
      run_options options;
      options.binary_output = true;
      run_result result = run(road.args, default_answers, options);
      EXPECT_EQ(0, result.exit_status) << what << ": " << result.out << result.err;
      const std::string source = default_header() + one_term_block();
      if (road.output.empty()) {
        EXPECT_EQ(source, result.out) << what;
      } else {
        EXPECT_EQ(source, read_file(path(road.output))) << what;
        std::filesystem::remove(path(road.output));
      }
      EXPECT_EQ(strings({"dict", "dict.dat", "dict.gls", "dict.qdx"}), list_dir(folder)) << what;
      EXPECT_EQ(strings{}, temporary_payload_files()) << what;
    }
    std::filesystem::remove_all(path("out"));
    EXPECT_EQ(strings({"readonly"}), list_dir(dir())) << name;
  }
  if (mounted) {
    umount(folder.c_str());
  } else if (!testing_windows_program()) {
    GTEST_SKIP() << "cannot mount a tmpfs here (needs root and mount rights); "
                    "the names were tested in a writable folder";
  }
}

TEST_F(PipelineTest, AWorkFileInTheTemporaryFolderIsNamedInFull) {
  write_file(path("dict.qdx"), container(gzip(tiny_terms(20000))));
  run_options limited;
  limited.file_size_limit = 20000;  // the work file outgrows it
  run_result result = run({"-o", "out.gls", "dict.qdx"}, default_answers, limited);
  EXPECT_EQ(1, result.exit_status);
  EXPECT_TRUE(ends_with(result.out, "error uncompressing QDX.\n")) << result.out;
  // dareve: TMP/qdxNNNN.dat: CAUSE
  std::size_t name_end = result.err.find(".dat: ");
  ASSERT_NE(std::string::npos, name_end) << result.err;
  std::string name = result.err.substr(8, name_end + 4 - 8);
  std::string leaf = name.substr(name.find_last_of("/\\") + 1);
  EXPECT_EQ(0u, leaf.rfind("qdx", 0)) << name;
  EXPECT_EQ(11u, leaf.size()) << name;
  if (!testing_windows_program()) {
    EXPECT_EQ(tmp_dir() + "/" + leaf, name);
    EXPECT_EQ("File too large\n", result.err.substr(name_end + 6));
  }
  EXPECT_EQ(strings({"dict.qdx"}), list_dir(dir()));
  EXPECT_EQ(strings{}, temporary_payload_files());
}

TEST_F(PipelineTest, AReaderThatGoesEndsTheRunQuietly) {
  // More than a pipe holds: the reader leaves after the first line, while
  // the source is still being written.
  std::string records;
  for (int i = 0; i < 20000; ++i)
    records += term("term" + std::to_string(i), "meaning " + std::to_string(i));
  write_file(path("dict.qdx"), container(gzip(records)));
  for (bool ignored : {false, true}) {
    if (ignored && testing_windows_program())
      continue;  // Windows has no SIGPIPE to ignore
    run_options options;
    options.reader_leaves_early = true;
    options.ignored_signal = ignored ? SIGPIPE : 0;
    run_result result = run(answered({"-c", "dict.qdx"}), "", options);
    // As gzip -c and cat end in a pipeline: by the signal, or where the
    // caller ignores it (and on Windows), with status 1; never a word.
    if (testing_windows_program() || ignored) {
      EXPECT_EQ(1, result.exit_status) << ignored;
      EXPECT_EQ(0, result.signal) << ignored;
    } else {
      EXPECT_EQ(SIGPIPE, result.signal);
    }
    EXPECT_EQ("", result.err) << ignored;
    EXPECT_EQ(strings({"dict.qdx"}), list_dir(dir())) << ignored;
    EXPECT_EQ(strings{}, temporary_payload_files()) << ignored;
  }
  if (testing_windows_program())
    return;
  // A FIFO where the source goes, written in place, likewise; the
  // console's lines stop where the reader went.
  ASSERT_EQ(0, mkfifo(path("dict.gls").c_str(), 0644));
  std::thread reader([this] {
    int fd = open(path("dict.gls").c_str(), O_RDONLY);
    char some[100];
    if (fd >= 0 && read(fd, some, sizeof some) > 0)
      close(fd);
  });
  run_result result = run(answered({"dict.qdx"}), "");
  reader.join();
  EXPECT_EQ(SIGPIPE, result.signal);
  EXPECT_EQ("", result.err);
  EXPECT_EQ(std::string::npos, result.out.find("error")) << result.out;
  EXPECT_EQ(strings({"dict.gls", "dict.qdx"}), list_dir(dir()));
  EXPECT_EQ(strings{}, temporary_payload_files());
}

// Runs `command` in the test's folder with a shell.  Returns its status.
int shell(const std::string& dir, const std::string& tmpdir, const std::string& command) {
  std::string line = "cd '" + dir + "' && TMPDIR='" + tmpdir + "' " + command;
  return std::system(line.c_str());
}

TEST_F(PipelineTest, DescriptorNamesAreWrittenInPlace) {
  if (testing_windows_program())
    GTEST_SKIP() << "/dev/stdout and /dev/fd are POSIX names";
  write_file(path("dict.qdx"), one_term_glossary());
  const std::string source = default_header() + one_term_block();
  const std::string program = std::string("'") + DAREVE_PROGRAM + "' -q -a 'Ann Author' "
                              "-t 'A Title' -d 'About it' ";
  // Appended to a file: the earlier content stays (a rename would lose it).
  write_file(path("app.gls"), "earlier\n");
  ASSERT_EQ(0, shell(dir(), tmp_dir(), program + "-o /dev/stdout dict.qdx >> app.gls"));
  EXPECT_EQ("earlier\n" + source, read_file(path("app.gls")));
  // Into a pipe, and through another descriptor.
  ASSERT_EQ(0, shell(dir(), tmp_dir(), program + "-o /dev/stdout dict.qdx | cat > piped.gls"));
  EXPECT_EQ(source, read_file(path("piped.gls")));
  ASSERT_EQ(0, shell(dir(), tmp_dir(), program + "-o /dev/fd/3 dict.qdx 3>> app.gls"));
  EXPECT_EQ("earlier\n" + source + source, read_file(path("app.gls")));
  ASSERT_EQ(0, shell(dir(), tmp_dir(), program + "-o /proc/self/fd/1 dict.qdx > self.gls"));
  EXPECT_EQ(source, read_file(path("self.gls")));
  // Without -q too, /dev/stdout is standard output as -c is: it carries
  // the source alone, and the progress lines stay off it.
  const std::string loud = std::string("'") + DAREVE_PROGRAM + "' -a 'Ann Author' "
                           "-t 'A Title' -d 'About it' ";
  ASSERT_EQ(0, shell(dir(), tmp_dir(), loud + "-o /dev/stdout dict.qdx > loud.gls"));
  EXPECT_EQ(source, read_file(path("loud.gls")));
  // The descriptor stays open after the source: a warning written after
  // it through the same file follows it.
  std::string cut = gzip(fixture::term("cat", "a small feline"));
  cut.resize(cut.size() - 4);
  write_file(path("cut.qdx"), container(cut));
  ASSERT_EQ(2, WEXITSTATUS(shell(dir(), tmp_dir(), program + "-o /dev/stderr cut.qdx 2> both")));
  EXPECT_EQ(source + "dareve: warning: cut.qdx: payload cut short, terms may be missing\n",
            read_file(path("both")));
  EXPECT_EQ(strings({"app.gls", "both", "cut.qdx", "dict.qdx", "loud.gls", "piped.gls", "self.gls"}),
            list_dir(dir()));
  EXPECT_EQ(strings{}, temporary_payload_files());
}

}  // namespace
