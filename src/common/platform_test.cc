/*
 * Exercises the platform layer against the real file system: tests create files, check what comes
 * back and remove them again. Temporary files count against one limit for the whole run, so a test
 * that left one behind would make the limit test come up short. The Windows-only half adds name
 * conversion, link data built by hand, listing order, and the output stages run in sequence on one
 * long name.
 */
#include "common/platform.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>

#include "common/platform-win32-testing.h"
#else
#include <sys/stat.h>
#endif

#include "common/files.h"
#include "common/owned_file.h"
#include "common/new_file.h"
#include "output/output_files.h"
#include "output/output_set.h"

namespace {

TEST(Platform, TemporaryFileIsNewUniqueAndInTheTemporaryDirectory) {
  char dir[path_capacity];
  ASSERT_TRUE(temp_directory(dir, sizeof dir));
  std::size_t dir_length = std::strlen(dir);
  // Must hold before the next line, where an empty text would make dir_length - 1 wrap round.
  ASSERT_GT(dir_length, 0u);
  EXPECT_NE(nullptr, std::strchr(path_separators, dir[dir_length - 1])) << dir;

  char first[path_capacity], second[path_capacity];
  owned_file a(create_temp_file("qdx", ".tmp", first, sizeof first));
  owned_file b(create_temp_file("qdx", ".tmp", second, sizeof second));
  ASSERT_TRUE(a && b);
  EXPECT_STRNE(first, second);
  EXPECT_EQ(0, std::strncmp(first, dir, dir_length)) << first;
  // The prefix starts exactly at dir_length because the directory already ends in its separator.
  EXPECT_EQ(0, std::strncmp(first + dir_length, "qdx", 3)) << first;
#ifndef _WIN32
  // It holds a copy of the user's glossary: readable by its owner only.
  struct stat info;
  ASSERT_EQ(0, stat(first, &info));
  // The mask drops the file-type bits that st_mode also carries, leaving the permissions alone to
  // compare.
  EXPECT_EQ(0600u, info.st_mode & 0777u);
#endif
  EXPECT_TRUE(close_file(a));
  EXPECT_TRUE(close_file(b));
  EXPECT_TRUE(remove_file(first));
  EXPECT_TRUE(remove_file(second));
  // The name is gone by now, and a removal that removes nothing has to report failure.
  EXPECT_FALSE(remove_file(first));
}

TEST(Platform, TheRunHoldsAtMostItsShareOfNewFiles) {
  // Each file made is one the interrupt would remove: the table has room
  // for max_files_made, and a removal gives its room back.
  char names[max_files_made + 1][path_capacity];
  for (std::size_t i = 0; i < max_files_made; ++i) {
    // The stream lasts for one pass only while the file stays on disk, so the limit reached below
    // is on files not yet removed, not on open streams.
    owned_file file(create_temp_file("qdx", ".tmp", names[i], sizeof names[i]));
    ASSERT_TRUE(file) << i;
  }
  EXPECT_EQ(nullptr, create_temp_file("qdx", ".tmp", names[max_files_made], path_capacity));
  EXPECT_TRUE(remove_file(names[0]));
  // Goes into names[0] again, whose old name is already removed, so the last loop still finds a
  // live file behind each of its names.
  owned_file again(create_temp_file("qdx", ".tmp", names[0], sizeof names[0]));
  EXPECT_TRUE(again);
  again.reset();
  for (std::size_t i = 0; i < max_files_made; ++i)
    EXPECT_TRUE(remove_file(names[i])) << i;
}

TEST(Platform, AFailedStreamCallIsToldByItsOwnCause) {
  // What an earlier failure left, as a batch's earlier glossary may.
  errno = ENOSPC;
#ifdef _WIN32
  _doserrno = 112;  // ERROR_DISK_FULL
#endif
  owned_file file(std::tmpfile());
  ASSERT_TRUE(file);
  // The largest 64-bit value cannot stand as a signed file offset, so the seek fails with an
  // invalid argument, not with the disk-full cause planted above.
  EXPECT_FALSE(seek_file(file.get(), UINT64_MAX));
  char cause[512], invalid[512];
  describe_system_error(last_io_error(), cause, sizeof cause);
#ifdef _WIN32
  // On Windows an errno value is passed negated; elsewhere it is passed as it is.
  describe_system_error(-EINVAL, invalid, sizeof invalid);
#else
  describe_system_error(EINVAL, invalid, sizeof invalid);
#endif
  // Compares the wording, so a leftover disk-full cause would show up as a different text.
  EXPECT_STREQ(invalid, cause);
}

TEST(Platform, TemporaryFileFailsWhenTheNameCannotFit) {
  char name[8];
  // "qdx" and ".tmp" take 7 bytes and the terminator the 8th, which leaves no room for the
  // directory.
  EXPECT_EQ(nullptr, create_temp_file("qdx", ".tmp", name, sizeof name));
}

TEST(Platform, NewFileNeverReplacesAnExistingOne) {
  char name[path_capacity];
  owned_file temp(create_temp_file("qdx", ".tmp", name, sizeof name));
  ASSERT_TRUE(temp);
  ASSERT_EQ(1, std::fputs("kept", temp.get()) >= 0);
  // Closing writes out the buffered text, which the later read by name depends on.
  ASSERT_TRUE(close_file(temp));

  bool name_taken = false;
  EXPECT_EQ(nullptr, create_new_file(name, file_access::usual, &name_taken));
  EXPECT_TRUE(name_taken);
  owned_file check(std::fopen(name, "rb"));
  char text[8] = {};
  ASSERT_TRUE(check);
  // Asks for 8 bytes and gets 4; the zeros already in the buffer terminate the text for the
  // comparison below.
  EXPECT_EQ(4u, std::fread(text, 1, sizeof text, check.get()));
  EXPECT_STREQ("kept", text);
  check.reset();

  std::string fresh = std::string(name) + ".new";
  // name_taken is still true from the refused call, so this also checks that a success clears it.
  owned_file created(create_new_file(fresh.c_str(), file_access::usual, &name_taken));
  EXPECT_TRUE(created);
  EXPECT_FALSE(name_taken);
  EXPECT_TRUE(close_file(created));

  // The directory part does not exist, so creation fails for a reason other than a taken name, and
  // the flag must tell the two apart.
  std::string missing_dir = std::string(name) + ".none/x";
  EXPECT_EQ(nullptr, create_new_file(missing_dir.c_str(), file_access::usual, &name_taken));
  EXPECT_FALSE(name_taken);

  EXPECT_TRUE(same_file(name, name));
  EXPECT_FALSE(same_file(name, fresh.c_str()));
  EXPECT_FALSE(same_file(name, missing_dir.c_str()));
  EXPECT_TRUE(remove_file(fresh.c_str()));
  EXPECT_TRUE(remove_file(name));
}

}  // namespace

