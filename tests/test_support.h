// Shared helpers of the test suites: fixture paths, running external tools,
// BMP reading and JPEG byte builders.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace fnw::test {

// Path of a generated fixture (see tests/fixtures/make_fixtures.sh).
std::string fixture(const std::string& name);
// Path of a file in the source tree.
std::string sourcePath(const std::string& relative);
std::vector<uint8_t> readFile(const std::string& path);
void writeFile(const std::string& path, const std::vector<uint8_t>& bytes);
// A fresh temporary folder for one test, removed at exit.
std::string tempDir();

// Damaged copies of a JPEG file, as photographers' cards and transfers
// leave them: cut off halfway through the entropy-coded data of the first
// scan (the reader warns "データが中断しています"), and with stray bytes
// between the first two segments ("余分なデータを無視しました").
std::vector<uint8_t> truncatedInScan(const std::vector<uint8_t>& jpeg);
std::vector<uint8_t> bytesBetweenSegments(const std::vector<uint8_t>& jpeg);

// Runs a shell command; returns its exit status and fills `output` with stdout.
int run(const std::string& command, std::string* output = nullptr);
bool haveTool(const std::string& name);

// Permissions mean nothing to root, and the tests run as root in CI. These
// helpers run the subject as an ordinary user instead: nobody/nogroup when
// the tests run as root, else the user running them.
//
// Runs `body` in a forked child under that user and returns its exit status
// (the value `body` returns), or -1 when the child died (a signal, or the
// alarm of `seconds` that guards against a hang).
int runAsOrdinaryUser(const std::function<int()>& body, unsigned seconds = 30);
// The prefix that runs a shell command under that user ("" when not root).
std::string asOrdinaryUser();
// Makes `path` (not following links) belong to that user, so that it may
// write there.
void handToOrdinaryUser(const std::string& path);

// Pixel rows of a 24-bit bottom-up BMP file as written by djpeg -bmp or by us:
// the raw row bytes after the headers. Empty when the file is not one.
struct Bmp {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rows;  // bottom-up, padded to 4 bytes
};
Bmp readBmp(const std::string& path);

// djpeg's BMP output for a file (with -rgb for greyscale pictures).
Bmp djpegBmp(const std::string& jpegPath, const std::string& extraArgs = "");

// The same from the portable reference decoder (djpeg without its SIMD
// code, which treats damaged data differently), also when djpeg warned.
Bmp portableDjpegBmp(const std::string& jpegPath, const std::string& extraArgs = "");

// jpegtran's lossless copy of a file (its coefficients as libjpeg reads
// them, written as a fresh stream), also when it warned; empty when it
// refused the file.
std::vector<uint8_t> jpegtranCopy(const std::string& jpegPath);

// djpeg's PNM output for a file (PPM, or PGM for greyscale), byte for byte;
// works for every colour space. Empty when djpeg fails.
std::string djpegPixels(const std::string& jpegPath);

}  // namespace fnw::test
