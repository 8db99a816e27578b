/*
 * Test-suite helpers: paths under build-time fixture and source folders, whole-file byte I/O,
 * per-test temporary folders that a static object deletes at exit, and shell commands run through
 * popen. The same run helper drives djpeg and jpegtran, whose output is read back as bytes or
 * parsed by readBmp. Two builders derive damaged JPEG streams from a good one, and the
 * ordinary-user helpers act only when the effective uid is root.
 */
#include "test_support.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace fnw::test {

std::string fixture(const std::string& name) { return std::string(FNW_FIXTURE_DIR) + "/" + name; }

std::string sourcePath(const std::string& relative) {
  return std::string(FNW_SOURCE_DIR) + "/" + relative;
}

std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // An unopenable file yields an empty vector, the same as an empty file.
  if (!in) return {};
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

namespace {
// Never destroyed: the cleaner below runs at exit, after a function-local
// static first used later than it was built would already be gone.
std::vector<std::string>& tempDirs() {
  static auto* dirs = new std::vector<std::string>;
  return *dirs;
}
struct TempCleaner {
  ~TempCleaner() {
    for (auto& d : tempDirs()) {
      std::error_code ec;
      // Errors are swallowed so that removing a folder at exit never throws.
      std::filesystem::remove_all(d, ec);
    }
  }
} cleaner;
}  // namespace

std::string tempDir() {
  static std::mutex m;
  // Serialises callers so that concurrent tests record their folders without racing on the shared
  // list.
  std::lock_guard<std::mutex> lock(m);
  std::string tmpl = (std::filesystem::temp_directory_path() / "fnwtest-XXXXXX").string();
  // mkdtemp rewrites the trailing XXXXXX in place, so it needs a writable, NUL-terminated buffer.
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
  tempDirs().emplace_back(buf.data());
  return buf.data();
}

int run(const std::string& command, std::string* output) {
  FILE* p = popen(command.c_str(), "r");
  if (!p) return -1;
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int status = pclose(p);
  if (output) *output = out;
  // A command killed by a signal gives -1, like a failed popen.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool haveTool(const std::string& name) {
  return run("command -v " + name + " >/dev/null 2>&1") == 0;
}

std::vector<uint8_t> truncatedInScan(const std::vector<uint8_t>& jpeg) {
  // The scan starts at 2 to step over SOI. With 1000 bytes and FF DA at 200, the copy keeps 200 +
  // 800/2 = 600 bytes.
  for (std::size_t i = 2; i + 1 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) {
      return std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(i + (jpeg.size() - i) / 2));
    }
  }
  throw std::runtime_error("no scan to cut");
}

std::vector<uint8_t> bytesBetweenSegments(const std::vector<uint8_t>& jpeg) {
  // After SOI comes a segment: marker, then its big-endian length.
  if (jpeg.size() < 6 || jpeg[0] != 0xFF || jpeg[1] != 0xD8 || jpeg[2] != 0xFF) {
    throw std::runtime_error("not a JPEG file");
  }
  // Index 4 skips SOI and the first marker; the length counts its own two bytes, so an APP0 of
  // length 16 gives 20, where the four extra bytes go.
  const std::size_t next = 4 + ((std::size_t{jpeg[4]} << 8) | jpeg[5]);
  std::vector<uint8_t> out(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(next));
  for (uint8_t b : {0x00, 0x11, 0x22, 0x33}) out.push_back(b);
  out.insert(out.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(next), jpeg.end());
  return out;
}

namespace {
// nobody/nogroup on Debian.
constexpr uid_t kOrdinaryUid = 65534;
constexpr gid_t kOrdinaryGid = 65534;
}  // namespace