namespace {

#ifdef _WIN32
TEST(Platform, WideNamesBecomeUtf8AndInvalidOnesAreRefused) {
  char out[64];
  // Two Cyrillic letters of two bytes each and four ASCII characters make 8 bytes, 9 with the
  // terminator.
  ASSERT_TRUE(utf8_from_wide(L"\u0413\u043B.qdx", out, sizeof out));
  EXPECT_STREQ("\xD0\x93\xD0\xBB.qdx", out);
  ASSERT_TRUE(utf8_from_wide(L"\U0001F600.qdx", out, sizeof out));  // a surrogate pair
  EXPECT_STREQ("\xF0\x9F\x98\x80.qdx", out);
  // A high surrogate must be followed by a low one; here a full stop follows. The next array
  // starts with a low one that has nothing before it.
  const wchar_t lone_high[] = {L'a', 0xD800, L'.', L'q', 0};
  const wchar_t lone_low[] = {0xDC00, L'.', L'q', 0};
  EXPECT_FALSE(utf8_from_wide(lone_high, out, sizeof out));
  EXPECT_FALSE(utf8_from_wide(lone_low, out, sizeof out));
  EXPECT_FALSE(utf8_from_wide(L"\u0413\u043B.qdx", out, 4));  // does not fit
}

// The reparse data of a symbolic link with the substitute name
// `substitute` and the print name `print`, and `flags`, tagged `tag`.
std::string reparse_data(const std::wstring& substitute, const std::wstring& print,
                         unsigned long flags, unsigned long tag = 0xA000000Cu) {
  // Low byte first: 0x1234 gives the bytes 34 12. le32 puts its low half first in the same way, so
  // the tag 0xA000000C becomes 0C 00 00 A0.
  auto le16 = [](std::size_t value) {
    return std::string{static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
  };
  auto le32 = [&le16](unsigned long value) { return le16(value & 0xFFFF) + le16(value >> 16); };
  // Windows wide characters are two bytes each, hence the doubled sizes here and in the length
  // fields.
  auto bytes = [](const std::wstring& text) {
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
  };
  std::string names = bytes(substitute) + bytes(print);
  // The stated length leaves out the first 8 bytes (tag, length, reserved) and counts 12 for the
  // four name fields and the flags, then the names. The print name's offset equals the
  // substitute's length because it follows directly.
  return le32(tag) + le16(12 + names.size()) + le16(0) + le16(0) + le16(substitute.size() * 2) +
         le16(substitute.size() * 2) + le16(print.size() * 2) + le32(flags) + names;
}

TEST(Platform, SymbolicLinkDestinations) {
  struct {
    std::string data;
    const char* destination;  // nullptr: no link to follow
    bool relative;
  } cases[] = {
      {reparse_data(L"\\??\\C:\\data\\real.gls", L"C:\\data\\real.gls", 0), "C:\\data\\real.gls", false},
      {reparse_data(L"real\\target.gls", L"real\\target.gls", 1), "real\\target.gls", 1},
      {reparse_data(L"\\??\\C:\\x.gls", L"", 0), "\\\\?\\C:\\x.gls", 0},
      {reparse_data(L"\\??\\C:\\\u0414.gls", L"C:\\\u0414.gls", 0), "C:\\\xD0\x94.gls", 0},
      // A junction, and data cut short.
      {reparse_data(L"\\??\\C:\\d", L"C:\\d", 0, 0xA0000003u), nullptr, 0},
      {reparse_data(L"\\??\\C:\\x.gls", L"C:\\x.gls", 0).substr(0, 30), nullptr, 0},
  };
  for (const auto& c : cases) {
    char out[path_capacity];
    // Starts as the opposite of the expected answer, so the check passes only if the call really
    // sets it.
    bool relative = !c.relative;
    const bool found =
        symlink_destination(c.data.data(), c.data.size(), out, sizeof out, &relative);
    if (c.destination == nullptr) {
      EXPECT_FALSE(found);
      continue;
    }
    ASSERT_TRUE(found) << c.destination;
    EXPECT_STREQ(c.destination, out);
    EXPECT_EQ(c.relative, relative) << c.destination;
  }
}

TEST(Platform, NamesAreSortedAsAShellListsThem) {
  // Upper case decides: '[' and '_' come after the letters, and letter
  // case counts for nothing.
  std::vector<std::string> names = {"_b.qdx", "b.qdx", "[c.qdx", "A.qdx", "\xC3\xA4.qdx",
                                     "Z.qdx", "a2.qdx"};
  // Compared in upper case, "a2" follows "A." because '2' is above '.', and '[' (0x5B) follows 'Z'
  // (0x5A). In lower case '[' and '_' would come before the letters.
  sort_names_as_listed(names);
  EXPECT_EQ(std::vector<std::string>({"A.qdx", "a2.qdx", "b.qdx", "Z.qdx", "[c.qdx", "_b.qdx",
                                      "\xC3\xA4.qdx"}),
            names);
}

TEST(Platform, FilesWithNonAsciiAndLongNamesOpenCreateAndGo) {
  char dir[path_capacity];
  ASSERT_TRUE(temp_directory(dir, sizeof dir));
  std::string folder = std::string(dir) + "\xD0\x9F" + std::string(200, 'd');
  std::string name = folder + "\\" + std::string(100, 'n') + "\xE7\x94\xA8.gls";
  // Holds whatever the temporary directory is: the folder adds 202 bytes and the file name 108,
  // well past the classic 260-character path limit.
  ASSERT_GT(name.size(), 300u);
  std::wstring wide_folder(folder.size(), L'\0');
  // The length -1 makes the call convert and count the terminator too. The buffer has room for it
  // because the two-byte letter becomes a single wide character.
  wide_folder.resize(static_cast<std::size_t>(MultiByteToWideChar(
      CP_UTF8, 0, folder.c_str(), -1, &wide_folder[0], static_cast<int>(wide_folder.size()))));
  // This prefix lifts the usual path length limit for the direct Windows calls here; the functions
  // under test get the plain name.
  wide_folder.insert(0, L"\\\\?\\");
  ASSERT_TRUE(CreateDirectoryW(wide_folder.c_str(), nullptr));
  std::vector<output_file> outputs;
  add_output_file(outputs, name, false);
  failure_note failure;
  // The stages run in the order they depend on: resolve, check, open, write, close, then commit,
  // after which the content is read back under the final name.
  ASSERT_TRUE(resolve_output_targets(outputs, failure));
  ASSERT_TRUE(check_output_files(outputs, failure));
  ASSERT_TRUE(open_output_files(outputs, failure));
  ASSERT_EQ(1, std::fputs("new", outputs[0].file.get()) >= 0);
  ASSERT_TRUE(close_output_files(outputs, failure));
  EXPECT_TRUE(commit_output_files(outputs, failure));
  owned_file in(open_for_reading(name.c_str()));
  ASSERT_TRUE(in);
  char text[8] = {};
  EXPECT_EQ(3u, std::fread(text, 1, sizeof text, in.get()));
  EXPECT_STREQ("new", text);
  in.reset();
  EXPECT_TRUE(same_file(name.c_str(), name.c_str()));
  EXPECT_TRUE(remove_file(name.c_str()));
  // Windows removes only an empty folder, so success also shows that no temporary file stayed
  // beside the output.
  EXPECT_TRUE(RemoveDirectoryW(wide_folder.c_str()));
}
#endif

}  // namespace
