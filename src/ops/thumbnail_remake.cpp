#include "ops/thumbnail_remake.h"

#include <algorithm>
#include <cmath>

#include "codec/coefficient_reader.h"
#include "codec/idct.h"
#include "codec/metadata_writer.h"
#include "codec/pass_destination.h"
#include "ops/forward_dct.h"
#include "ops/transform_dispatch.h"

namespace fnw {

namespace {

int ceilDiv(long a, long b) { return static_cast<int>((a + b - 1) / b); }

bool colourUsable(ColourType colour, std::size_t components) {
  return (colour == ColourType::Grey && components == 1) ||
         (colour == ColourType::YCbCr && components == 3);
}

// The old thumbnail's coefficients. A thumbnail the reader had to patch up
// (cut short, stray bytes) is damaged and is left to the user as it is.
bool readThumbnail(const uint8_t* data, std::size_t size, CoefficientImage& out) {
  if (data == nullptr || size < 4 || data[0] != 0xFF || data[1] != 0xD8) return false;
  std::vector<uint8_t> stream(data, data + size);
  stream.push_back(0xFF);
  stream.push_back(0xD9);
  SilentSink silent;
  if (!readCoefficients(stream.data(), stream.size(), silent, out)) return false;
  return out.errorCode == 0 && !out.frame.arithmetic && out.frame.precision == 8 &&
         out.planes.size() == out.frame.components.size() &&
         colourUsable(out.colourType, out.planes.size());
}

// A coarser copy for a block without room: every table step multiplied by
// 2^attempt (at most 255, the baseline limit), the coefficients rounded to
// the new steps.
void coarsen(CoefficientImage& image, int attempt) {
  if (attempt <= 0) return;
  const QuantTableSet before = image.quant;
  for (std::size_t t = 0; t < image.quant.values.size(); ++t) {
    for (uint16_t& q : image.quant.values[t]) {
      q = static_cast<uint16_t>(std::min(255, std::max<int>(1, q) << attempt));
    }
  }
  for (std::size_t i = 0; i < image.planes.size(); ++i) {
    const int table = image.frame.components[i].quantTable;
    if (table < 0 || table > 3) continue;
    const QuantValues& from = before.values[static_cast<std::size_t>(table)];
    const QuantValues& to = image.quant.values[static_cast<std::size_t>(table)];
    CoefficientVector& coef = image.planes[i].coef;
    for (std::size_t n = 0; n < coef.size(); ++n) {
      const std::size_t k = n % 64;
      const long value = static_cast<long>(coef[n]) * std::max<int>(1, from[k]);
      const long step = to[k];
      const long rounded = value >= 0 ? (value + step / 2) / step : -((step / 2 - value) / step);
      coef[n] = static_cast<int16_t>(rounded);
    }
  }
}

bool encode(CoefficientImage& image, std::vector<uint8_t>& out) {
  EncodeJob job;
  int code = 0;
  if (!buildDestination(image, image.colourType, image.quant, image.frame.width,
                        image.frame.height, job, code)) {
    return false;
  }
  for (std::size_t i = 0; i < job.components.size(); ++i) job.components[i].blocks = &image.planes[i];
  job.options.optimise = true;
  OutputBuffer buffer;
  writeFileHeader(buffer);
  if (!writeFrameAndScans(job, buffer, code)) return false;
  out = buffer.take();
  return true;
}

// The old thumbnail turned by the pass that turns pictures.
bool turnedStream(const uint8_t* data, std::size_t size, EditOp op, std::vector<uint8_t>& out) {
  OpenImage work;
  work.jpegBuffer.assign(data, data + size);
  work.jpegBuffer.push_back(0xFF);
  work.jpegBuffer.push_back(0xD9);
  SaveRequest r;
  r.image = &work;
  r.op = op;
  r.factsFromStream = true;
  r.optimise = true;
  r.keepComment = r.keepExif = r.keepOther = false;
  r.keepThumbnail = true;
  SilentSink silent;
  if (!runSavePass(r, silent)) return false;
  out = std::move(work.jpegBuffer);
  return true;
}

// One component of the written picture at a reduced scale: the block means
// (the DC terms alone) of a large picture, every sample of a small one.
struct ReducedPlane {
  std::vector<uint8_t> samples;
  int width = 0;
  int height = 0;
  int stride = 0;
  double pixelsPerSampleX = 1;  // picture pixels one sample covers
  double pixelsPerSampleY = 1;
  uint8_t at(int x, int y) const {
    return samples[static_cast<std::size_t>(y) * static_cast<std::size_t>(stride) +
                   static_cast<std::size_t>(x)];
  }
};

bool reducePlane(const EncodeJob& picture, std::size_t k, bool blockMeans, ReducedPlane& out) {
  int hmax = 1, vmax = 1;
  for (const EncodeComponent& c : picture.components) {
    hmax = std::max(hmax, c.h);
    vmax = std::max(vmax, c.v);
  }
  const EncodeComponent& c = picture.components[k];
  if (c.blocks == nullptr || c.quantTable < 0 || c.quantTable > 3) return false;
  const int sampleW = ceilDiv(static_cast<long>(picture.width) * c.h, hmax);
  const int sampleH = ceilDiv(static_cast<long>(picture.height) * c.v, vmax);
  const int blocksW = ceilDiv(sampleW, 8);
  const int blocksH = ceilDiv(sampleH, 8);
  const BlockArray& blocks = *c.blocks;
  if (blocks.blocksWide < blocksW || blocks.blocksHigh < blocksH ||
      blocks.coef.size() < static_cast<std::size_t>(blocks.blocksWide) * blocks.blocksHigh * 64) {
    return false;
  }
  const QuantValues& q = picture.quant.values[static_cast<std::size_t>(c.quantTable)];
  const double perSampleX = static_cast<double>(hmax) / c.h;
  const double perSampleY = static_cast<double>(vmax) / c.v;
  if (blockMeans) {
    out.width = out.stride = blocksW;
    out.height = blocksH;
    out.pixelsPerSampleX = 8 * perSampleX;
    out.pixelsPerSampleY = 8 * perSampleY;
    out.samples.resize(static_cast<std::size_t>(blocksW) * blocksH);
    for (int row = 0; row < blocksH; ++row) {
      for (int col = 0; col < blocksW; ++col) {
        // The DC term is eight times the block's mean less 128.
        const long mean = std::lround(blocks.block(row, col)[0] * static_cast<double>(q[0]) / 8.0);
        out.samples[static_cast<std::size_t>(row) * blocksW + col] =
            static_cast<uint8_t>(std::clamp(mean + 128, 0L, 255L));
      }
    }
    return true;
  }
  out.stride = blocksW * 8;
  out.width = sampleW;
  out.height = sampleH;
  out.pixelsPerSampleX = perSampleX;
  out.pixelsPerSampleY = perSampleY;
  out.samples.resize(static_cast<std::size_t>(out.stride) * blocksH * 8);
  for (int row = 0; row < blocksH; ++row) {
    for (int col = 0; col < blocksW; ++col) {
      uint8_t* to = out.samples.data() + static_cast<std::size_t>(row) * 8 * out.stride + col * 8;
      inverseDct(blocks.block(row, col), q.data(), to, out.stride);
    }
  }
  return true;
}

// The mean of the reduced samples under [a0, a1) x [b0, b1) (sample units).
uint8_t boxMean(const ReducedPlane& p, double a0, double a1, double b0, double b1) {
  const int x0 = std::clamp(static_cast<int>(std::floor(a0)), 0, p.width - 1);
  const int y0 = std::clamp(static_cast<int>(std::floor(b0)), 0, p.height - 1);
  const int x1 = std::clamp(static_cast<int>(std::ceil(a1)), x0 + 1, p.width);
  const int y1 = std::clamp(static_cast<int>(std::ceil(b1)), y0 + 1, p.height);
  long sum = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) sum += p.at(x, y);
  }
  const long count = static_cast<long>(x1 - x0) * (y1 - y0);
  return static_cast<uint8_t>((sum + count / 2) / count);
}

