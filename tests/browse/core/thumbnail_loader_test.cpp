// The thumbnail list's workers: every file of a folder reported once, stops
// and resumes that neither lose nor repeat a file, folder changes, and the
// real decoder. The suite name keeps these in the thread sanitizer's run.
#include "browse/core/thumbnail_loader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"

namespace fnw::browse {
namespace {

namespace fs = std::filesystem;

// Files named by their list position ("00042.jpg"), empty: the fake
// decoders below never read them.
std::string numberedFolder(int count) {
  const std::string dir = test::tempDir();
  char name[32];
  for (int i = 0; i < count; ++i) {
    std::snprintf(name, sizeof name, "/%05d.jpg", i);
    std::ofstream(dir + name);
  }
  return dir;
}

int indexOf(const std::string& path) { return std::stoi(path.substr(path.rfind('/') + 1, 5)); }

// A decoder that tells which file it was given: the picture width is the
// number in the file's name.
bool namedDecode(const std::string& path, const ThumbnailOptions&, ThumbnailInfo& info) {
  info.pictureWidth = static_cast<uint16_t>(indexOf(path));
  info.fileSize = 1;
  return info.bitmap.allocate(1, 1);
}

// Everything the callbacks saw, in arrival order.
class Recorder {
 public:
  struct Report {
    std::uint64_t generation;
    int index;
    ThumbnailInfo info;
  };

  ThumbnailLoader::Callbacks callbacks() {
    return {[this](std::uint64_t generation, std::vector<std::string> names) {
              std::lock_guard<std::mutex> lock(mutex_);
              listedGenerations.push_back(generation);
              listedNames = std::move(names);
              loadedBeforeListed += static_cast<int>(reports.size());
              changed_.notify_all();
            },
            [this](std::uint64_t generation, int index, ThumbnailInfo info) {
              std::lock_guard<std::mutex> lock(mutex_);
              reports.push_back({generation, index, std::move(info)});
              changed_.notify_all();
            }};
  }

  // Waits until `count` reports have arrived (a guard against a hang, not a
  // measure of speed).
  bool waitForReports(std::size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(60), [&] { return reports.size() >= count; });
  }

  std::size_t reportCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    return reports.size();
  }

  // How often each index of `generation` was reported.
  std::vector<int> countsOf(std::uint64_t generation, std::size_t fileCount) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<int> counts(fileCount, 0);
    for (const auto& r : reports)
      if (r.generation == generation) ++counts.at(static_cast<std::size_t>(r.index));
    return counts;
  }

  // Read after the loader is idle.
  std::vector<std::uint64_t> listedGenerations;
  std::vector<std::string> listedNames;
  int loadedBeforeListed = 0;
  std::vector<Report> reports;

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
};

