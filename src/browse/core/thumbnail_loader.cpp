#include "browse/core/thumbnail_loader.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "browse/core/folder_scan.h"
#include "browse/core/names.h"

namespace fnw::browse {

// Life of one folder, as the workers see it:
// - setFolder joins every worker of the old folder before it touches the
//   list, so nothing of an old generation arrives once it has returned;
// - the lead worker scans, publishes the list and starts the helpers; all of
//   them take the next file from one counter, so files are decoded in list
//   order, and flag a file as reported before they hand it to `loaded`;
// - a stop makes claim() refuse further files and the decodes in flight give
//   up at their next MCU row through the same flag. A decode that failed
//   while the stop was set may have been cut short, so its file stays
//   unreported and resume decodes it again; one that succeeded is reported.
//
// A stop during the scan ends with no list at all: `listed` is not called and
// there is nothing to resume (the widget emptied its list at setFolder).
// Callbacks run on the workers without mutex_ held, so they may ask running()
// or resumeIndex(); they must not call setFolder, stopLoading or resume, which
// wait for the workers.

ThumbnailLoader::ThumbnailLoader(Callbacks callbacks, ThumbnailDecoder decoder)
    : callbacks_(std::move(callbacks)), decoder_(std::move(decoder)) {
  if (!decoder_) decoder_ = [](const std::string& path, const ThumbnailOptions& options, ThumbnailInfo& info) {
    return openThumbnail(path, options, info);
  };
}

ThumbnailLoader::~ThumbnailLoader() { stopLoading(); }

std::uint64_t ThumbnailLoader::setFolder(const std::string& folder, const LoaderOptions& options) {
  stopLoading();
  std::uint64_t generation;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    generation = ++generation_;
    reported_.clear();
    resumeIndex_ = -1;
    next_ = 0;
  }
  names_.clear();
  folder_ = folder;
  options_ = options;
  threadCount_ = options.threads > 0 ? options.threads : static_cast<int>(std::thread::hardware_concurrency());
  threadCount_ = std::max(threadCount_, 1);
  decodesStarted_ = 0;
  stop_ = false;
  if (!folder.empty()) startWorkers(true);
  return generation;
}

void ThumbnailLoader::stopLoading() {
  stop_ = true;
  joinWorkers();
}

bool ThumbnailLoader::resume() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (running_) return true;  // still loading: nothing to restart
  }
  joinWorkers();  // a leader that finished on its own
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (resumeIndex_ < 0) return false;
    next_ = resumeIndex_;
  }
  stop_ = false;
  startWorkers(false);
  return true;
}

bool ThumbnailLoader::running() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return running_;
}

int ThumbnailLoader::resumeIndex() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return resumeIndex_;
}

std::uint64_t ThumbnailLoader::generation() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return generation_;
}

const std::string& ThumbnailLoader::folder() const { return folder_; }

int ThumbnailLoader::decodesStarted() const { return decodesStarted_.load(); }

void ThumbnailLoader::startWorkers(bool scanFirst) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    running_ = true;
  }
  try {
    leader_ = std::thread(&ThumbnailLoader::lead, this, scanFirst);
  } catch (const std::system_error&) {
    // No thread to be had: the list stays as it is, resumable later.
    std::lock_guard<std::mutex> lock(mutex_);
    running_ = false;
  }
}

void ThumbnailLoader::joinWorkers() {
  if (leader_.joinable()) leader_.join();
  std::lock_guard<std::mutex> lock(mutex_);
  running_ = false;
}

void ThumbnailLoader::lead(bool scanFirst) {
  if (scanFirst) {
    ScanResult scan = scanFolder(folder_, options_.sorting, stop_);
    if (scan.stopped) {
      std::lock_guard<std::mutex> lock(mutex_);
      running_ = false;
      return;
    }
    names_ = std::move(scan.names);
    std::uint64_t generation;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      reported_.assign(names_.size(), 0);
      resumeIndex_ = names_.empty() ? -1 : 0;
      next_ = 0;
      generation = generation_;
    }
    if (callbacks_.listed) callbacks_.listed(generation, names_);
  }

  int remaining;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    remaining = resumeIndex_ < 0 ? 0 : static_cast<int>(reported_.size()) - resumeIndex_;
  }
  std::vector<std::thread> helpers;
  const int helperCount = std::min(threadCount_, remaining) - 1;
  for (int i = 0; i < helperCount; ++i) {
    try {
      helpers.emplace_back(&ThumbnailLoader::load, this);
    } catch (const std::system_error&) {
      break;  // fewer threads load more slowly, but load
    }
  }
  load();
  for (auto& helper : helpers) helper.join();
  std::lock_guard<std::mutex> lock(mutex_);
  running_ = false;
}

int ThumbnailLoader::claim() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (stop_.load()) return -1;
  const int count = static_cast<int>(reported_.size());
  // Files after the resume index may have been reported before a stop.
  while (next_ < count && reported_[static_cast<std::size_t>(next_)]) ++next_;
  if (next_ >= count) return -1;
  ++decodesStarted_;
  return next_++;
}

void ThumbnailLoader::advanceResumeIndex() {
  const int count = static_cast<int>(reported_.size());
  while (resumeIndex_ >= 0 && resumeIndex_ < count && reported_[static_cast<std::size_t>(resumeIndex_)]) ++resumeIndex_;
  if (resumeIndex_ >= count) resumeIndex_ = -1;
}

void ThumbnailLoader::load() {
  ThumbnailOptions options;
  options.autoRotate = options_.autoRotate;
  options.useRowSkipping = options_.useRowSkipping;
  options.cancel = &stop_;
  for (;;) {
    const int index = claim();
    if (index < 0) return;
    ThumbnailInfo info;
    bool ok;
    try {
      const std::string& name = names_[static_cast<std::size_t>(index)];
      ok = decoder_(joinPath(folder_, name), options, info);
    } catch (const std::exception&) {
      ok = false;  // out of memory for the file: shown without a picture
    }
    if (!ok && stop_.load()) return;  // possibly cut short: decoded again on resume
    if (!ok) {
      info.bitmap = PixelImage{};
      info.thumbWidth = info.thumbHeight = 0;
    }
    std::uint64_t generation;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      reported_[static_cast<std::size_t>(index)] = 1;
      advanceResumeIndex();
      generation = generation_;
    }
    if (callbacks_.loaded) callbacks_.loaded(generation, index, std::move(info));
  }
}

}  // namespace fnw::browse