// Fills the thumbnail component `c` (sampled h x v of hmax x vmax) from a
// reduced picture component, each thumbnail sample the mean of the picture
// area it stands for.
void fillComponent(const FrameInfo& frame, const FrameComponent& c, const QuantValues& quant,
                   const ReducedPlane& source, double pictureX, double pictureY,
                   BlockArray& blocks) {
  const int sw = c.sampleWidth;
  const int sh = c.sampleHeight;
  // Picture pixels per thumbnail sample, then reduced samples per one.
  const double stepX = pictureX * frame.hmax / c.h / source.pixelsPerSampleX;
  const double stepY = pictureY * frame.vmax / c.v / source.pixelsPerSampleY;
  std::vector<uint8_t> plane(static_cast<std::size_t>(sw) * sh);
  for (int y = 0; y < sh; ++y) {
    for (int x = 0; x < sw; ++x) {
      plane[static_cast<std::size_t>(y) * sw + x] =
          boxMean(source, x * stepX, (x + 1) * stepX, y * stepY, (y + 1) * stepY);
    }
  }
  uint8_t samples[64];
  int32_t transformed[64];
  for (int row = 0; row < blocks.blocksHigh; ++row) {
    for (int col = 0; col < blocks.blocksWide; ++col) {
      // Padding repeats the last row and column, as encoders pad edges.
      for (int yy = 0; yy < 8; ++yy) {
        const int y = std::min(row * 8 + yy, sh - 1);
        for (int xx = 0; xx < 8; ++xx) {
          const int x = std::min(col * 8 + xx, sw - 1);
          samples[yy * 8 + xx] = plane[static_cast<std::size_t>(y) * sw + x];
        }
      }
      forwardDct(samples, transformed);
      quantiseBlock(transformed, quant, blocks.block(row, col));
    }
  }
}

