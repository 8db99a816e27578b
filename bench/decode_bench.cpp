// Display and thumbnail decode of a large photo, timed against djpeg in the
// same run. Usage: decode_bench [FOLDER]  (pictures are made there when
// missing: a 6000x4000 4:2:0 baseline, the same picture progressive, and
// with a restart interval at every MCU row). The display decode is timed in
// this process on one thread and on as many as it chooses, and as the whole
// command-line tool writing a BMP file against djpeg -bmp writing one. The
// machine may be shared: every figure is the best of several runs.
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "codec/coefficient_reader.h"
#include "codec/decode_stream.h"
#include "codec/open_picture.h"
#include "codec/reader_context.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

int shell(const std::string& cmd) {
  int status = std::system(cmd.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string loadAverage() {
  std::FILE* f = std::fopen("/proc/loadavg", "r");
  if (f == nullptr) return "?";
  char line[128] = {};
  if (std::fgets(line, sizeof line, f) == nullptr) line[0] = 0;
  std::fclose(f);
  std::string s = line;
  while (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

// Best wall time of `runs` runs of a shell command.
double timeCommand(const std::string& cmd, int runs) {
  double best = 1e9;
  for (int i = 0; i < runs; ++i) {
    auto t0 = Clock::now();
    if (shell(cmd) != 0) return -1;
    best = std::min(best, seconds(t0, Clock::now()));
  }
  return best;
}

template <typename F>
double timeBest(F&& f, int runs) {
  double best = 1e9;
  for (int i = 0; i < runs; ++i) {
    auto t0 = Clock::now();
    f();
    best = std::min(best, seconds(t0, Clock::now()));
  }
  return best;
}

void row(const char* what, double ours, double theirs, const char* against) {
  std::printf("%-34s ours %7.3f s   %-28s %7.3f s   ratio %.2f\n", what, ours, against, theirs, ours / theirs);
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir = argc > 1 ? argv[1] : "/tmp/fnw-bench";
  shell("mkdir -p '" + dir + "'");
  std::string base = dir + "/base420.jpg", prog = dir + "/prog420.jpg", rst = dir + "/rst420.jpg";
  if (shell("test -f '" + base + "' && test -f '" + prog + "' && test -f '" + rst + "'") != 0) {
    std::printf("making the 6000x4000 test pictures in %s ...\n", dir.c_str());
    std::string ppm = dir + "/photo.ppm";
    if (shell("convert-im6.q16 -size 6000x4000 plasma:tan-steelblue -seed 5 -attenuate 0.3 +noise Gaussian "
              "-depth 8 ppm:'" + ppm + "'") != 0 ||
        shell("cjpeg -quality 90 -sample 2x2 -outfile '" + base + "' '" + ppm + "'") != 0 ||
        shell("cjpeg -quality 90 -sample 2x2 -progressive -outfile '" + prog + "' '" + ppm + "'") != 0 ||
        // cjpeg's -restart counts MCU rows (a B suffix would count MCUs).
        shell("cjpeg -quality 90 -sample 2x2 -restart 1 -outfile '" + rst + "' '" + ppm + "'") != 0) {
      std::fprintf(stderr, "cannot make the test pictures (needs ImageMagick and cjpeg)\n");
      return 1;
    }
  }
  const int runs = 7;
  std::printf("cores: %u; load average at start: %s\n", std::thread::hardware_concurrency(), loadAverage().c_str());
  const std::string bmp = dir + "/decoded.bmp";
  for (const std::string& file : {base, prog, rst}) {
    fnw::SilentSink sink;
    std::vector<uint8_t> buf;
    if (!fnw::readJpegFile(file, buf, sink)) return 1;
    auto decodeWith = [&](int threads) {
      return timeBest(
          [&] {
            fnw::ReaderContext ctx(buf.data(), buf.size(), sink);
            fnw::DecodeOutput out;
            fnw::decodeStream(ctx, true, nullptr, out, threads);
          },
          runs);
    };
    double ours = decodeWith(0);
    double oneThread = decodeWith(1);
    double djpeg = timeCommand("djpeg -bmp -outfile /dev/null '" + file + "'", runs);
    double plain = timeCommand("JSIMD_FORCENONE=1 djpeg -bmp -outfile /dev/null '" + file + "'", runs);
    const char* kind = file == base   ? "display, baseline 6000x4000 4:2:0"
                       : file == prog ? "display, progressive"
                                      : "display, restart every MCU row";
    row(kind, ours, djpeg, "djpeg -bmp");
    row(kind, ours, plain, "djpeg -bmp (no SIMD)");
    row("  the same on one thread", oneThread, ours, "on the threads it chooses");
    // The whole process, file to file. The BMP is removed before each run:
    // replacing an existing file makes ours flush it to disk first.
    double cli = timeCommand("rm -f '" + bmp + "' && '" FNW_CLI_PATH "' decode '" + file + "' '" + bmp + "'", runs);
    double djpegFile = timeCommand("rm -f '" + bmp + "' && djpeg -bmp -outfile '" + bmp + "' '" + file + "'", runs);
    row("  fennaway-cli decode to a BMP file", cli, djpegFile, "djpeg -bmp -outfile");
    double coefs = timeBest(
        [&] {
          fnw::CoefficientImage image;
          fnw::readCoefficients(buf.data(), buf.size(), sink, image);
        },
        runs);
    double transcode = timeCommand("jpegtran -copy none -outfile /dev/null '" + file + "'", runs);
    row("coefficients only (save pass input)", coefs, transcode, "jpegtran -copy none (all)");
    if (file != prog) {
      fnw::ThumbnailOptions options;
      double thumb = timeBest(
          [&] {
            fnw::ThumbnailInfo info;
            fnw::thumbnailFromStream(buf.data(), buf.size(), options, info);
          },
          runs);
      double scaled = timeCommand("djpeg -scale 1/8 -bmp -outfile /dev/null '" + file + "'", runs);
      row(file == base ? "thumbnail, baseline" : "thumbnail, restart every row", thumb, scaled,
          "djpeg -scale 1/8 -bmp");
    }
  }
  std::printf("load average at the end: %s\n", loadAverage().c_str());
  shell("rm -f '" + bmp + "'");
  struct rusage ru {};
  getrusage(RUSAGE_SELF, &ru);
  std::printf("peak resident memory of this process: %ld MB\n", ru.ru_maxrss / 1024);
  return 0;
}
