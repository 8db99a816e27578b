// A whole save pass against jpegtran on the same file: reading the file,
// decoding it to coefficients, writing the new stream, for plain, optimised
// and progressive output. Both sides read and write files, so the ratios
// compare like with like. Usage: save_pass_bench PHOTO.jpg [RUNS] [DIR]
// (a 6000x4000 4:2:0 photograph is the reference case).
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "codec/message_sink.h"
#include "codec/open_picture.h"
#include "codec/save_driver.h"

namespace {

using Clock = std::chrono::steady_clock;

double wallOf(Clock::time_point a) { return std::chrono::duration<double>(Clock::now() - a).count(); }

template <class Fn>
double best(int runs, Fn fn) {
  double t = 1e9;
  for (int i = 0; i < runs; ++i) {
    auto a = Clock::now();
    if (!fn()) return -1;
    t = std::min(t, wallOf(a));
  }
  return t;
}

bool ourPass(const std::string& in, const std::string& out, bool optimise, bool progressive) {
  fnw::SilentSink sink;
  fnw::OpenImage image;
  if (!fnw::readJpegFile(in, image.jpegBuffer, sink)) return false;
  fnw::SaveRequest r;
  r.image = &image;
  r.op = fnw::EditOp::CropWrite;
  r.path = out;
  r.optimise = optimise;
  r.progressive = progressive;
  r.factsFromStream = true;
  r.releaseStream = true;  // as the command-line tool and the batch save
  // No edit: the pass runs without the operations' hooks.
  return fnw::runPass(r, fnw::TransformHooks{}, sink);
}

// Peak resident memory of fn run alone in a child process, in KB.
template <class Fn>
long peakOf(Fn fn) {
  const pid_t pid = fork();
  if (pid == 0) _exit(fn() ? 0 : 1);
  int status = 0;
  rusage u{};
  if (pid < 0 || wait4(pid, &status, 0, &u) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return -1;
  return u.ru_maxrss;
}

long fileKb(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size / 1024) : -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: save_pass_bench PHOTO.jpg [RUNS] [DIR]\n");
    return 2;
  }
  const std::string in = argv[1];
  const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
  const std::string dir = argc > 3 ? argv[3] : "/tmp";
  const std::string ours = dir + "/fennaway_pass_bench.jpg";
  const std::string theirs = dir + "/fennaway_pass_bench_ref.jpg";

  struct Mode {
    const char* name;
    bool optimise, progressive;
    const char* jpegtran;
  } modes[] = {{"plain", false, false, "-copy none"},
               {"optimise", true, false, "-copy none -optimize"},
               {"progressive", false, true, "-copy none -progressive"}};
  for (const Mode& m : modes) {
    const std::string cmd = std::string("jpegtran ") + m.jpegtran + " -outfile '" + theirs + "' '" + in + "'";
    const double ref = best(runs, [&] { return std::system(cmd.c_str()) == 0; });
    const double us = best(runs, [&] { return ourPass(in, ours, m.optimise, m.progressive); });
    if (ref < 0 || us < 0) {
      std::fprintf(stderr, "%s: a run failed\n", m.name);
      return 1;
    }
    std::printf("%-12s ours %.3f s  jpegtran %.3f s  ratio %.2f\n", m.name, us, ref, us / ref);
    const long ourPeak = peakOf([&] { return ourPass(in, ours, m.optimise, m.progressive); });
    const long theirPeak = peakOf([&] { return execl("/bin/sh", "sh", "-c", cmd.c_str(), nullptr) == 0; });
    std::printf("%-12s peak memory: ours %ld KB  jpegtran %ld KB (+ output %ld KB = %ld KB)\n", m.name,
                ourPeak, theirPeak, fileKb(ours), theirPeak + fileKb(ours));
  }
  return 0;
}
