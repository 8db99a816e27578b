// The thumbnail list's workers: the scan of a folder, then the thumbnails of
// its files in list order, on several threads. The user-interface thread
// never decodes; it asks for a folder, stops the loading around its own work
// and resumes it, and receives the results through callbacks that run on the
// worker threads (the widget queues them to its own thread).
//
// Protocol, as the window sees it:
// - setFolder: stops any loading, marks running, scans the folder on a
//   worker, reports the list, then loads every thumbnail.
// - stopLoading: sets the stop request and returns once no worker runs. A
//   decode in progress is abandoned at its next row (its file is loaded
//   again on resume), so the wait is short even for a large photo.
// - resumeIndex: the first file still to be loaded after a stop, -1 when
//   none; resume starts the workers again from there.
// - A stop during the scan leaves no list: `listed` is not called for that
//   folder and there is nothing to resume.
// - The callbacks may ask running(), resumeIndex() and the like, but must not
//   call setFolder, stopLoading or resume: those wait for the workers.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "codec/open_picture.h"
#include "codec/thumbnail.h"

namespace fnw::browse {

// Makes one file's thumbnail; the default is the codec's openThumbnail.
// `options.cancel` is set while the loader runs it: a decode may give up when
// it turns true (its result is then ignored).
using ThumbnailDecoder =
    std::function<bool(const std::string& path, const ThumbnailOptions& options, ThumbnailInfo& info)>;

struct LoaderOptions {
  bool sorting = true;          // Sorting
  bool autoRotate = true;       // AutoRotate
  bool useRowSkipping = true;   // TNUseRsInt
  int threads = 0;              // 0: one per core
};

class ThumbnailLoader {
 public:
  struct Callbacks {
    // The folder's list is known (generation of the setFolder call, names in
    // list order). Called once per folder, before any `loaded`.
    std::function<void(std::uint64_t generation, std::vector<std::string> names)> listed;
    // One file's thumbnail is ready: info.bitmap empty when the file could not
    // be decoded (the other facts as far as they were read).
    std::function<void(std::uint64_t generation, int index, ThumbnailInfo info)> loaded;
  };

  explicit ThumbnailLoader(Callbacks callbacks, ThumbnailDecoder decoder = {});
  ~ThumbnailLoader();  // stops the workers
  ThumbnailLoader(const ThumbnailLoader&) = delete;
  ThumbnailLoader& operator=(const ThumbnailLoader&) = delete;

  // Stops, forgets the list and starts the scan of `folder` (nothing when it
  // is empty). Returns the new generation; results of older ones may still
  // arrive through queued calls and are to be ignored by their receiver.
  std::uint64_t setFolder(const std::string& folder, const LoaderOptions& options);
  void stopLoading();
  // Starts the workers again from the resume index; false when nothing is left.
  bool resume();

  bool running() const;
  int resumeIndex() const;
  std::uint64_t generation() const;
  const std::string& folder() const;
  // Decodes started since the last setFolder (counted by the workers, for
  // tests and benchmarks): each file once, plus every decode a stop abandoned.
  int decodesStarted() const;

 private:
  void startWorkers(bool scanFirst);
  void joinWorkers();
  // The first worker: scans when asked, reports the list, then loads with
  // the helpers it starts.
  void lead(bool scanFirst);
  void load();
  // The next file to decode, or -1 when there is none or a stop was asked.
  int claim();
  void advanceResumeIndex();  // with mutex_ held

  Callbacks callbacks_;
  ThumbnailDecoder decoder_;

  // Written by the user-interface thread only while no worker runs; the
  // workers read them without the lock (starting a thread orders the two).
  std::string folder_;
  LoaderOptions options_;
  std::vector<std::string> names_;  // also written by the lead worker before helpers start
  int threadCount_ = 1;

  // The stop request, also the decodes' cancel flag.
  std::atomic<bool> stop_{false};
  std::atomic<int> decodesStarted_{0};
  std::thread leader_;

  mutable std::mutex mutex_;  // guards everything below
  bool running_ = false;
  std::uint64_t generation_ = 0;
  std::vector<std::uint8_t> reported_;  // one flag per listed file
  int resumeIndex_ = -1;                // first file not reported; -1 when none
  int next_ = 0;                        // where the workers look for the next file
};

}  // namespace fnw::browse
