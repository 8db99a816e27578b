// Lossless turns and mirrors of a large photo written to a file, as the
// command-line tool runs them, timed against jpegtran -trim in the same run.
// Usage: transform_bench [FOLDER] [RUNS]  (the 6000x4000 4:2:0 photo is made
// there when missing). Runs alternate between the two programs and the best
// wall time of each counts, so that load from other work hits both alike.
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

int shell(const std::string& cmd) {
  const int status = std::system(cmd.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

double timed(const std::string& cmd) {
  const auto t0 = Clock::now();
  if (shell(cmd) != 0) return -1;
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

struct Case {
  const char* name;
  const char* ours;
  const char* theirs;
};

const Case kCases[] = {
    {"rotate 90", "--rotate 90", "-rotate 90"},
    {"mirror h", "--mirror h", "-flip horizontal"},
    {"rotate 180", "--rotate 180", "-rotate 180"},
    {"transverse", "--transverse", "-transverse"},
};

}  // namespace

int main(int argc, char** argv) {
  const std::string dir = argc > 1 ? argv[1] : "/tmp/fnw-bench";
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
  const std::string cli = FNW_CLI_PATH;
  shell("mkdir -p '" + dir + "'");
  const std::string photo = dir + "/base420.jpg";
  if (shell("test -f '" + photo + "'") != 0) {
    std::printf("making the 6000x4000 test picture in %s ...\n", dir.c_str());
    const std::string ppm = dir + "/photo.ppm";
    if (shell("convert-im6.q16 -size 6000x4000 plasma:tan-steelblue -seed 5 -attenuate 0.3 "
              "+noise Gaussian -depth 8 ppm:'" + ppm + "'") != 0 ||
        shell("cjpeg -quality 90 -sample 2x2 -outfile '" + photo + "' '" + ppm + "'") != 0) {
      std::fprintf(stderr, "cannot make the test picture (needs ImageMagick and cjpeg)\n");
      return 1;
    }
  }
  const std::string ours = dir + "/ours.jpg", theirs = dir + "/theirs.jpg";
  for (const Case& c : kCases) {
    const std::string a = "'" + cli + "' edit '" + photo + "' '" + ours + "' " + c.ours;
    const std::string b = "jpegtran -copy none -trim " + std::string(c.theirs) + " -outfile '" +
                          theirs + "' '" + photo + "'";
    double bestA = 1e9, bestB = 1e9;
    for (int i = 0; i < runs; ++i) {
      const double ta = timed(a), tb = timed(b);
      if (ta < 0 || tb < 0) {
        std::fprintf(stderr, "%s: a command failed\n", c.name);
        return 1;
      }
      bestA = std::min(bestA, ta);
      bestB = std::min(bestB, tb);
    }
    const bool same =
        shell("bash -c \"cmp -s <(djpeg -pnm '" + ours + "') <(djpeg -pnm '" + theirs +
                            "')\"") == 0;
    std::printf("%-12s ours %6.3f s   jpegtran -trim %6.3f s   ratio %.2f   %s\n", c.name, bestA,
                bestB, bestA / bestB, same ? "same pixels" : "PIXELS DIFFER");
  }
  return 0;
}