int runAsOrdinaryUser(const std::function<int()>& body, unsigned seconds) {
  // Flushing first keeps buffered stdio output from being written twice, once by each process.
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    // If SIGALRM kills the child, WIFEXITED fails and the parent returns -1.
    alarm(seconds);
    if (geteuid() == 0) {
      // Groups and gid are dropped before the uid, since afterwards the process could no longer
      // change them; 125 reports a failed drop.
      if (setgroups(0, nullptr) != 0 || setgid(kOrdinaryGid) != 0 || setuid(kOrdinaryUid) != 0) _exit(125);
    }
    // _exit skips static destructors, so the child never runs the cleaner that would delete the
    // parent's temporary folders.
    _exit(body());
  }
  int status = 0;
  // Retries a wait interrupted by a signal.
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string asOrdinaryUser() {
  return geteuid() == 0 ? "setpriv --reuid=nobody --regid=nogroup --clear-groups " : "";
}

void handToOrdinaryUser(const std::string& path) {
  // lchown changes a symbolic link itself rather than its target; nothing happens unless the
  // process is root.
  if (geteuid() == 0 && lchown(path.c_str(), kOrdinaryUid, kOrdinaryGid) != 0) {
    throw std::runtime_error("cannot hand " + path + " to nobody");
  }
}

Bmp readBmp(const std::string& path) {
  Bmp bmp;
  std::vector<uint8_t> f = readFile(path);
  if (f.size() < 54 || f[0] != 'B' || f[1] != 'M') return bmp;
  auto u32 = [&](size_t o) {
    return static_cast<uint32_t>(f[o] | (f[o + 1] << 8) | (f[o + 2] << 16) | (f[o + 3] << 24));
  };
  auto u16 = [&](size_t o) { return static_cast<uint16_t>(f[o] | (f[o + 1] << 8)); };
  uint32_t offset = u32(10);
  int32_t w = static_cast<int32_t>(u32(18));
  int32_t h = static_cast<int32_t>(u32(22));
  // Only 24-bit data with positive sizes is accepted, so top-down files with negative heights are
  // rejected.
  if (u16(28) != 24 || w <= 0 || h <= 0) return bmp;
  // Rows are padded to 4 bytes: width 3 gives (72+31)/32*4 = 12 bytes, width 5 gives (120+31)/32*4
  // = 16.
  size_t stride = ((static_cast<size_t>(w) * 24 + 31) / 32) * 4;
  if (offset > f.size() || f.size() - offset < stride * static_cast<size_t>(h)) return bmp;
  bmp.width = w;
  bmp.height = h;
  bmp.rows.assign(f.begin() + offset, f.begin() + offset + static_cast<long>(stride * h));
  return bmp;
}

namespace {

// djpeg -bmp run with `environment` in front; accepted when its exit status
// is at most `worstStatus` (2: it warned).
Bmp runDjpegBmp(const std::string& environment, const std::string& jpegPath, const std::string& extraArgs,
                int worstStatus) {
  std::string out = tempDir() + "/djpeg.bmp";
  std::remove(out.c_str());
  std::string cmd = environment + "djpeg -bmp " + extraArgs + " -outfile '" + out + "' '" + jpegPath + "' 2>/dev/null";
  const int status = run(cmd);
  // A negative status means the command did not exit normally.
  if (status < 0 || status > worstStatus) return {};
  return readBmp(out);
}

}  // namespace

Bmp djpegBmp(const std::string& jpegPath, const std::string& extraArgs) {
  return runDjpegBmp("", jpegPath, extraArgs, 0);
}

Bmp portableDjpegBmp(const std::string& jpegPath, const std::string& extraArgs) {
  // Status 2 is accepted here, so output that djpeg warned about is still read.
  return runDjpegBmp("JSIMD_FORCENONE=1 ", jpegPath, extraArgs, 2);
}

std::vector<uint8_t> jpegtranCopy(const std::string& jpegPath) {
  std::string out = tempDir() + "/jpegtran.jpg";
  std::remove(out.c_str());
  const int status = run("jpegtran -copy none -outfile '" + out + "' '" + jpegPath + "' 2>/dev/null");
  if (status < 0 || status > 2) return {};
  return readFile(out);
}

std::string djpegPixels(const std::string& jpegPath) {
  std::string out;
  if (run("djpeg -pnm '" + jpegPath + "' 2>/dev/null", &out) != 0) return {};
  return out;
}

}  // namespace fnw::test
