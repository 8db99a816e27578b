// The thumbnail list's loader on a folder of large photographs and on a
// folder of many small files, timed against djpeg in the same run.
// Usage: thumbnail_list_bench [FOLDER]  (default /tmp/fnw-bench; the test
// folders list40 and list10k are made inside it when missing).
//
// Prints: the whole folder of 40 photographs loaded on every core against
// djpeg -scale 1/8 over the same files one after another (best of 3 each);
// how long stopLoading takes at random moments of that load; and, for 10,000
// small files, the time to the list and to the first thumbnail, and the
// growth of the process's peak memory while the folder is loaded.
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "browse/core/thumbnail_loader.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

int shell(const std::string& cmd) {
  int status = std::system(cmd.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

long peakRssKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// The moments a loader's callbacks report, for one folder at a time.
class Watch {
 public:
  fnw::browse::ThumbnailLoader::Callbacks callbacks() {
    return {[this](std::uint64_t, std::vector<std::string> names) {
              std::lock_guard<std::mutex> lock(mutex_);
              listedAt_ = Clock::now();
              expected_ = names.size();
              listed_ = true;
              changed_.notify_all();
            },
            [this](std::uint64_t, int, fnw::ThumbnailInfo info) {
              std::lock_guard<std::mutex> lock(mutex_);
              if (loaded_ == 0) firstAt_ = Clock::now();
              if (!info.bitmap.empty()) ++withBitmap_;
              ++loaded_;
              lastAt_ = Clock::now();
              changed_.notify_all();
            }};
  }
  void reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    listed_ = false;
    expected_ = 0;
    loaded_ = withBitmap_ = 0;
  }
  // Waits for the list and every thumbnail of it.
  void waitAll() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return listed_ && loaded_ >= expected_; });
  }
  std::size_t loaded() {
    std::lock_guard<std::mutex> lock(mutex_);
    return loaded_;
  }
  std::size_t withBitmap() {
    std::lock_guard<std::mutex> lock(mutex_);
    return withBitmap_;
  }
  Clock::time_point listedAt() { std::lock_guard<std::mutex> lock(mutex_); return listedAt_; }
  Clock::time_point firstAt() { std::lock_guard<std::mutex> lock(mutex_); return firstAt_; }
  Clock::time_point lastAt() { std::lock_guard<std::mutex> lock(mutex_); return lastAt_; }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool listed_ = false;
  std::size_t expected_ = 0, loaded_ = 0, withBitmap_ = 0;
  Clock::time_point listedAt_, firstAt_, lastAt_;
};

bool makePhotos(const std::string& root, const std::string& folder) {
  if (fs::exists(folder + "/photo39.jpg")) return true;
  std::printf("making 40 photographs of 6000x4000 in %s ...\n", folder.c_str());
  fs::create_directories(folder);
  const std::string photo = root + "/base420.jpg";
  if (!fs::exists(photo)) {
    const std::string ppm = root + "/photo.ppm";
    if (shell("convert-im6.q16 -size 6000x4000 plasma:tan-steelblue -seed 5 -attenuate 0.3 +noise Gaussian "
              "-depth 8 ppm:'" + ppm + "'") != 0 ||
        shell("cjpeg -quality 90 -sample 2x2 -outfile '" + photo + "' '" + ppm + "'") != 0)
      return false;
    fs::remove(ppm);
  }
  for (int i = 0; i < 40; ++i) fs::copy_file(photo, folder + "/photo" + std::to_string(i) + ".jpg");
  return true;
}