// Waits until the loader has finished on its own (bounded, see above).
void waitIdle(const ThumbnailLoader& loader) {
  for (int i = 0; i < 60000 && loader.running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_FALSE(loader.running());
}

LoaderOptions withThreads(int threads) {
  LoaderOptions options;
  options.threads = threads;
  return options;
}

TEST(ThumbnailLoaderThreads, EveryFileReportedOnceWithItsIndex) {
  constexpr int kFiles = 300;
  const std::string dir = numberedFolder(kFiles);
  for (int threads : {1, 2, 5, 0}) {
    SCOPED_TRACE(threads);
    Recorder recorder;
    ThumbnailLoader* self = nullptr;
    std::atomic<int> badResumeIndex{0};
    ThumbnailLoader::Callbacks callbacks = recorder.callbacks();
    auto loaded = callbacks.loaded;
    // A callback may ask the loader about itself while it runs.
    callbacks.loaded = [&, loaded](std::uint64_t generation, int index, ThumbnailInfo info) {
      const int resume = self->resumeIndex();
      if (!self->running() || resume == index) ++badResumeIndex;
      loaded(generation, index, std::move(info));
    };
    ThumbnailLoader loader(callbacks, namedDecode);
    self = &loader;
    const std::uint64_t generation = loader.setFolder(dir, withThreads(threads));
    EXPECT_EQ(loader.generation(), generation);
    EXPECT_EQ(loader.folder(), dir);
    ASSERT_TRUE(recorder.waitForReports(kFiles));
    waitIdle(loader);

    EXPECT_EQ(recorder.listedGenerations, std::vector<std::uint64_t>{generation});
    EXPECT_EQ(recorder.loadedBeforeListed, 0);
    ASSERT_EQ(recorder.listedNames.size(), static_cast<std::size_t>(kFiles));
    EXPECT_EQ(recorder.countsOf(generation, kFiles), std::vector<int>(kFiles, 1));
    for (const auto& r : recorder.reports) {
      EXPECT_EQ(r.info.pictureWidth, indexOf(recorder.listedNames[static_cast<std::size_t>(r.index)]));
      EXPECT_EQ(r.info.pictureWidth, r.index);  // sorted list
    }
    if (threads == 1) {
      for (int i = 0; i < kFiles; ++i) EXPECT_EQ(recorder.reports[static_cast<std::size_t>(i)].index, i);
    }
    EXPECT_EQ(badResumeIndex.load(), 0);
    EXPECT_EQ(loader.resumeIndex(), -1);
    EXPECT_EQ(loader.decodesStarted(), kFiles);
    EXPECT_FALSE(loader.resume());
  }
}

// A file whose decode never ends by itself: it waits for the cancel flag, as
// a large photograph's decode stops at its next row.
struct StuckDecoder {
  std::atomic<int> stuckIndex;
  std::atomic<int> abandoned{0};

  bool operator()(const std::string& path, const ThumbnailOptions& options, ThumbnailInfo& info) {
    const int index = indexOf(path);
    if (index == stuckIndex && options.cancel != nullptr) {
      for (int i = 0; i < 60000 && !options.cancel->load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      if (options.cancel->load()) {
        ++abandoned;
        stuckIndex = -1;  // the next attempt goes through
        return false;
      }
    }
    return namedDecode(path, options, info);
  }
};

TEST(ThumbnailLoaderThreads, StopAbandonsTheDecodeInFlightAndResumeDecodesOnlyIt) {
  constexpr int kFiles = 40;
  const std::string dir = numberedFolder(kFiles);
  Recorder recorder;
  StuckDecoder stuck{3};
  ThumbnailLoader loader(recorder.callbacks(),
                         [&](const std::string& p, const ThumbnailOptions& o, ThumbnailInfo& i) { return stuck(p, o, i); });
  const std::uint64_t generation = loader.setFolder(dir, withThreads(2));
  // The other worker gets through everything else while file 3 hangs.
  ASSERT_TRUE(recorder.waitForReports(kFiles - 1));
  EXPECT_TRUE(loader.running());
  EXPECT_EQ(loader.resumeIndex(), 3);

  loader.stopLoading();
  EXPECT_FALSE(loader.running());
  EXPECT_EQ(stuck.abandoned.load(), 1);
  EXPECT_EQ(recorder.reportCount(), static_cast<std::size_t>(kFiles - 1));
  EXPECT_EQ(loader.resumeIndex(), 3);
  EXPECT_EQ(loader.decodesStarted(), kFiles);

  ASSERT_TRUE(loader.resume());
  ASSERT_TRUE(recorder.waitForReports(kFiles));
  waitIdle(loader);
  EXPECT_EQ(loader.decodesStarted(), kFiles + 1);  // file 3 again, nothing after it
  EXPECT_EQ(recorder.reports.back().index, 3);
  EXPECT_EQ(recorder.countsOf(generation, kFiles), std::vector<int>(kFiles, 1));
  EXPECT_EQ(loader.resumeIndex(), -1);
  EXPECT_FALSE(loader.resume());
}

// A slow decoder that looks at the cancel flag between small steps, as the
// codec looks at it between rows.
struct SteppedDecoder {
  std::atomic<int> abandoned{0};
  bool operator()(const std::string& path, const ThumbnailOptions& options, ThumbnailInfo& info) {
    for (int step = 0; step < 4; ++step) {
      if (options.cancel != nullptr && options.cancel->load()) {
        ++abandoned;
        return false;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    return namedDecode(path, options, info);
  }
};

TEST(ThumbnailLoaderThreads, StopResumeCyclesNeitherLoseNorRepeatFiles) {
  constexpr int kFiles = 120;
  const std::string dir = numberedFolder(kFiles);
  Recorder recorder;
  SteppedDecoder slow;
  ThumbnailLoader loader(recorder.callbacks(),
                         [&](const std::string& p, const ThumbnailOptions& o, ThumbnailInfo& i) { return slow(p, o, i); });
  const std::uint64_t generation = loader.setFolder(dir, withThreads(3));
  int stops = 0;
  for (std::size_t target = 5; target < kFiles; target += 9) {
    if (!recorder.waitForReports(target)) break;
    loader.stopLoading();
    ++stops;
    EXPECT_FALSE(loader.running());
    // Every file before the resume index has been reported, the one at it
    // has not.
    const int resume = loader.resumeIndex();
    const std::vector<int> counts = recorder.countsOf(generation, kFiles);
    if (resume >= 0) {
      EXPECT_EQ(counts[static_cast<std::size_t>(resume)], 0);
      for (int i = 0; i < resume; ++i) EXPECT_EQ(counts[static_cast<std::size_t>(i)], 1) << i;
      // Nothing arrives while stopped.
      const std::size_t before = recorder.reportCount();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      EXPECT_EQ(recorder.reportCount(), before);
      EXPECT_TRUE(loader.resume());
    }
  }
  ASSERT_TRUE(recorder.waitForReports(kFiles));
  waitIdle(loader);
  EXPECT_GE(stops, 10);
  EXPECT_EQ(recorder.countsOf(generation, kFiles), std::vector<int>(kFiles, 1));
  EXPECT_EQ(recorder.reports.size(), static_cast<std::size_t>(kFiles));
  // Only abandoned decodes are done twice.
  EXPECT_EQ(loader.decodesStarted(), kFiles + slow.abandoned.load());
}

TEST(ThumbnailLoaderThreads, NewFolderWhileLoadingEndsTheOldGeneration) {
  const std::string first = numberedFolder(200);
  const std::string second = numberedFolder(30);
  Recorder recorder;
  SteppedDecoder slow;
  ThumbnailLoader loader(recorder.callbacks(),
                         [&](const std::string& p, const ThumbnailOptions& o, ThumbnailInfo& i) { return slow(p, o, i); });
  const std::uint64_t old = loader.setFolder(first, withThreads(2));
  ASSERT_TRUE(recorder.waitForReports(3));
  const std::uint64_t current = loader.setFolder(second, withThreads(2));
  EXPECT_GT(current, old);
  EXPECT_EQ(loader.folder(), second);
  const std::size_t atSwitch = recorder.reportCount();
  const int abandonedAtSwitch = slow.abandoned.load();
  ASSERT_TRUE(recorder.waitForReports(atSwitch + 30));
  waitIdle(loader);

  EXPECT_EQ(recorder.listedGenerations, (std::vector<std::uint64_t>{old, current}));
  EXPECT_EQ(recorder.listedNames.size(), 30u);
  for (std::size_t i = 0; i < recorder.reports.size(); ++i)
    EXPECT_EQ(recorder.reports[i].generation, i < atSwitch ? old : current) << i;
  EXPECT_EQ(recorder.countsOf(current, 30), std::vector<int>(30, 1));
  // At most the two decodes in flight were abandoned, all of the old folder.
  EXPECT_LE(abandonedAtSwitch, 2);
  EXPECT_EQ(slow.abandoned.load(), abandonedAtSwitch);
  EXPECT_EQ(loader.decodesStarted(), 30);
}

TEST(ThumbnailLoaderThreads, FailedDecodesAreReportedWithoutBitmap) {
  constexpr int kFiles = 20;
  const std::string dir = numberedFolder(kFiles);
  Recorder recorder;
  // Odd files fail after reading their size and half a bitmap.
  ThumbnailLoader loader(recorder.callbacks(), [](const std::string& path, const ThumbnailOptions& o, ThumbnailInfo& info) {
    if (indexOf(path) % 2 == 0) return namedDecode(path, o, info);
    info.fileSize = 1234;
    info.bitmap.allocate(4, 4);
    return false;
  });
  const std::uint64_t generation = loader.setFolder(dir, withThreads(2));
  ASSERT_TRUE(recorder.waitForReports(kFiles));
  waitIdle(loader);
  EXPECT_EQ(recorder.countsOf(generation, kFiles), std::vector<int>(kFiles, 1));
  for (const auto& r : recorder.reports) {
    EXPECT_EQ(r.info.bitmap.empty(), r.index % 2 == 1) << r.index;
    EXPECT_EQ(r.info.fileSize, r.index % 2 == 1 ? 1234u : 1u);
  }
  EXPECT_EQ(loader.decodesStarted(), kFiles);
}

TEST(ThumbnailLoaderThreads, NoFolderAndEmptyFolder) {
  Recorder recorder;
  ThumbnailLoader loader(recorder.callbacks(), namedDecode);
  loader.setFolder("", LoaderOptions{});
  EXPECT_FALSE(loader.running());
  EXPECT_EQ(loader.resumeIndex(), -1);

  const std::uint64_t generation = loader.setFolder(test::tempDir(), LoaderOptions{});
  waitIdle(loader);
  EXPECT_EQ(recorder.listedGenerations, std::vector<std::uint64_t>{generation});
  EXPECT_TRUE(recorder.listedNames.empty());
  EXPECT_EQ(loader.resumeIndex(), -1);
  EXPECT_FALSE(loader.resume());
  EXPECT_EQ(loader.decodesStarted(), 0);
}

TEST(ThumbnailLoaderThreads, TenThousandFilesListedAndLoadedWithoutLoss) {
  constexpr int kFiles = 10000;
  const std::string dir = numberedFolder(kFiles);
  Recorder recorder;
  ThumbnailLoader loader(recorder.callbacks(), namedDecode);
  const std::uint64_t generation = loader.setFolder(dir, withThreads(0));
  ASSERT_TRUE(recorder.waitForReports(kFiles));
  waitIdle(loader);
  EXPECT_EQ(recorder.listedNames.size(), static_cast<std::size_t>(kFiles));
  EXPECT_EQ(recorder.countsOf(generation, kFiles), std::vector<int>(kFiles, 1));
  EXPECT_EQ(loader.decodesStarted(), kFiles);

  // A stop straight after the start usually lands in the scan of so many
  // names; wherever it lands, what is left must add up.
  for (int round = 0; round < 5; ++round) {
    Recorder again;
    ThumbnailLoader other(again.callbacks(), namedDecode);
    const std::uint64_t g = other.setFolder(dir, withThreads(2));
    other.stopLoading();
    EXPECT_FALSE(other.running());
    const std::size_t reported = again.reportCount();
    if (again.listedGenerations.empty()) {
      // Stopped in the scan: no list, nothing to resume.
      EXPECT_EQ(reported, 0u);
      EXPECT_EQ(other.resumeIndex(), -1);
      EXPECT_FALSE(other.resume());
      continue;
    }
    ASSERT_TRUE(other.resume() || other.resumeIndex() == -1);
    ASSERT_TRUE(again.waitForReports(kFiles));
    waitIdle(other);
    EXPECT_EQ(again.countsOf(g, kFiles), std::vector<int>(kFiles, 1));
  }
}

// The real decoder through the loader gives what openThumbnail gives, for
// files of every kind and for one that is no JPEG stream at all.
TEST(ThumbnailLoaderThreads, RealDecoderMatchesOpenThumbnail) {
  const std::string dir = test::tempDir();
  const std::vector<std::string> fixtures = {"a_s2x2_127x93.jpg", "b_s2x2_prog.jpg", "c_exif_o6_date.jpg",
                                             "d_large_rst_row.jpg", "e_grey_prog.jpg", "f_cmyk.jpg"};
  for (const auto& name : fixtures) fs::copy_file(test::fixture(name.substr(2)), dir + "/" + name);
  test::writeFile(dir + "/g_broken.jpg", {0xFF, 0xD8, 0xFF, 0xC0, 0x00});

  for (bool autoRotate : {true, false}) {
    SCOPED_TRACE(autoRotate);
    Recorder recorder;
    ThumbnailLoader loader(recorder.callbacks());
    LoaderOptions options;
    options.autoRotate = autoRotate;
    const std::uint64_t generation = loader.setFolder(dir, options);
    ASSERT_TRUE(recorder.waitForReports(fixtures.size() + 1));
    waitIdle(loader);
    EXPECT_EQ(recorder.countsOf(generation, fixtures.size() + 1), std::vector<int>(fixtures.size() + 1, 1));
    for (const auto& r : recorder.reports) {
      const std::string& name = recorder.listedNames.at(static_cast<std::size_t>(r.index));
      SCOPED_TRACE(name);
      ThumbnailOptions direct;
      direct.autoRotate = autoRotate;
      ThumbnailInfo expected;
      const bool ok = openThumbnail(dir + "/" + name, direct, expected);
      EXPECT_EQ(ok, name != "g_broken.jpg");
      EXPECT_EQ(r.info.bitmap.width, expected.bitmap.width);
      EXPECT_EQ(r.info.bitmap.height, expected.bitmap.height);
      EXPECT_TRUE(r.info.bitmap.bytes == expected.bitmap.bytes);
      EXPECT_EQ(r.info.fileSize, expected.fileSize);
      EXPECT_EQ(r.info.flags, expected.flags);
      EXPECT_EQ(r.info.pictureWidth, expected.pictureWidth);
      EXPECT_EQ(r.info.mcuWidth, expected.mcuWidth);
    }
  }
}

}  // namespace
}  // namespace fnw::browse