// A new thumbnail of the written picture with the old one's layout and
// tables.
bool madeFromPicture(const CoefficientImage& old, const EncodeJob& picture,
                     CoefficientImage& thumb) {
  if (picture.width <= 0 || picture.height <= 0 ||
      !colourUsable(picture.colourSpace, picture.components.size())) {
    return false;
  }
  const ThumbnailSize size =
      thumbnailSizeFor(picture.width, picture.height, old.frame.width, old.frame.height);
  thumb.frame = old.frame;
  thumb.frame.width = size.width;
  thumb.frame.height = size.height;
  thumb.frame.sofMarker = 0xC0;
  thumb.frame.progressive = false;
  thumb.frame.hasMultipleScans = false;
  thumb.frame.computeGeometry();
  thumb.quant = old.quant;
  thumb.colourType = old.colourType;

  // The block means suffice while they are at least as many as the
  // thumbnail's pixels; a smaller picture is decoded whole.
  const bool blockMeans = ceilDiv(picture.width, 8) >= size.width &&
                          ceilDiv(picture.height, 8) >= size.height;
  const double pictureX = static_cast<double>(picture.width) / size.width;
  const double pictureY = static_cast<double>(picture.height) / size.height;
  thumb.planes.clear();
  thumb.planes.resize(thumb.frame.components.size());
  for (std::size_t j = 0; j < thumb.frame.components.size(); ++j) {
    const FrameComponent& c = thumb.frame.components[j];
    if (c.quantTable < 0 || c.quantTable > 3 ||
        !thumb.planes[j].allocate(thumb.frame.mcusPerRow * c.h, thumb.frame.mcuRows * c.v)) {
      return false;
    }
    // Colour planes a grey picture lacks stay zero: neutral grey.
    if (j >= picture.components.size()) continue;
    ReducedPlane source;
    if (!reducePlane(picture, j, blockMeans, source)) return false;
    fillComponent(thumb.frame, c, thumb.quant.values[static_cast<std::size_t>(c.quantTable)],
                  source, pictureX, pictureY, thumb.planes[j]);
  }
  return true;
}

}  // namespace

ThumbnailSize thumbnailSizeFor(int pictureWidth, int pictureHeight, int boxWidth, int boxHeight) {
  const long bw = std::clamp(boxWidth, 1, kThumbnailMaxSide);
  const long bh = std::clamp(boxHeight, 1, kThumbnailMaxSide);
  const long pw = std::max(pictureWidth, 1);
  const long ph = std::max(pictureHeight, 1);
  ThumbnailSize s;
  if (bw * ph <= bh * pw) {  // the width fills the box
    s.width = static_cast<int>(bw);
    s.height = static_cast<int>((bw * ph + pw / 2) / pw);
  } else {
    s.height = static_cast<int>(bh);
    s.width = static_cast<int>((bh * pw + ph / 2) / ph);
  }
  s.width = std::max(s.width, 1);
  s.height = std::max(s.height, 1);
  return s;
}

bool remakeExifThumbnail(const uint8_t* old, std::size_t size, const ThumbnailPlan& plan,
                         int attempt, std::vector<uint8_t>& fresh) {
  CoefficientImage original;
  if (!readThumbnail(old, size, original)) return false;
  CoefficientImage result;
  switch (plan.change) {
    case ThumbnailChange::Keep:
      return false;
    case ThumbnailChange::Turn: {
      if (!turnedStream(old, size, plan.turn, fresh)) return false;
      if (attempt == 0) return true;
      if (!readThumbnail(fresh.data(), fresh.size(), result)) return false;
      break;
    }
    case ThumbnailChange::Remake:
      if (plan.picture == nullptr || !madeFromPicture(original, *plan.picture, result)) return false;
      break;
  }
  coarsen(result, attempt);
  return encode(result, fresh);
}

}  // namespace fnw
