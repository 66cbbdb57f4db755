#include "common/platform.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "common/file_handle.h"

namespace {

TEST(Platform, TemporaryFileIsNewUniqueAndInTheTemporaryDirectory) {
  char dir[path_capacity];
  ASSERT_EQ(1, temp_directory(dir, sizeof dir));
  std::size_t dir_length = std::strlen(dir);
  ASSERT_GT(dir_length, 0u);
  EXPECT_NE(nullptr, std::strchr(path_separators, dir[dir_length - 1])) << dir;

  char first[path_capacity], second[path_capacity];
  file_handle a(create_temp_file("qdx", first, sizeof first));
  file_handle b(create_temp_file("qdx", second, sizeof second));
  ASSERT_TRUE(a && b);
  EXPECT_STRNE(first, second);
  EXPECT_EQ(0, std::strncmp(first, dir, dir_length)) << first;
  EXPECT_EQ(0, std::strncmp(first + dir_length, "qdx", 3)) << first;
#ifndef _WIN32
  // It holds a copy of the user's glossary: readable by its owner only.
  struct stat info;
  ASSERT_EQ(0, stat(first, &info));
  EXPECT_EQ(0600u, info.st_mode & 0777u);
#endif
  EXPECT_EQ(1, close_file(a));
  EXPECT_EQ(1, close_file(b));
  EXPECT_EQ(1, remove_file(first));
  EXPECT_EQ(1, remove_file(second));
  EXPECT_EQ(0, remove_file(first));
}

TEST(Platform, TemporaryFileFailsWhenTheNameCannotFit) {
  char name[8];
  EXPECT_EQ(nullptr, create_temp_file("qdx", name, sizeof name));
}

TEST(Platform, NewFileNeverReplacesAnExistingOne) {
  char name[path_capacity];
  file_handle temp(create_temp_file("qdx", name, sizeof name));
  ASSERT_TRUE(temp);
  ASSERT_EQ(1, std::fputs("kept", temp.get()) >= 0);
  ASSERT_EQ(1, close_file(temp));

  int name_taken = 0;
  EXPECT_EQ(nullptr, create_new_file(name, &name_taken));
  EXPECT_EQ(1, name_taken);
  file_handle check(std::fopen(name, "rb"));
  char text[8] = {};
  ASSERT_TRUE(check);
  EXPECT_EQ(4u, std::fread(text, 1, sizeof text, check.get()));
  EXPECT_STREQ("kept", text);
  check.reset();

  std::string fresh = std::string(name) + ".new";
  file_handle created(create_new_file(fresh.c_str(), &name_taken));
  EXPECT_TRUE(created);
  EXPECT_EQ(0, name_taken);
  EXPECT_EQ(1, close_file(created));

  std::string missing_dir = std::string(name) + ".none/x";
  EXPECT_EQ(nullptr, create_new_file(missing_dir.c_str(), &name_taken));
  EXPECT_EQ(0, name_taken);

  EXPECT_EQ(1, same_file(name, name));
  EXPECT_EQ(0, same_file(name, fresh.c_str()));
  EXPECT_EQ(0, same_file(name, missing_dir.c_str()));
  EXPECT_EQ(1, remove_file(fresh.c_str()));
  EXPECT_EQ(1, remove_file(name));
}

}  // namespace
