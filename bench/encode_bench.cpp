// Encoding speed on a 6000x4000 4:2:0 picture of synthetic blocks: our
// baseline, optimised and progressive output against jpegtran -copy none,
// -optimize and -progressive on the same picture (which also decode it, so
// the ratios bound what is left for our own reading of the source).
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

// Best of a few runs, to keep scheduler noise out of the ratios.
template <class Fn>
double best(int runs, Fn fn) {
  double t = 1e9;
  for (int i = 0; i < runs; ++i) {
    auto a = Clock::now();
    fn();
    t = std::min(t, seconds(a, Clock::now()));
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
  std::printf("%-12s %10s %10s %8s\n", "output", "ours s", "jpegtran s", "ratio");
  for (const Row& r : rows) {
    fnw::EncodeJob job = pic.job(r.options);
    std::vector<uint8_t> out;
    out.reserve(2 * baseline.size());
    double ours = best(runs, [&] { encode(job, out); });
    std::string cmd = std::string("jpegtran -copy none ") + r.jpegtranArgs + " -outfile " + dir +
                      "/fennaway_encode_bench_jt.jpg " + path;
    double theirs = best(runs, [&] {
      if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "jpegtran failed\n");
    });
    std::printf("%-12s %10.3f %10.3f %8.2f\n", r.name, ours, theirs, ours / theirs);
  }
  std::remove(path.c_str());
  std::remove((dir + "/fennaway_encode_bench_jt.jpg").c_str());
  return 0;
}
