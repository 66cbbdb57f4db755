// Nothing lost, nothing left behind: failures keep the user's files and
// remove every file the run began (interrupts: interrupt_e2e_test.cc).
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "e2e_support.h"

namespace {

using fixture::container;
using fixture::gzip;
using fixture::term;

// Runs the converter as a separate process under conditions that make writing fail or that test
// how an existing glossary source is replaced, then compares exit status, messages and the files
// on disk. A test lays out its input first, often with this text as the earlier source, so that a
// changed byte shows whether the old file was touched. Tests that depend on mount rights, a second
// user or group, or one platform skip themselves where that is lacking. The fixture's helper
// checks the test folder and the temporary folder together, so a stray work file in either one
// fails the test.
const std::string earlier_source = "### an earlier glossary source, kept byte for byte\r\n";

class SafetyTest : public ConversionTest {
 protected:
  // The files the run must leave in the folder and the temporary folder.
  void expect_only(const strings& names) {
    // The whole listing is compared, so an extra file fails as surely as a missing one; names must
    // be given in the order list_dir returns them.
    EXPECT_EQ(names, list_dir(dir()));
    EXPECT_EQ(strings{}, temporary_payload_files());
  }
};

TEST_F(SafetyTest, FullDiskDuringTheWriteKeepsTheEarlierSource) {
  // A small filesystem that holds the input and the work file but not the
  // new glossary source beside them.
  std::string folder = dir() + "/small";
  ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
  if (mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=100k") != 0)
    GTEST_SKIP() << "cannot mount a small tmpfs here (needs root and mount rights)";
  // The size limit of 100k is 102400 bytes: the 50000 bytes of records fit, but records and output
  // together need 120305, so space runs out while the output is being written.
  std::string records = tiny_terms(10000);  // 50000 bytes, output 70305
  std::string input = container(gzip(records));
  write_file(folder + "/dict.qdx", input);
  write_file(folder + "/dict.gls", earlier_source);
  run_result result = run({"small/dict.qdx"});
  // Everything is read before the unmount, because the content of a tmpfs vanishes with it. The
  // checks wait until after it, so a failed one cannot leave the folder mounted.
  std::string kept_source = read_file(folder + "/dict.gls");
  std::string kept_input = read_file(folder + "/dict.qdx");
  strings left = list_dir(folder);
  umount(folder.c_str());
  EXPECT_TRUE(ends_with(result.out, "error writing GLS.\n")) << result.out;
  expect_cause_line(result.err, "small/dict.gls", "No space left on device");
  EXPECT_EQ(1, result.exit_status);
  EXPECT_EQ(earlier_source, kept_source);
  EXPECT_EQ(input, kept_input);
  EXPECT_EQ(strings({"dict.gls", "dict.qdx"}), left);
  EXPECT_EQ(strings{}, temporary_payload_files());
}

TEST_F(SafetyTest, SourceThatCannotBeOverwrittenStaysAsItIs) {
  // Root may write any file: the program runs as an unprivileged user, in
  // a folder it may write, so that only the file's own rights stop it.
  run_options options;
  options.unprivileged = !testing_windows_program();
  if (options.unprivileged && !hand_folders_to_unprivileged_user())
    GTEST_SKIP() << "no unprivileged user to run the program as";
  write_file(path("dict.qdx"), container(gzip(term("cat", "a small feline"))));
  // A folder holding the output's name is a second kind of obstacle: it cannot be opened as a file
  // for writing, whatever its rights.
  ASSERT_EQ(0, mkdir(path("folder.gls").c_str(), 0755));
  write_file(path("folder.qdx"), container(gzip(term("cat", "a small feline"))));
  write_file(path("dict.gls"), earlier_source);
  // In a writable folder a rename could replace even a read-only file, so this case shows that the
  // program respects the file's own mode.
  ASSERT_EQ(0, chmod(path("dict.gls").c_str(), 0444));
  for (const char* name : {"folder.qdx", "dict.qdx"}) {
    run_result result = run({name}, default_answers, options);
    EXPECT_TRUE(ends_with(result.out, "error writing GLS.\n")) << name << ": " << result.out;
    EXPECT_EQ(1, result.exit_status) << name;
  }
  EXPECT_EQ(earlier_source, read_file(path("dict.gls")));
  EXPECT_TRUE(std::filesystem::is_directory(path("folder.gls")));
  // Nothing may have been moved into the folder in place of overwriting it.
  EXPECT_EQ(strings{}, list_dir(path("folder.gls")));
  EXPECT_EQ(strings{}, temporary_payload_files());
}

TEST_F(SafetyTest, LinkedSourceGetsTheContentAndModeIsKept) {
  if (testing_windows_program())
    GTEST_SKIP() << "links and permission bits are POSIX matters";
  std::string input = container(gzip(term("cat", "a small feline")));
  std::string expected = default_header() + term_block("cat", "a small feline");
  write_file(path("dict.qdx"), input);
  ASSERT_EQ(0, mkdir(path("real").c_str(), 0755));
  write_file(path("real/target.gls"), earlier_source);
  ASSERT_EQ(0, chmod(path("real/target.gls").c_str(), 0640));
  // The link's text is relative and resolves from the folder that holds the link, so it leads to
  // real/target.gls wherever the program runs.
  ASSERT_EQ(0, symlink("real/target.gls", path("dict.gls").c_str()));
  run_result result = run({"dict.qdx"});
  EXPECT_EQ(0, result.exit_status) << result.out;
  struct stat info;
  // lstat describes the link itself, where stat would follow it; a run that replaced the link with
  // a regular file would fail the next check.
  ASSERT_EQ(0, lstat(path("dict.gls").c_str(), &info));
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_EQ(expected, read_file(path("real/target.gls")));
  ASSERT_EQ(0, stat(path("real/target.gls").c_str(), &info));
  // The mask removes the file type and keeps the permission bits along with setuid, setgid and
  // sticky, so an added special bit would fail too.
  EXPECT_EQ(0640u, info.st_mode & 07777u);
  EXPECT_EQ(strings({"target.gls"}), list_dir(path("real")));

  // The same replacement without a link, and with a stricter mode, so that keeping the mode is not
  // tied to the linked case.
  write_file(path("own.qdx"), input);
  write_file(path("own.gls"), earlier_source);
  ASSERT_EQ(0, chmod(path("own.gls").c_str(), 0600));
  result = run({"own.qdx"});
  EXPECT_EQ(0, result.exit_status) << result.out;
  EXPECT_EQ(expected, read_file(path("own.gls")));
  ASSERT_EQ(0, stat(path("own.gls").c_str(), &info));
  EXPECT_EQ(0600u, info.st_mode & 07777u);
  expect_only({"dict.gls", "dict.qdx", "own.gls", "own.qdx", "real"});
}

TEST_F(SafetyTest, WorkFileThatCannotBeCreatedLeavesNoTemporaryFile) {
  std::string folder = dir() + "/readonly";
  ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
  if (mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here (needs root and mount rights)";
  std::string input = container(gzip(term("apple", "a fruit")));
  write_file(folder + "/dict.qdx", input);
  // The input has to be written while the mount is still writable; the remount keeps it and
  // changes only the flags. Unlike permission bits, a read-only mount stops root as well.
  ASSERT_EQ(0, mount("tmpfs", folder.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=64k"));
  run_result result = run({"readonly/dict.qdx"});
  strings left = list_dir(folder);
  umount(folder.c_str());
  // No "gls filename:" line is expected: the run ends while uncompressing, before it gets to the
  // glossary source.
  EXPECT_EQ(std::string(prompts) + "zlib header@0x40\nerror uncompressing QDX.\n", result.out);
  EXPECT_EQ(1, result.exit_status);
  EXPECT_EQ(strings({"dict.qdx"}), left);
  EXPECT_EQ(strings{}, temporary_payload_files());
}

// A group the tests' user may give a file, other than its own; 0 when
// there is none.
gid_t another_group() {
  // Root gets 4242, or 4243 if 4242 is already its own group, so the result differs from the group
  // a new file would normally receive.
  if (geteuid() == 0)
    return getegid() == 4242 ? 4243 : 4242;  // root may give any group
  gid_t groups[64];
  // With more than 64 groups getgroups returns -1, the loop does not run and the result is 0,
  // which the caller treats as having no other group.
  int count = getgroups(64, groups);
  for (int i = 0; i < count; ++i)
    if (groups[i] != getegid())
      return groups[i];
  return 0;
}

TEST_F(SafetyTest, ReplacementKeepsTheGroupAndDropsSpecialBits) {
  if (testing_windows_program())
    GTEST_SKIP() << "groups and permission bits are POSIX matters";
  gid_t group = another_group();
  if (group == 0)
    GTEST_SKIP() << "the tests' user can give a file no other group";
  write_file(path("dict.qdx"), one_term_glossary());
  write_file(path("dict.gls"), earlier_source);
  // An owner of -1 leaves the owner unchanged, so only the group is set.
  ASSERT_EQ(0, chown(path("dict.gls").c_str(), static_cast<uid_t>(-1), group));
  ASSERT_EQ(0, chmod(path("dict.gls").c_str(), 02640));
  struct stat info;
  ASSERT_EQ(0, stat(path("dict.gls").c_str(), &info));
  // chmod can succeed and still drop setgid when a caller without privileges is not in the file's
  // group. Without this check, the later test for 0640 could pass with nothing having been
  // removed.
  ASSERT_EQ(02640u, info.st_mode & 07777u) << "the setgid bit did not stick";
  run_result result = run({"dict.qdx"});
  EXPECT_EQ(0, result.exit_status) << result.out;
  EXPECT_EQ(default_header() + one_term_block(), read_file(path("dict.gls")));
  ASSERT_EQ(0, stat(path("dict.gls").c_str(), &info));
  EXPECT_EQ(group, info.st_gid);
  // 02640 less the setgid bit 02000 is 0640: the ordinary rights survive and the special bit does
  // not.
  EXPECT_EQ(0640u, info.st_mode & 07777u);
  expect_only({"dict.gls", "dict.qdx"});
}

// Runs the Windows helper program (tests/windows_helper.cc) with `args`
// in the test's folder and returns what it printed.
run_result run_helper(const std::string& dir, const strings& args) {
  running_program helper = start_program(DAREVE_HELPER, dir, args, "");
  return finish(helper);
}

TEST_F(SafetyTest, SourceHeldOpenByAnotherProgramFailsBeforeWriting) {
  if (!testing_windows_program())
    GTEST_SKIP() << "sharing modes are a Windows matter";
  write_file(path("dict.qdx"), one_term_glossary());
  write_file(path("dict.gls"), earlier_source);
  run_options holding;
  holding.hold_stdin_open = true;  // the helper holds the file until its input ends
  running_program holder = start_program(DAREVE_HELPER, dir(), {"hold", "dict.gls"}, "", holding);
  // The conversion must not start before the file is really held. The outcome is only stored here
  // and asserted after the helper has finished, so a failed wait does not leave the helper
  // running.
  bool held = wait_for_output(holder, "held");
  run_result result = run({"dict.qdx"});
  end_input(holder);
  run_result helper = finish(holder);
  ASSERT_TRUE(held) << helper.out;
  // Here the file name is announced before the error, so the failure comes at the glossary source
  // and not during uncompressing.
  EXPECT_EQ(std::string(prompts) + "zlib header@0x40\ngls filename:dict.gls\nerror writing GLS.\n",
            result.out);
  EXPECT_EQ(1, result.exit_status);
  EXPECT_EQ(earlier_source, read_file(path("dict.gls")));
  EXPECT_EQ(strings{}, temporary_payload_files());
}

TEST_F(SafetyTest, ReplacementKeepsTheHiddenAttribute) {
  if (!testing_windows_program())
    GTEST_SKIP() << "file attributes are a Windows matter";
  constexpr unsigned long hidden = 0x2;  // FILE_ATTRIBUTE_HIDDEN
  write_file(path("dict.qdx"), one_term_glossary());
  write_file(path("dict.gls"), earlier_source);
  ASSERT_EQ(0, run_helper(dir(), {"hide", "dict.gls"}).exit_status);
  // The helper prints the attributes in hexadecimal. Reading them back before the conversion
  // separates a file system that cannot store the bit from a program that loses it.
  if ((std::stoul(run_helper(dir(), {"attributes", "dict.gls"}).out, nullptr, 16) & hidden) == 0)
    GTEST_SKIP() << "wine keeps no attributes on this file system";
  run_result result = run({"dict.qdx"});
  EXPECT_EQ(0, result.exit_status) << result.out;
  EXPECT_EQ(default_header() + term_block("cat", "a small feline"), read_file(path("dict.gls")));
  run_result attributes = run_helper(dir(), {"attributes", "dict.gls"});
  ASSERT_EQ(0, attributes.exit_status);
  // Only the hidden bit is compared, so other attributes may change without failing the test.
  EXPECT_NE(0u, std::stoul(attributes.out, nullptr, 16) & hidden) << attributes.out;
}

TEST_F(SafetyTest, ConsoleReaderThatGoesAwayDoesNotStopTheConversion) {
  std::string records;
  std::string blocks;
  // Each term carries its own number, so a lost, repeated or misplaced one changes the expected
  // text.
  for (int i = 0; i < 5000; ++i) {
    records += term("term" + std::to_string(i), "meaning " + std::to_string(i));
    blocks += term_block("term" + std::to_string(i), "meaning " + std::to_string(i));
  }
  write_file(path("dict.qdx"), container(gzip(records)));
  run_options options;
  options.reader_leaves_early = true;
  run_result result = run({"dict.qdx"}, default_answers, options);
  EXPECT_EQ(std::string(prompts) + "zlib header@0x40\n", result.out);
  EXPECT_EQ(0, result.exit_status);
  // Writing to a pipe without a reader raises SIGPIPE, which ends a process by default; a signal
  // of 0 shows that the run was not ended that way.
  EXPECT_EQ(0, result.signal);
  // The captured console text stops early, but the file must still hold all 5000 blocks.
  EXPECT_EQ(default_header() + blocks, read_file(path("dict.gls")));
  expect_only({"dict.gls", "dict.qdx"});
}

}  // namespace
