// The check of a turned 24-megapixel photo against its original, timed
// against one jpegtran -rotate 90 -trim of the same photo in the same run.
// Usage: verify_bench [FOLDER] [RUNS]  (the 6000x4000 4:2:0 photo of
// transform_bench must be there). Runs alternate between the two programs
// and the best wall time of each counts, so that load from other work hits
// both alike; the processor time of the best run is printed beside it.
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

struct Timing {
  double wall = -1;
  double cpu = 0;
};

double childrenCpu() {
  rusage u{};
  getrusage(RUSAGE_CHILDREN, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

Timing timed(const std::string& cmd) {
  const double cpu0 = childrenCpu();
  const auto t0 = Clock::now();
  const int status = std::system(cmd.c_str());
  Timing t;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return t;
  t.wall = std::chrono::duration<double>(Clock::now() - t0).count();
  t.cpu = childrenCpu() - cpu0;
  return t;
}

void keepBest(Timing& best, const Timing& t) {
  if (t.wall >= 0 && (best.wall < 0 || t.wall < best.wall)) best = t;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string dir = argc > 1 ? argv[1] : "/tmp/fnw-bench";
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
  const std::string photo = dir + "/base420.jpg";
  const std::string turned = dir + "/verify_turned.jpg";
  const std::string cli = FNW_CLI_PATH;
  if (std::system(("jpegtran -rotate 90 -trim '" + photo + "' > '" + turned + "'").c_str()) != 0) {
    std::fprintf(stderr, "needs %s (see transform_bench) and jpegtran\n", photo.c_str());
    return 1;
  }
  Timing check, turn;
  for (int i = 0; i < runs; ++i) {
    keepBest(check, timed(cli + " verify '" + photo + "' '" + turned + "' --rotate 90 >/dev/null"));
    keepBest(turn, timed("jpegtran -rotate 90 -trim '" + photo + "' > /dev/null"));
  }
  if (check.wall < 0 || turn.wall < 0) {
    std::fprintf(stderr, "a run failed (the check must say lossless)\n");
    return 1;
  }
  std::printf("verify --rotate 90 of the turned pair: %.3f s (processor %.3f s)\n", check.wall,
              check.cpu);
  std::printf("jpegtran -rotate 90 -trim:             %.3f s (processor %.3f s)\n", turn.wall,
              turn.cpu);
  std::printf("ratio (verify / jpegtran, wall): %.2f\n", check.wall / turn.wall);
  return 0;
}
