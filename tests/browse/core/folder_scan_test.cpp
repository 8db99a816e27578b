// The thumbnail list's folder scan: which entries are JPEG files, their
// order, and the folders that cannot be read or whose scan is stopped.
#include "browse/core/folder_scan.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "shell/core/file_name.h"
#include "test_support.h"

namespace fnw::browse {
namespace {

namespace fs = std::filesystem;

void touch(const std::string& path) { std::ofstream(path, std::ios::binary) << "x"; }

ScanResult scan(const std::string& folder, bool sorting) {
  std::atomic<bool> stop{false};
  return scanFolder(folder, sorting, stop);
}

TEST(ScanFolder, ListsFilesWithJpegExtensionsOnly) {
  const std::string dir = test::tempDir();
  const std::string invalidUtf8 = "\xff\xfe\x80.jpg";
  for (const char* name : {"A.JPG", "b.jpeg", "c.Jpe", "d.jpg.txt", "e", "f.jpg.", "g.jpeg2", "jpg"})
    touch(dir + "/" + name);
  touch(dir + "/" + invalidUtf8);
  fs::create_directory(dir + "/x.jpg");
  fs::create_directory(dir + "/sub");
  fs::create_directory_symlink(dir + "/sub", dir + "/y.jpg");
  fs::create_symlink(dir + "/A.JPG", dir + "/z.jpg");

  const ScanResult result = scan(dir, true);
  EXPECT_FALSE(result.stopped);
  const std::vector<std::string> expected = {"A.JPG", "b.jpeg", "c.Jpe", "z.jpg", invalidUtf8};
  EXPECT_EQ(result.names, expected);
}

TEST(ScanFolder, SortsWithoutRegardToCaseTiesByBytes) {
  const std::string dir = test::tempDir();
  // Folding to lower case puts '_' (0x5F) before the letters; folding to
  // upper case would put it after them.
  for (const char* name : {"b.jpg", "Z.jpg", "a.jpg", "B.jpg", "_x.jpg", "a.JPG", "a9.jpg", "a10.jpg"})
    touch(dir + "/" + name);
  const std::vector<std::string> expected = {"_x.jpg", "a.JPG",  "a.jpg", "a10.jpg",
                                             "a9.jpg", "B.jpg", "b.jpg", "Z.jpg"};
  EXPECT_EQ(scan(dir, true).names, expected);
}

TEST(ScanFolder, UnsortedKeepsTheFileSystemOrder) {
  const std::string dir = test::tempDir();
  for (int i = 0; i < 60; ++i) touch(dir + "/f" + std::to_string(i * 7919 % 61) + (i % 2 ? ".JPG" : ".jpg"));
  touch(dir + "/other.png");
  std::vector<std::string> iterated;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().native();
    if (shell::isJpegName(name)) iterated.push_back(name);
  }
  ASSERT_EQ(iterated.size(), 60u);
  EXPECT_EQ(scan(dir, false).names, iterated);
}

TEST(ScanFolder, FolderThatCannotBeReadGivesAnEmptyList) {
  EXPECT_TRUE(scan("/nonexistent-fennaway-folder", true).names.empty());
  EXPECT_TRUE(scan("", true).names.empty());

  // Permissions bind only an ordinary user: the scan runs as one, next to a
  // readable folder that shows the user can reach the place at all.
  const std::string dir = test::tempDir();
  fs::create_directory(dir + "/open");
  fs::create_directory(dir + "/closed");
  touch(dir + "/open/a.jpg");
  touch(dir + "/closed/a.jpg");
  test::handToOrdinaryUser(dir);
  ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
  ASSERT_EQ(chmod((dir + "/closed").c_str(), 0), 0);
  const int status = test::runAsOrdinaryUser([&] {
    const ScanResult open = scan(dir + "/open", true);
    const ScanResult closed = scan(dir + "/closed", true);
    return static_cast<int>(open.names.size()) * 10 + static_cast<int>(closed.names.size()) +
           (closed.stopped ? 100 : 0);
  });
  chmod((dir + "/closed").c_str(), 0755);
  EXPECT_EQ(status, 10);
}

TEST(ScanFolder, StopRequestLeavesTheListEmpty) {
  const std::string dir = test::tempDir();
  for (int i = 0; i < 20; ++i) touch(dir + "/" + std::to_string(i) + ".jpg");
  std::atomic<bool> stop{true};
  const ScanResult result = scanFolder(dir, true, stop);
  EXPECT_TRUE(result.stopped);
  EXPECT_TRUE(result.names.empty());
}

}  // namespace
}  // namespace fnw::browse
