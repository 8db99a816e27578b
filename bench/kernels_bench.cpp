// Timings of the display-decode pixel kernels: inverse DCT per block,
// upsampling per output sample, colour conversion per pixel, each in its
// vector and plain form, and what they add up to for a 6000 x 4000 4:2:0
// picture. Usage: kernels_bench [seconds per measurement, default 0.3]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "codec/colour_convert.h"
#include "codec/idct.h"
#include "codec/upsample.h"

namespace {

using Clock = std::chrono::steady_clock;

// Target length of each measurement in seconds. main overwrites it with atof of the first
// argument; text that is not a number gives 0, so every measurement then stops after its first
// batch of 64 calls.
double gSeconds = 0.3;
// Each group of measurements ends by storing one output byte here, so the buffers the kernels
// write are read at least once.
volatile uint8_t gSink;

// Runs body(i) repeatedly (i counts calls) for about gSeconds; returns the
// nanoseconds per call.
template <typename F>
double timePerCall(F&& body) {
  // The clock is read only once per batch, so its cost is spread thin. Batches double, making the
  // totals 64, 192, 448 calls and so on. For a 1 µs body and 0.3 s, the loop stops after 524,224
  // calls and about 0.52 s, because the last batch can overshoot the target by up to double.
  long calls = 0;
  long batch = 64;
  auto start = Clock::now();
  double elapsed = 0;
  while (elapsed < gSeconds) {
    // body receives consecutive indices across batches, which lets callers step through blocks or
    // alternate on i & 1.
    for (long i = 0; i < batch; ++i) body(calls + i);
    calls += batch;
    batch *= 2;
    elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  }
  return elapsed * 1e9 / static_cast<double>(calls);
}

// Blocks shaped like those of a photograph at ordinary quality: the DC term
// plus a few low-frequency terms, more of them in busy blocks; some blocks
// DC-only.
std::vector<int16_t> photoBlocks(int count, double dcOnlyShare, std::mt19937& rng) {
  // Coefficients that are never chosen stay zero, since the whole vector starts zeroed.
  std::vector<int16_t> blocks(static_cast<size_t>(count) * 64, 0);
  std::uniform_real_distribution<double> unit(0, 1);
  std::uniform_int_distribution<int> dc(-60, 60);
  for (int b = 0; b < count; ++b) {
    int16_t* blk = &blocks[static_cast<size_t>(b) * 64];
    blk[0] = static_cast<int16_t>(dc(rng));
    // A share dcOnlyShare of blocks keep only their DC term.
    if (unit(rng) < dcOnlyShare) continue;
    double busy = unit(rng);
    for (int k = 1; k < 64; ++k) {
      // Index k is read as row v = k / 8 and column u = k % 8.
      int u = k % 8, v = k / 8;
      // The chance falls with frequency. With busy = 1, the term at u+v = 1 is set with p = 0.45,
      // and the term at u+v = 14 with p = 0.06.
      double p = busy * 0.9 / (1 + u + v);
      if (unit(rng) < p) {
        // Magnitudes also shrink with frequency: up to 15 at u+v = 1, but only 1 or 2 at u+v = 14.
        int mag = 1 + static_cast<int>(unit(rng) * 30 / (1 + u + v));
        blk[k] = static_cast<int16_t>(unit(rng) < 0.5 ? -mag : mag);
      }
    }
  }
  return blocks;
}

void quantTable(uint16_t q[64]) {
  // Steps rise from 4 at DC by 3 for each unit of u+v, reaching 46 at k = 63.
  for (int k = 0; k < 64; ++k) q[k] = static_cast<uint16_t>(4 + 3 * (k % 8 + k / 8));
}

struct Pair {
  double vector, plain;
};

Pair benchIdct(const std::vector<int16_t>& blocks, int count) {
  uint16_t quant[64];
  quantTable(quant);
  // Rows are 512 bytes apart, and block b is written at column (b % 64) * 8.
  std::vector<uint8_t> out(64 * 8 * 64);  // 64 blocks side by side
  const std::ptrdiff_t stride = 64 * 8;
  auto run = [&](auto fn) {
    return timePerCall([&](long i) {
      // The call index cycles through all count blocks, so each block is decoded in turn.
      int b = static_cast<int>(i % count);
      fn(&blocks[static_cast<size_t>(b) * 64], quant, &out[(b % 64) * 8], stride);
    });
  };
  // The vector and portable forms run over the same blocks, table and output buffer.
  Pair p{run(fnw::inverseDct), run(fnw::portable::inverseDct)};
  gSink = out[7];
  return p;
}

std::vector<uint8_t> randomBytes(size_t n, std::mt19937& rng) {
  std::vector<uint8_t> v(n);
  std::uniform_int_distribution<int> d(0, 255);
  for (auto& b : v) b = static_cast<uint8_t>(d(rng));
  return v;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) gSeconds = std::atof(argv[1]);
  std::mt19937 rng(1);
  const int kBlocks = 4096;

  std::printf("inverse DCT (ns per block)        vector   plain\n");
  // All three sets draw from the one generator in turn, so they hold different values; they differ
  // only in their DC-only share of 25%, 0% and 100%.
  auto typical = photoBlocks(kBlocks, 0.25, rng);
  auto busy = photoBlocks(kBlocks, 0.0, rng);
  auto flat = photoBlocks(kBlocks, 1.0, rng);
  Pair idctTypical = benchIdct(typical, kBlocks);
  Pair idctBusy = benchIdct(busy, kBlocks);
  Pair idctFlat = benchIdct(flat, kBlocks);
  std::printf("  typical (25%% DC-only)          %7.2f %7.2f\n", idctTypical.vector, idctTypical.plain);
  std::printf("  no DC-only blocks               %7.2f %7.2f\n", idctBusy.vector, idctBusy.plain);
  std::printf("  DC-only blocks                  %7.2f %7.2f\n", idctFlat.vector, idctFlat.plain);

