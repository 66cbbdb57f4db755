// Every failure says which file and why, on standard error, after the
// same fixed message as ever on standard output; and leaves nothing of
// the run behind.
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <algorithm>
#include <cctype>
#include <functional>
#include <map>

#include "e2e_support.h"

namespace {

namespace fs = std::filesystem;

using fixture::bare_container;
using fixture::container;
using fixture::gzip;
using fixture::term;

// Put in the folder as a source left from before the run. SaysWhichFileAndWhy compares its bytes
// afterwards, so a failing run that truncates or replaces it is caught.
const std::string earlier_source = "### an earlier glossary source\r\n";

// Every file and folder below `dir`, relative to it, sorted; folders end
// with '/'.
strings tree(const std::string& dir) {
  strings names;
  for (const auto& entry : fs::recursive_directory_iterator(dir))
    names.push_back(entry.path().lexically_relative(dir).string() +
                    (entry.is_directory() ? "/" : ""));
  // Directory iteration has no set order, and the result is compared whole with
  // failure_case::left, so those lists must be in byte order too: "ro/" before "ro/dict.qdx".
  std::sort(names.begin(), names.end());
  return names;
}

// `text` without the progress dots that follow "writing GLS": how many
// show before a failure depends on the buffers.
std::string without_dots(std::string text) {
  // The line break in the search text matters: "error writing GLS." has a space there instead, so
  // it does not match and keeps its full stop.
  std::size_t at = text.find("\nwriting GLS");
  if (at == std::string::npos)
    return text;
  // 12 is the length of the search text, its line break included.
  at += 12;
  // When the dots run to the end of the text, end is npos and the count is larger than what is
  // left; erase then stops at the end. "\nwriting GLS...error" becomes "\nwriting GLSerror".
  std::size_t end = text.find_first_not_of('.', at);
  return text.erase(at, end - at);
}

class ReportTest : public ConversionTest {
 public:
  // For the cases' preparations.
  using ConversionTest::hand_folders_to_unprivileged_user;
  using ConversionTest::path;
};

// The cases fill this by position, so a new field belongs at the end with a default, or every case
// has to change.
struct failure_case {
  const char* what;
  // Handed the fixture when the test runs, because the list of cases is built without one and the
  // folder to prepare is the test's own.
  std::function<bool(ReportTest&)> prepare;  // false: skip, it cannot be made here
  strings args;
  std::string console;  // after the prompts, dots left out
  std::string name;     // the file the cause line names
  std::string cause;    // as expect_cause_line compares it
  // True where the cause is the program's own wording ("damaged compressed data"), false where it
  // is the system's error text ("Permission denied").
  bool own_phrase;
  // Compared with tree(), so it has to be sorted, with '/' after folders.
  strings left;         // what the folder holds afterwards
  run_options options = {};
  bool posix_only = false;
};

// The expected console texts show how far a run got: this one alone when the input cannot be read
// or is too short, offset_line before it when unpacking itself fails, and a "gls filename:" line
// once the output has been named.
const std::string unpacking = "error uncompressing QDX.\n";
const std::string writing = "error writing GLS.\n";
const std::string offset_line = "zlib header@0x40\n";
// Has to stay below offset_line: strings at namespace scope are initialised in the order of their
// definitions.
const std::string writing_dict = offset_line + "gls filename:dict.gls\n";

// Every failure the run can meet, one case each.
std::vector<failure_case> failure_cases() {
  std::string damaged = gzip(term("cat", "a small feline"));
  // A gzip trailer is eight bytes, the CRC-32 and then the length, so the fifth byte from the end
  // is the last of the CRC. The compressed data stays whole and only the check can fail.
  damaged[damaged.size() - 5] ^= 0x55;  // the CRC-32 in the trailer
  run_options work_limit, output_limit, unprivileged;
  // Both limits go with the term counts in their cases: 20000 terms must unpack to more than 20000
  // bytes, while 10000 terms must unpack within 60000 and still give a larger source. Change a
  // limit and its count together.
  work_limit.file_size_limit = 20000;  // the work file outgrows it
  output_limit.file_size_limit = 60000;  // only the glossary source outgrows it
  unprivileged.unprivileged = true;
  auto write = [](const std::string& name, const std::string& bytes) {
    // Captures copies, since the parameters of write are gone by the time the test calls this.
    return [name, bytes](ReportTest& test) {
      write_file(test.path(name), bytes);
      return true;
    };
  };
  return {
      {"missing input", [](ReportTest&) { return true; }, {"missing.qdx"}, unpacking,
       "missing.qdx", "No such file or directory", false, {}},
      {"a folder as input",
       [](ReportTest& test) { return fs::create_directory(test.path("folder.qdx")); },
       {"folder.qdx"}, unpacking, "folder.qdx", "Is a directory", false, {"folder.qdx/"}},
      {"too short", write("short.qdx", "QDX\x01\x40"), {"short.qdx"}, unpacking, "short.qdx",
       "too short to be a compiled glossary", true, {"short.qdx"}},
      {"an empty input", write("empty.qdx", ""), {"empty.qdx"}, unpacking, "empty.qdx",
       "too short to be a compiled glossary", true, {"empty.qdx"}},
      {"damaged payload", write("dict.qdx", container(damaged)), {"dict.qdx"},
       offset_line + unpacking, "dict.qdx", "damaged compressed data", true, {"dict.qdx"}},
      {"full disk while unpacking", write("dict.qdx", container(gzip(tiny_terms(20000)))),
       {"dict.qdx"}, offset_line + unpacking, "dict.dat", "File too large", false, {"dict.qdx"},
       work_limit},
      {"a folder the user may not write",
       [](ReportTest& test) {
         fs::create_directory(test.path("ro"));
         write_file(test.path("ro/dict.qdx"), one_term_glossary());
         // Done after the glossary is written, which needs the folder writable. The run has to be
         // unprivileged as well, because permission bits do not hold root back.
         fs::permissions(test.path("ro"), fs::perms::owner_read | fs::perms::owner_exec |
                                              fs::perms::group_read | fs::perms::group_exec |
                                              fs::perms::others_read | fs::perms::others_exec);
         return test.hand_folders_to_unprivileged_user();
       },
       {"ro/dict.qdx"}, offset_line + unpacking, "ro/dict.dat", "Permission denied", false,
       {"ro/", "ro/dict.qdx"}, unprivileged, true},
      {"full disk while writing",
       [](ReportTest& test) {
         write_file(test.path("dict.qdx"), container(gzip(tiny_terms(10000))));
         write_file(test.path("dict.gls"), earlier_source);
         return true;
       },
       {"dict.qdx"}, writing_dict + "writing GLS" + writing, "dict.gls", "File too large", false,
       {"dict.gls", "dict.qdx"}, output_limit},
      {"an earlier source that is a folder",
       [](ReportTest& test) {
         write_file(test.path("folder.qdx"), one_term_glossary());
         // True when the folder was made, which serves as the preparation's answer that the case
         // can run.
         return fs::create_directory(test.path("folder.gls"));
       },
       {"folder.qdx"}, offset_line + "gls filename:folder.gls\n" + writing, "folder.gls",
       "Is a directory", false, {"folder.gls/", "folder.qdx"}},
      {"an earlier source the user may not write",
       [](ReportTest& test) {
         write_file(test.path("dict.qdx"), one_term_glossary());
         write_file(test.path("dict.gls"), earlier_source);
         // Only the source loses its write permission, not the folder around it, so the refusal
         // has to come from the file itself.
         fs::permissions(test.path("dict.gls"), fs::perms::owner_read | fs::perms::group_read |
                                                     fs::perms::others_read);
         return test.hand_folders_to_unprivileged_user();
       },
       {"dict.qdx"}, writing_dict + writing, "dict.gls", "Permission denied", false,
       {"dict.gls", "dict.qdx"}, unprivileged, true},
      {"a folder where the fresh source cannot be made",
       [](ReportTest& test) {
         write_file(test.path("dict.qdx"), one_term_glossary());
         fs::create_directory(test.path("ro"));
         // The input stays outside this folder: the work file is made beside the input, so
         // unpacking succeeds and the failure comes only at the output.
         fs::permissions(test.path("ro"), fs::perms::owner_read | fs::perms::owner_exec |
                                              fs::perms::group_read | fs::perms::group_exec |
                                              fs::perms::others_read | fs::perms::others_exec);
         return test.hand_folders_to_unprivileged_user();
       },
       {"-o", "ro/out.gls", "dict.qdx"}, offset_line + "gls filename:ro/out.gls\n" + writing,
       "ro/out.gls", "Permission denied", false, {"dict.qdx", "ro/"}, unprivileged, true},
      {"a name without a dot", write("dict", one_term_glossary()), {"dict"}, "invalid filename\n", "dict",
       "no '.' in the name", true, {"dict"}},
      {"a name the run would write to", write("dict.gls", earlier_source), {"dict.gls"},
       "invalid filename\n", "dict.gls", "a name ending in .dat or .gls would be overwritten",
       true, {"dict.gls"}},
      {"a source that is the input under another name",
       [](ReportTest& test) {
         write_file(test.path("dict.qdx"), one_term_glossary());
         // A hard link gives one file two unrelated names, so comparing names cannot reveal it.
         // The expected console has no offset_line: the run must refuse before it unpacks.
         return link(test.path("dict.qdx").c_str(), test.path("dict.gls").c_str()) == 0;
       },
       {"dict.qdx"}, "invalid filename\n", "dict.gls", "is the input under another name", true,
       {"dict.gls", "dict.qdx"}, {}, true},
      {"a source that is a symbolic link to the input",
       [](ReportTest& test) {
         write_file(test.path("dict.qdx"), one_term_glossary());
         return symlink("dict.qdx", test.path("dict.gls").c_str()) == 0;
       },
       {"dict.qdx"}, "invalid filename\n", "dict.gls", "is the input under another name", true,
       {"dict.gls", "dict.qdx"}, {}, true},
  };
}

// Shows a case by its name, in test names and failures.
void PrintTo(const failure_case& c, std::ostream* out) {
  *out << c.what;
}

// ReportTest is already a gtest fixture, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class FailureReport : public ReportTest, public ::testing::WithParamInterface<failure_case> {};

TEST_P(FailureReport, SaysWhichFileAndWhy) {
  const failure_case& c = GetParam();
  // Checked before the preparation, so that links and permissions are not attempted for a Windows
  // program.
  if (c.posix_only && testing_windows_program())
    GTEST_SKIP() << c.what << ": a POSIX matter";
  if (!c.prepare(*this))
    GTEST_SKIP() << c.what << ": it cannot be made here";
  // Taken after the preparation and before the run, so it holds what the run must leave untouched.
  // Folders have no bytes to compare; the tree comparison covers them.
  std::map<std::string, std::string> before;
  for (const std::string& name : tree(dir()))
    if (name.back() != '/')
      before[name] = read_file(path(name));
  run_result result = run(c.args, default_answers, c.options);
  EXPECT_EQ(std::string(prompts) + c.console, without_dots(result.out));
  EXPECT_EQ(1, result.exit_status);
  expect_cause_line(result.err, c.name, c.cause, c.own_phrase);
  EXPECT_EQ(c.left, tree(dir()));
  for (const auto& [name, bytes] : before)
    EXPECT_EQ(bytes, read_file(path(name))) << name;
  EXPECT_EQ(strings{}, temporary_payload_files());
}

INSTANTIATE_TEST_SUITE_P(ReportTest, FailureReport, ::testing::ValuesIn(failure_cases()),
                         [](const ::testing::TestParamInfo<failure_case>& param) {
                           // gtest wants unique names of letters, digits and underscores: "too
                           // short" becomes "too_short". Two cases whose names differ only in
                           // punctuation would collide.
                           std::string name = param.param.what;
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch)))
                               ch = '_';
                           return name;
                         });

