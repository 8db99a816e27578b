#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_io.h"
#include "platform/memory.h"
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

// A file larger than the memory there is is refused before it is read. The
// file is sparse and the memory figure stood in for, so this costs nothing.
TEST(FileIo, FileLargerThanTheMemoryIsTooLarge) {
  const std::string path = test::tempDir() + "/large";
  test::writeFile(path, kBytes);
  ASSERT_EQ(::truncate(path.c_str(), 100 << 20), 0);
  std::vector<uint8_t> out;
  platform::setAvailableMemoryForTesting(uint64_t{80} << 20);
  EXPECT_EQ(platform::readWholeFile(path, out, 2), platform::ReadStatus::TooLarge);
  EXPECT_TRUE(out.empty());
  platform::setAvailableMemoryForTesting(uint64_t{200} << 20);
  EXPECT_EQ(platform::readWholeFile(path, out, 2), platform::ReadStatus::Ok);
  EXPECT_EQ(out.size(), (std::size_t{100} << 20) + 2);
  platform::setAvailableMemoryForTesting(std::nullopt);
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

// ---------------------------------------------------------------------------
// Writing in pieces.

// Names in `dir`, hidden ones included (the temporary files are hidden).
std::string listing(const std::string& dir) {
  std::string out;
  test::run("ls -A '" + dir + "'", &out);
  return out;
}

mode_t modeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The file appears only on commit, holding the pieces in order; a new file
// gets the ordinary permissions, a replaced one keeps its own.
TEST(AtomicFileWriter, PiecesMakeTheWholeFileOnlyOnCommit) {
  std::vector<uint8_t> whole(70000);
  for (std::size_t i = 0; i < whole.size(); ++i) whole[i] = static_cast<uint8_t>(i * 7 + i / 251);
  const std::size_t cuts[] = {0, 1, 1, 4096, 4097, 65536, whole.size()};  // an empty piece too
  for (bool existing : {false, true}) {
    SCOPED_TRACE(existing ? "replacing" : "new");
    const std::vector<uint8_t> before = existing ? std::vector<uint8_t>{9, 9} : std::vector<uint8_t>{};
    const std::string dir = test::tempDir();
    const std::string path = dir + "/out.jpg";
    if (existing) {
      test::writeFile(path, before);
      ASSERT_EQ(::chmod(path.c_str(), 0604), 0);
    }
    platform::AtomicFileWriter file;
    std::string error;
    ASSERT_TRUE(file.open(path, &error)) << error;
    for (std::size_t i = 1; i < std::size(cuts); ++i) {
      ASSERT_TRUE(file.write(whole.data() + cuts[i - 1], cuts[i] - cuts[i - 1]));
      EXPECT_EQ(test::readFile(path), before);
    }
    ASSERT_TRUE(file.commit(&error)) << error;
    EXPECT_TRUE(file.error().empty());
    EXPECT_EQ(test::readFile(path), whole);
    EXPECT_EQ(listing(dir), "out.jpg\n");
    mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(modeOf(path), existing ? 0604u : (0666u & ~mask));
  }
}

// A writer given up, by abort() or by going out of scope, leaves no
// temporary file and the target as it was (or absent).
TEST(AtomicFileWriter, AbandonedWriterLeavesNothing) {
  const std::vector<uint8_t> old = {1, 2, 3};
  for (bool existing : {false, true}) {
    for (bool explicitAbort : {false, true}) {
      SCOPED_TRACE(std::string(existing ? "replacing, " : "new, ") +
                   (explicitAbort ? "abort" : "destructor"));
      const std::string dir = test::tempDir();
      const std::string path = dir + "/out.jpg";
      if (existing) test::writeFile(path, old);
      {
        platform::AtomicFileWriter file;
        ASSERT_TRUE(file.open(path));
        ASSERT_TRUE(file.write(kBytes.data(), kBytes.size()));
        EXPECT_NE(listing(dir).find(".fnw-"), std::string::npos);  // the temporary exists
        if (explicitAbort) {
          file.abort();
          file.abort();  // twice is harmless
          EXPECT_FALSE(file.commit());
        }
      }
      EXPECT_EQ(listing(dir), existing ? "out.jpg\n" : "");
      if (existing) {
        EXPECT_EQ(test::readFile(path), old);
      }
    }
  }
}

// Every failure says why, leaves no temporary file, and leaves an existing
// target alone: a missing folder, a folder as the target, a full device
// (written in place), and a rename that cannot happen.
TEST(AtomicFileWriter, FailuresSayWhyAndLeaveNoTrace) {
  const std::string dir = test::tempDir();
  std::string error;
  {
    platform::AtomicFileWriter file;
    EXPECT_FALSE(file.open(dir + "/missing/out.jpg", &error));
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
    EXPECT_FALSE(file.write(kBytes.data(), kBytes.size()));
    EXPECT_FALSE(file.commit(&error));
    EXPECT_FALSE(error.empty());
  }
  {
    platform::AtomicFileWriter file;
    EXPECT_FALSE(file.open(dir, &error));
    EXPECT_NE(error.find("Is a directory"), std::string::npos) << error;
  }
  {
    // A full disk: the write fails, later writes do nothing, and commit
    // reports the first reason.
    platform::AtomicFileWriter file;
    ASSERT_TRUE(file.open("/dev/full", &error)) << error;
    EXPECT_FALSE(file.write(kBytes.data(), kBytes.size()));
    EXPECT_NE(file.error().find("No space left on device"), std::string::npos) << file.error();
    EXPECT_FALSE(file.write(kBytes.data(), kBytes.size()));
    error.clear();
    EXPECT_FALSE(file.commit(&error));
    EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
  }
  error.clear();
  EXPECT_FALSE(platform::writeFileAtomically("/dev/full", kBytes.data(), kBytes.size(), &error));
  EXPECT_NE(error.find("/dev/full"), std::string::npos) << error;
  {
    // The target turns into a non-empty folder while the file is written:
    // the rename fails and the folder stays as it is.
    const std::string path = dir + "/out.jpg";
    platform::AtomicFileWriter file;
    ASSERT_TRUE(file.open(path));
    ASSERT_TRUE(file.write(kBytes.data(), kBytes.size()));
    std::filesystem::create_directory(path);
    test::writeFile(path + "/inside", {7});
    EXPECT_FALSE(file.commit(&error));
    EXPECT_EQ(error.rfind("cannot replace", 0), 0u) << error;
    EXPECT_EQ(listing(dir), "out.jpg\n");
    EXPECT_EQ(test::readFile(path + "/inside"), std::vector<uint8_t>{7});
  }
}

// ---------------------------------------------------------------------------
// What may be read and what may be replaced.

// Only a regular file is read. A pipe without a writer used to hold the
// reader for ever; each case runs in a child with an alarm, so a hang fails
// the test instead of stalling it. Run as an ordinary user, like every
// program run.
TEST(FileIo, OnlyRegularFilesAreReadAndNothingWaits) {
  const std::string dir = test::tempDir();
  test::handToOrdinaryUser(dir);
  const std::string fifo = dir + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
  test::handToOrdinaryUser(fifo);
  struct Case {
    const char* what;
    std::string path;
  } cases[] = {{"a pipe", fifo}, {"a device", "/dev/zero"}, {"a folder", dir}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int status = test::runAsOrdinaryUser(
        [&] {
          std::vector<uint8_t> out{1};
          const auto read = platform::readWholeFile(c.path, out, 2);
          return read == platform::ReadStatus::CannotRead && out.empty() ? 0 : 1;
        },
        10);
    EXPECT_EQ(status, 0);
  }
}

// A size limit refuses a larger file unread; one at the limit is read.
TEST(FileIo, SizeLimitRefusesALargerFileUnread) {
  const std::string path = test::tempDir() + "/f";
  test::writeFile(path, kBytes);
  std::vector<uint8_t> out;
  EXPECT_EQ(platform::readWholeFile(path, out, 0, kBytes.size()), platform::ReadStatus::Ok);
  EXPECT_EQ(out, kBytes);
  EXPECT_EQ(platform::readWholeFile(path, out, 0, kBytes.size() - 1), platform::ReadStatus::TooLarge);
  EXPECT_TRUE(out.empty());
}

// A file its user may not write is not replaced, though the folder would let
// the rename do it: refused when the writer opens, or, when the permission
// goes while the contents are written, when it commits. Nothing is left
// behind either way. A file the user may write is replaced as before.
TEST(AtomicFileWriter, ReadOnlyTargetIsLeftAlone) {
  const std::vector<uint8_t> old = {7, 7, 7};
  struct Case {
    const char* what;
    mode_t before;      // mode when the writer opens
    mode_t atCommit;    // mode when it commits
    bool replaced;
  } cases[] = {
      {"read-only from the start", 0444, 0444, false},
      {"made read-only while writing", 0644, 0444, false},
      {"writable", 0644, 0644, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string dir = test::tempDir();
    const std::string path = dir + "/Fennaway.ini";
    test::writeFile(path, old);
    ASSERT_EQ(::chmod(path.c_str(), c.before), 0);
    test::handToOrdinaryUser(dir);
    test::handToOrdinaryUser(path);
    const int status = test::runAsOrdinaryUser([&] {
      platform::AtomicFileWriter file;
      std::string error;
      if (!file.open(path, &error)) return error.find("Permission denied") != std::string::npos ? 10 : 1;
      if (!file.write(kBytes.data(), kBytes.size())) return 2;
      if (::chmod(path.c_str(), c.atCommit) != 0) return 3;
      if (!file.commit(&error)) return error.find("Permission denied") != std::string::npos ? 11 : 4;
      return 0;
    });
    if (c.replaced) {
      EXPECT_EQ(status, 0);
    } else {
      EXPECT_EQ(status, c.before == 0444 ? 10 : 11);
    }
    EXPECT_EQ(test::readFile(path), c.replaced ? kBytes : old);
    EXPECT_EQ(listing(dir), "Fennaway.ini\n");
  }
}

}  // namespace
}  // namespace fnw
