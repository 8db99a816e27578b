// Two stages over the MCU rows of a picture, decoding on a second thread
// while the calling thread codes: the entropy decoder and the entropy coder
// each take about half of a plain pass, so overlapping them nearly halves its
// wall time. Rows go from one stage to the other through a few slots, each a
// set of one-row strips, in order.
#pragma once

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "codec/jpeg_frame.h"

namespace fnw {

using RowStrips = std::vector<BlockArray>;

// Runs decode(row, strips) and then code(row, strips) for every row in order.
// With more than one slot, decoding runs ahead on its own thread, at most
// slots.size() rows ahead of coding. Either stage returning false stops both;
// the result is then false. When no thread can be started, both stages run
// here, one row after the other, in the first slot.
template <class Decode, class Code>
bool pipelineRows(int rows, std::vector<RowStrips>& slots, Decode decode, Code code) {
  if (slots.empty()) return false;
  const int depth = static_cast<int>(slots.size());
  auto oneThread = [&] {
    for (int row = 0; row < rows; ++row) {
      if (!decode(row, slots[0]) || !code(row, slots[0])) return false;
    }
    return true;
  };
  if (depth < 2 || rows < 2) return oneThread();

  std::mutex m;
  std::condition_variable changed;
  int decoded = 0;  // rows handed over
  int coded = 0;    // rows whose slot is free again
  bool stop = false;
  bool decodeFailed = false;

  auto producer = [&] {
    for (int row = 0; row < rows; ++row) {
      {
        std::unique_lock<std::mutex> lock(m);
        changed.wait(lock, [&] { return stop || row - coded < depth; });
        if (stop) return;
      }
      bool ok = false;
      try {
        ok = decode(row, slots[static_cast<std::size_t>(row % depth)]);
      } catch (...) {
        // Nothing may leave the thread; the pass fails as a decode failure.
        ok = false;
      }
      std::lock_guard<std::mutex> lock(m);
      if (!ok) {
        decodeFailed = true;
        changed.notify_all();
        return;
      }
      decoded = row + 1;
      changed.notify_all();
    }
  };

  std::thread worker;
  try {
    worker = std::thread(producer);
  } catch (const std::system_error&) {
    return oneThread();
  }
  // The worker reads the slots and the decoder's state: it must have ended
  // before this function returns, whatever happens here.
  struct Joiner {
    std::thread& t;
    std::mutex& m;
    bool& stop;
    std::condition_variable& changed;
    ~Joiner() {
      {
        std::lock_guard<std::mutex> lock(m);
        stop = true;
      }
      changed.notify_all();
      if (t.joinable()) t.join();
    }
  } joiner{worker, m, stop, changed};

  for (int row = 0; row < rows; ++row) {
    {
      std::unique_lock<std::mutex> lock(m);
      changed.wait(lock, [&] { return decodeFailed || decoded > row; });
      if (decoded <= row) return false;
    }
    if (!code(row, slots[static_cast<std::size_t>(row % depth)])) return false;
    std::lock_guard<std::mutex> lock(m);
    coded = row + 1;
    changed.notify_all();
  }
  return true;
}

}  // namespace fnw