// Bytes that do not compress.
std::string noise(std::size_t size) {
  std::string out(size, '\0');
  // A fixed seed gives the same bytes in every run.
  unsigned state = 12345;
  for (char& ch : out) {
    state = state * 1103515245u + 12345u;
    // The low bits of such a generator repeat after short periods, so the byte is taken from bits
    // 16 to 23. The first state is 3554416254, which gives 0xDC.
    ch = static_cast<char>(state >> 16);
  }
  return out;
}

TEST_F(ReportTest, TemporaryFolderFailuresNameTheFolder) {
  // The payload file's name is the run's own: the cause names its folder.
  fixture::gzip_options stored;
  // Stored rather than deflated, so the payload stays above 100000 bytes, well past both the
  // 20000-byte limit and the 16k tmpfs.
  stored.level = 0;
  const std::string incompressible = container(gzip(noise(100000), stored));
  // Beside the test's folder, not in it, so that the listing of dir() below still holds dict.qdx
  // alone.
  const std::string small = dir() + "/../small";
  run_options limited;
  limited.file_size_limit = 20000;  // the payload file outgrows it
  struct {
    const char* what;
    std::string tmpdir;        // TMPDIR; wine's own folder when empty
    run_options options;
    const char* cause;
    bool needs_tmpfs;
  } cases[] = {
      {"a missing temporary folder", tmp_dir() + "/gone", {}, "No such file or directory", false},
      {"a payload file over the file size limit", "", limited, "File too large", false},
      // Last: without mount rights it ends the test as skipped.
      {"a full temporary folder", small, {}, "No space left on device", true},
  };
  for (auto& c : cases) {
    if (testing_windows_program() && !c.tmpdir.empty())
      continue;  // a Windows program under wine takes wine's folder, not TMPDIR
    if (c.needs_tmpfs) {
      fs::create_directory(small);
      if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=16k") != 0)
        GTEST_SKIP() << c.what << ": cannot mount a small tmpfs here (needs root)";
    }
    write_file(path("dict.qdx"), incompressible);
    run_options options = c.options;
    // Filled in even when the case names no folder, because the expected message below quotes it.
    options.tmpdir = c.tmpdir.empty() ? tmp_dir() : c.tmpdir;
    run_result result = run({"dict.qdx"}, default_answers, options);
    // A mount outlasts the process that made it, so it is undone straight after the run, before
    // the checks.
    if (c.needs_tmpfs)
      umount(small.c_str());
    EXPECT_TRUE(ends_with(result.out, unpacking)) << c.what << ": " << result.out;
    EXPECT_EQ(1, result.exit_status) << c.what;
    // Under wine the folder is wine's own choice, so the message cannot be spelled out here.
    if (!testing_windows_program()) {
      EXPECT_EQ("dareve: dict.qdx: temporary folder " + options.tmpdir + ": " + c.cause + "\n",
                result.err)
          << c.what;
    }
    EXPECT_EQ(incompressible, read_file(path("dict.qdx"))) << c.what;
    EXPECT_EQ(strings({"dict.qdx"}), list_dir(dir())) << c.what;
    EXPECT_EQ(strings{}, temporary_payload_files()) << c.what;
  }
}

