#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/file_io.h"
#include "test_support.h"

namespace fnw {
namespace {

const std::vector<uint8_t> kBytes = {1, 2, 3, 0xFF, 0xD9};

TEST(FileIo, ReadAppendsZerosAndFailsOnFolders) {
  std::string dir = test::tempDir();
  test::writeFile(dir + "/a", kBytes);
  std::vector<uint8_t> out;
  ASSERT_EQ(platform::readWholeFile(dir + "/a", out, 2), platform::ReadStatus::Ok);
  EXPECT_EQ(out, (std::vector<uint8_t>{1, 2, 3, 0xFF, 0xD9, 0, 0}));
  EXPECT_EQ(platform::readWholeFile(dir, out, 2), platform::ReadStatus::CannotRead);
  EXPECT_EQ(platform::readWholeFile(dir + "/missing", out, 2), platform::ReadStatus::CannotRead);
}

TEST(FileIo, ReplacingKeepsPermissionsAndLeavesNoTemporaryFile) {
  std::string dir = test::tempDir();
  std::string path = dir + "/out.jpg";
  test::writeFile(path, {9});
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  ASSERT_TRUE(platform::writeFileAtomically(path, kBytes.data(), kBytes.size()));
  EXPECT_EQ(test::readFile(path), kBytes);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  std::string listing;
  test::run("ls -A '" + dir + "'", &listing);
  EXPECT_EQ(listing, "out.jpg\n");
}

TEST(FileIo, WritesThroughALinkAndIntoSpecialFiles) {
  std::string dir = test::tempDir();
  test::writeFile(dir + "/real.jpg", {9});
  ASSERT_EQ(::symlink((dir + "/real.jpg").c_str(), (dir + "/link.jpg").c_str()), 0);
  ASSERT_TRUE(platform::writeFileAtomically(dir + "/link.jpg", kBytes.data(), kBytes.size()));
  struct stat st {};
  ASSERT_EQ(::lstat((dir + "/link.jpg").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(test::readFile(dir + "/real.jpg"), kBytes);

  // A device must stay a device.
  ASSERT_TRUE(platform::writeFileAtomically("/dev/null", kBytes.data(), kBytes.size()));
  ASSERT_EQ(::stat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

TEST(FileIo, FailedWritesSayWhyAndLeaveNothing) {
  std::string dir = test::tempDir();
  std::string error;
  EXPECT_FALSE(platform::writeFileAtomically(dir + "/no/such/folder/x.jpg", kBytes.data(), kBytes.size(), &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(platform::writeFileAtomically(dir, kBytes.data(), kBytes.size(), &error));
}

TEST(FileIo, SameFileSeesThroughSpellings) {
  std::string dir = test::tempDir();
  test::writeFile(dir + "/a.jpg", kBytes);
  EXPECT_TRUE(platform::sameFile(dir + "/a.jpg", dir + "/./a.jpg"));
  EXPECT_TRUE(platform::sameFile(dir + "/a.jpg", dir + "/../" + dir.substr(dir.rfind('/') + 1) + "/a.jpg"));
  EXPECT_FALSE(platform::sameFile(dir + "/a.jpg", dir + "/b.jpg"));
}

}  // namespace
}  // namespace fnw