  const int inWidth = 3000;
  auto cur = randomBytes(inWidth, rng), nearer = randomBytes(inWidth, rng);
  std::vector<uint8_t> out(2 * inWidth);
  // This divides the time per call by the samples or pixels one call writes.
  auto perOutput = [&](auto fn, int outputs) { return timePerCall(fn) / outputs; };
  std::printf("upsampling (ns per output sample) vector   plain\n");
  // h2v1 and h2v2 write 2 * inWidth samples from each input row, while h1v2 writes inWidth.
  Pair h2v1{perOutput([&](long) { fnw::upsampleH2V1Smooth(cur.data(), inWidth, out.data()); }, 2 * inWidth),
            perOutput([&](long) { fnw::portable::upsampleH2V1Smooth(cur.data(), inWidth, out.data()); },
                      2 * inWidth)};
  // i & 1 alternates the last argument between 0 and 1 on successive calls, so both values are
  // timed equally.
  Pair h1v2{perOutput([&](long i) { fnw::upsampleH1V2Smooth(cur.data(), nearer.data(), inWidth, out.data(), i & 1); },
                      inWidth),
            perOutput([&](long i) {
              fnw::portable::upsampleH1V2Smooth(cur.data(), nearer.data(), inWidth, out.data(), i & 1);
            }, inWidth)};
  Pair h2v2{perOutput([&](long i) { fnw::upsampleH2V2Smooth(cur.data(), nearer.data(), inWidth, out.data(), i & 1); },
                      2 * inWidth),
            perOutput([&](long i) {
              fnw::portable::upsampleH2V2Smooth(cur.data(), nearer.data(), inWidth, out.data(), i & 1);
            }, 2 * inWidth)};
  // Only one form of replicate is timed.
  double replicate = perOutput([&](long) { fnw::upsampleReplicate(cur.data(), inWidth, 2, out.data()); },
                               2 * inWidth);
  std::printf("  h2v1 smooth                     %7.3f %7.3f\n", h2v1.vector, h2v1.plain);
  std::printf("  h1v2 smooth                     %7.3f %7.3f\n", h1v2.vector, h1v2.plain);
  std::printf("  h2v2 smooth                     %7.3f %7.3f\n", h2v2.vector, h2v2.plain);
  std::printf("  replicate x2                    %7.3f\n", replicate);

  const int width = 6000;
  // Plane k is used by the YCCK conversion alone.
  auto y = randomBytes(width, rng), cb = randomBytes(width, rng), cr = randomBytes(width, rng),
       k = randomBytes(width, rng);
  std::vector<uint8_t> bgr(3 * width);
  auto perPixel = [&](auto fn) { return timePerCall(fn) / width; };
  std::printf("colour conversion (ns per pixel)  vector   plain\n");
  Pair ycc{perPixel([&](long) { fnw::convertYCbCrRow(y.data(), cb.data(), cr.data(), width, bgr.data()); }),
           perPixel([&](long) { fnw::portable::convertYCbCrRow(y.data(), cb.data(), cr.data(), width, bgr.data()); })};
  Pair grey{perPixel([&](long) { fnw::convertGreyRow(y.data(), width, bgr.data()); }),
            perPixel([&](long) { fnw::portable::convertGreyRow(y.data(), width, bgr.data()); })};
  // The RGB row reuses the y, cb and cr planes as its three inputs.
  Pair rgb{perPixel([&](long) { fnw::convertRgbRow(y.data(), cb.data(), cr.data(), width, bgr.data()); }),
           perPixel([&](long) { fnw::portable::convertRgbRow(y.data(), cb.data(), cr.data(), width, bgr.data()); })};
  double ycck = perPixel([&](long) {
    fnw::convertYcckRow(y.data(), cb.data(), cr.data(), k.data(), width, bgr.data());
  });
  std::printf("  YCbCr                           %7.3f %7.3f\n", ycc.vector, ycc.plain);
  std::printf("  grey                            %7.3f %7.3f\n", grey.vector, grey.plain);
  std::printf("  RGB / CMYK                      %7.3f %7.3f\n", rgb.vector, rgb.plain);
  std::printf("  YCCK                            %7.3f\n", ycck);
  gSink = bgr[5];

  // 6000 x 4000 4:2:0: 375,000 luma and 187,500 chroma blocks; two chroma
  // planes upsampled h2v2 to 24 M samples each; 24 M pixels converted.
  const double blocks = 562500, pixels = 24e6;
  // This multiplies the typical-block IDCT, two h2v2 planes and YCbCr conversion by their counts,
  // then divides by 1e6 to get ms. With 50 ns per block, 0.5 ns per sample and 1 ns per pixel,
  // that gives 28.1 + 24 + 24 = 76.1 ms.
  double vectorMs = (blocks * idctTypical.vector + 2 * pixels * h2v2.vector + pixels * ycc.vector) / 1e6;
  double plainMs = (blocks * idctTypical.plain + 2 * pixels * h2v2.plain + pixels * ycc.plain) / 1e6;
  std::printf("6000x4000 4:2:0 kernels total (ms): vector %.1f, plain %.1f\n", vectorMs, plainMs);
  return 0;
}