bool makeSmallFiles(const std::string& folder) {
  if (fs::exists(folder + "/f9999.jpg")) return true;
  std::printf("making 10,000 files of 64x48 in %s ...\n", folder.c_str());
  fs::create_directories(folder);
  const std::string one = folder + "/f0.jpg";
  if (shell("convert-im6.q16 -size 64x48 plasma:red-blue -depth 8 ppm:- | cjpeg -quality 85 -outfile '" + one +
            "'") != 0)
    return false;
  for (int i = 1; i < 10000; ++i) fs::copy_file(one, folder + "/f" + std::to_string(i) + ".jpg");
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string root = argc > 1 ? argv[1] : "/tmp/fnw-bench";
  const std::string photos = root + "/list40", small = root + "/list10k";
  if (!makePhotos(root, photos) || !makeSmallFiles(small)) {
    std::fprintf(stderr, "cannot make the test folders (needs ImageMagick and cjpeg)\n");
    return 1;
  }
  fnw::browse::LoaderOptions options;  // every core
  std::printf("cores: %u\n", std::thread::hardware_concurrency());

  // (d) first, while the process is small: its peak is what the folder adds.
  {
    const long before = peakRssKb();
    Watch watch;
    fnw::browse::ThumbnailLoader loader(watch.callbacks());
    const auto t0 = Clock::now();
    loader.setFolder(small, options);
    watch.waitAll();
    loader.stopLoading();
    std::printf("10,000 files of 64x48: listed after %.1f ms, first thumbnail after %.1f ms, all after %.3f s "
                "(%zu with bitmap)\n",
                1e3 * seconds(t0, watch.listedAt()), 1e3 * seconds(t0, watch.firstAt()),
                seconds(t0, watch.lastAt()), watch.withBitmap());
    std::printf("10,000 files of 64x48: peak RSS grew by %.1f MB (decodes %d)\n", (peakRssKb() - before) / 1024.0,
                loader.decodesStarted());
  }

  // (a) the whole folder of photographs and (b) djpeg over the same files
  // one after another, taken in turns so that a busy machine slows both.
  Watch watch;
  fnw::browse::ThumbnailLoader loader(watch.callbacks());
  // One worker as well: the decoder's own speed against djpeg's, whatever
  // the number of cores.
  fnw::browse::LoaderOptions oneThread;
  oneThread.threads = 1;
  double best = 1e9, single = 1e9, djpeg = 1e9;
  for (int run = 0; run < 3; ++run) {
    watch.reset();
    auto t0 = Clock::now();
    loader.setFolder(photos, options);
    watch.waitAll();
    best = std::min(best, seconds(t0, watch.lastAt()));

    watch.reset();
    t0 = Clock::now();
    loader.setFolder(photos, oneThread);
    watch.waitAll();
    single = std::min(single, seconds(t0, watch.lastAt()));
    if (watch.withBitmap() != 40) std::printf("warning: only %zu thumbnails\n", watch.withBitmap());

    t0 = Clock::now();
    if (shell("for f in '" + photos + "'/*.jpg; do djpeg -scale 1/8 -bmp \"$f\" > /dev/null || exit 1; done") != 0) {
      std::fprintf(stderr, "djpeg failed\n");
      return 1;
    }
    djpeg = std::min(djpeg, seconds(t0, Clock::now()));
  }
  std::printf("40 photographs 6000x4000: loader on one thread %.3f s, ratio to djpeg %.2f\n", single, single / djpeg);
  std::printf("40 photographs 6000x4000: loader %.3f s, djpeg -scale 1/8 loop %.3f s, ratio %.2f (goal 0.60 or less)\n",
              best, djpeg, best / djpeg);

  // (c) stops at random moments of that load.
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> pause(0, 400);
  std::vector<double> stops;
  watch.reset();
  loader.setFolder(photos, options);
  while (stops.size() < 20) {
    std::this_thread::sleep_for(std::chrono::milliseconds(pause(random)));
    const auto t0 = Clock::now();
    loader.stopLoading();
    stops.push_back(1e3 * seconds(t0, Clock::now()));
    if (!loader.resume()) {
      watch.reset();
      loader.setFolder(photos, options);
    }
  }
  loader.stopLoading();
  std::sort(stops.begin(), stops.end());
  std::printf("stopLoading while 40 photographs load: median %.2f ms, worst %.2f ms over %zu stops (goal well under "
              "100 ms); %d decodes since the last setFolder\n",
              (stops[9] + stops[10]) / 2, stops.back(), stops.size(), loader.decodesStarted());
  return 0;
}