TEST_F(ReportTest, LinesOfBothStreamsKeepTheirOrder) {
  // With both streams in one file, as 2>&1 gives them, every line stands
  // where it was printed: standard output is flushed before a line on
  // standard error.
  std::string damaged = gzip(term("cat", "a small feline"));
  damaged[damaged.size() - 5] ^= 0x55;  // the CRC-32 in the trailer
  std::string cut = gzip(term("cat", "a small feline"));
  // Drops the length field, the last four bytes of the trailer. The data is complete, so the term
  // is still written and the run only warns.
  cut.resize(cut.size() - 4);
  write_file(path("damaged.qdx"), container(damaged));
  write_file(path("cut.qdx"), container(cut));
  run_options together;
  together.errors_with_output = true;
  // The options answer the prompts, so none show in the output. The damaged file comes first to
  // show that a failure does not stop the files after it.
  run_result result = run({"-a", "A", "-t", "T", "-d", "D", "damaged.qdx", "cut.qdx", "x"},
                          "", together);
  EXPECT_EQ(offset_line + unpacking + "dareve: damaged.qdx: damaged compressed data\n" +
                offset_line + "gls filename:cut.gls\nwriting GLS1 terms written to file!\n" +
                "dareve: warning: cut.qdx: payload cut short, terms may be missing\n" +
                "invalid filename\ndareve: x: no '.' in the name\n",
            result.out);
  // One failed input is enough for status 1, although cut.qdx was converted.
  EXPECT_EQ(1, result.exit_status);
}

TEST_F(ReportTest, SuccessSaysNothingOnStandardError) {
  // The same glossary serves several failure cases, so this also shows that their failures come
  // from the preparation and not from the input.
  run_result success = convert("dict.qdx", one_term_glossary());
  EXPECT_EQ(0, success.exit_status);
  EXPECT_EQ("", success.err);
}

}  // namespace
