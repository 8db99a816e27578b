// Encoding speed on a 6000x4000 4:2:0 picture of synthetic blocks: our
// baseline, optimised and progressive output against jpegtran -copy none,
// -optimize and -progressive on the same picture (which also decode it, so
// the ratios bound what is left for our own reading of the source). Wall
// time and CPU time are both shown: on a loaded machine the CPU ratio is the
// steadier one.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../tests/codec/synthetic_blocks.h"
#include "codec/frame_writer.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// CPU seconds of this process and of its finished children.
double cpuSeconds(int who) {
  rusage u{};
  getrusage(who, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Timing {
  double wall = 1e9;
  double cpu = 1e9;
};

// Best of a few runs, to keep scheduler noise out of the ratios.
template <class Fn>
Timing best(int runs, int who, Fn fn) {
  Timing t;
  for (int i = 0; i < runs; ++i) {
    double c = cpuSeconds(who);
    auto a = Clock::now();
    fn();
    t.wall = std::min(t.wall, seconds(a, Clock::now()));
    t.cpu = std::min(t.cpu, cpuSeconds(who) - c);
  }
  return t;
}

bool encode(const fnw::EncodeJob& job, std::vector<uint8_t>& bytes) {
  fnw::OutputBuffer out;
  out.reserve(bytes.capacity());
  out.marker(0xD8);
  int code = 0;
  if (!fnw::writeFrameAndScans(job, out, code)) {
    std::fprintf(stderr, "encode failed: %d\n", code);
    return false;
  }
  bytes = out.take();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = argc > 1 ? std::atoi(argv[1]) : 3;
  std::string dir = argc > 2 ? argv[2] : "/tmp";
  std::printf("building 6000x4000 4:2:0 coefficients...\n");
  fnw::test::SyntheticPicture pic(6000, 4000, fnw::ColourType::YCbCr, fnw::test::ycbcrLayout(2, 2), 42);

  std::vector<uint8_t> baseline;
  if (!encode(pic.job(), baseline)) return 1;
  std::string path = dir + "/fennaway_encode_bench.jpg";
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(baseline.data(), 1, baseline.size(), f);
    std::fclose(f);
  } else {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return 1;
  }
  std::printf("baseline stream: %zu bytes\n", baseline.size());

  struct Row {
    const char* name;
    fnw::EncodeOptions options;
    const char* jpegtranArgs;
  };
  const Row rows[] = {
      {"baseline", {false, false, true, false}, ""},
      {"optimised", {true, false, true, false}, "-optimize"},
      {"progressive", {false, true, true, false}, "-progressive"},
  };
  std::printf("%-12s %9s %9s %6s   %9s %9s %6s\n", "output", "ours wall", "jpegtran", "ratio",
              "ours cpu", "jpegtran", "ratio");
  for (const Row& r : rows) {
    fnw::EncodeJob job = pic.job(r.options);
    std::vector<uint8_t> out;
    out.reserve(2 * baseline.size());
    Timing ours = best(runs, RUSAGE_SELF, [&] { encode(job, out); });
    std::string cmd = std::string("jpegtran -copy none ") + r.jpegtranArgs + " -outfile " + dir +
                      "/fennaway_encode_bench_jt.jpg " + path;
    Timing theirs = best(runs, RUSAGE_CHILDREN, [&] {
      if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "jpegtran failed\n");
    });
    std::printf("%-12s %9.3f %9.3f %6.2f   %9.3f %9.3f %6.2f\n", r.name, ours.wall, theirs.wall,
                ours.wall / theirs.wall, ours.cpu, theirs.cpu, ours.cpu / theirs.cpu);
  }
  std::remove(path.c_str());
  std::remove((dir + "/fennaway_encode_bench_jt.jpg").c_str());
  return 0;
}
