/*
 * Applies the colour options to quantised DCT coefficients, without decoding them to pixels.
 * Components and tables are laid out first: colourOutputComponents and adjustColourLayout reshape
 * the destination's component list, and defineMissingTables gives each unset table steps of 1. The
 * coefficient steps then edit source.planes in place and change DC steps in job.quant to match.
 * Brightness keeps a BrightnessState between calls: a begin call records it, and each later shift
 * or cancel reads it. applyPreviewColours repeats invert, grey and tint on BGR preview pixels.
 */
#include "ops/colour_ops.h"

#include <algorithm>
#include <cstdio>

#include "codec/colour_convert.h"
#include "codec/save_driver.h"

namespace fnw {

namespace {

// True only when both the colour space and the component count match, so for example a YCbCr job
// with four components does not count as YCbCr.
bool isColour(const EncodeJob& job, ColourType type, std::size_t count) {
  return job.colourSpace == type && job.components.size() == count;
}

// Plain narrowing cast with no clamping: a value outside -32768..32767 does not saturate.
int16_t toInt16(int value) { return static_cast<int16_t>(value); }

// When the DC step of a table changes, the DC values of components that use
// that table but are not the one being shifted are rescaled so that their
// dequantised DC, and with it their colour, stays as it was.
bool sharesTable(const EncodeJob& job, const TransformSource& source, std::size_t i, int table) {
  // Checks i against all three arrays before reading the frame component, so lists of different
  // lengths are never overrun; an index missing from any of them counts as not sharing.
  return i < job.components.size() && i < source.planes.size() &&
         i < source.frame.components.size() && source.frame.components[i].quantTable == table;
}

void rescaleSharingComponents(const EncodeJob& job, TransformSource& source, int table,
                              int oldStep, int newStep) {
  // Equal steps leave nothing to change, and a step of 0 or below would divide by zero further
  // down.
  if (oldStep == newStep || newStep <= 0) return;
  // Starts at 1 because component 0 is the shifted one, and the caller handles it.
  for (std::size_t i = 1; i < source.planes.size(); ++i) {
    if (!sharesTable(job, source, i, table)) continue;
    auto& coef = source.planes[i].coef;
    for (std::size_t k = 0; k < coef.size(); k += 64) {
      // Dequantises each block's DC (every 64th value) with the old step and requantises it with
      // the new one. Coef 10 at step 16 is level 160, which stays 160 at step 1, and (160 + 8) /
      // 16 gives back 10. Halves round away from zero, so level -25 at step 10 gives -3.
      const int level = coef[k] * oldStep;
      // Round to nearest; exact whenever the values were scaled up before.
      const int q = level >= 0 ? (level + newStep / 2) / newStep : -((-level + newStep / 2) / newStep);
      coef[k] = toInt16(q);
    }
  }
}

}  // namespace

bool singleColourOffered(ColourType colour) {
  return colour == ColourType::Grey || colour == ColourType::YCbCr || colour == ColourType::YCCK;
}

bool brightnessOffered(ColourType colour) {
  return colour == ColourType::Grey || colour == ColourType::YCbCr;
}

BrightnessRange brightnessSliderRange(const DcRange& dc) {
  BrightnessRange r;
  // Truncating division. A luma DC range of -400..1000 gives a slider of -200..125, and because
  // each unit adds 8 to every DC, -200 moves -400 to exactly -2000.
  r.minimum = (-2000 - dc.minimum) / 8;
  r.maximum = (2000 - dc.maximum) / 8;
  return r;
}

std::string brightnessLabel(int value) {
  char text[48];
  // Only positive values get an explicit plus; 0 and negatives print as %d does. snprintf keeps
  // the text within the 48-byte buffer.
  std::snprintf(text, sizeof text, value > 0 ? "明度： +%d" : "明度： %d", value);
  return text;
}

int colourOutputComponents(ColourFlags flags, ColourType colour, int sourceComponents,
                           bool& toggleInvert) {
  // Cleared first so every return, including the fall-through ones, reports it.
  toggleInvert = false;
  // Grey wins over tint for a YCbCr or YCCK source. For other sources the grey flag leaves the
  // count alone, and tint is tried next.
  if (hasFlag(flags, ColourFlags::Grey)) {
    if (colour == ColourType::YCbCr && sourceComponents == 3) return 1;
    if (colour == ColourType::YCCK && sourceComponents == 4) {
      toggleInvert = true;
      return 1;
    }
  }
  // Tint always yields three components whatever the source; only a four-component YCCK source
  // toggles invert.
  if (hasFlag(flags, ColourFlags::Tint)) {
    if (colour == ColourType::YCCK && sourceComponents == 4) toggleInvert = true;
    return 3;
  }
  return sourceComponents;
}

bool adjustColourLayout(EncodeJob& job, ColourFlags flags, int& errorCode) {
  const bool grey = hasFlag(flags, ColourFlags::Grey);
  const bool tint = hasFlag(flags, ColourFlags::Tint);
  // With neither flag the layout stays as it is. errorCode is written only on failure.
  if (!grey && !tint) return true;
  if (grey) {
    if (!isColour(job, ColourType::YCbCr, 3) && !isColour(job, ColourType::Grey, 1) &&
        !isColour(job, ColourType::YCCK, 4)) {
      errorCode = kErrColourNotAllowed;
      return false;
    }
    // Grey keeps the first component's data and quant table, renumbered 1, unsubsampled, on
    // Huffman tables 0.
    EncodeComponent y = job.components[0];
    y.id = 1;
    y.h = y.v = 1;
    y.dcTable = y.acTable = 0;
    job.components.assign(1, y);
    job.colourSpace = ColourType::Grey;
  }
  if (tint) {
    if (!isColour(job, ColourType::YCCK, 4) && !isColour(job, ColourType::YCbCr, 3) &&
        !isColour(job, ColourType::Grey, 3)) {
      errorCode = kErrColourNotAllowed;
      return false;
    }
    // Each accepted layout has at least three components, so this copy stays in range. A fourth
    // YCCK component is dropped. Component 0 keeps its sampling and quant table, while both chroma
    // components become 1x1 and share quant table 1 and Huffman tables 1.
    std::vector<EncodeComponent> c(job.components.begin(), job.components.begin() + 3);
    c[0].id = 1;
    c[0].dcTable = c[0].acTable = 0;
    for (int i = 1; i < 3; ++i) {
      c[i].id = static_cast<uint8_t>(i + 1);
      c[i].h = c[i].v = 1;
      c[i].quantTable = 1;
      c[i].dcTable = c[i].acTable = 1;
    }
    job.components = std::move(c);
    job.colourSpace = ColourType::YCbCr;
  }
  return true;
}

void defineMissingTables(EncodeJob& job) {
  for (const EncodeComponent& c : job.components) {
    // Only table indices 0..3 are handled; others are skipped. A table used by several components
    // is filled once, because later ones see it as defined.
    if (c.quantTable < 0 || c.quantTable > 3 || job.quant.defined[c.quantTable]) continue;
    job.quant.values[c.quantTable].fill(1);
    job.quant.defined[c.quantTable] = true;
  }
}

bool applyBrightness(EncodeJob& job, TransformSource& source, int argument,
                     BrightnessState* state, int& errorCode) {
  if (source.planes.empty() || source.planes[0].coef.empty() || job.components.empty() ||
      state == nullptr) {
    errorCode = kErrMissingBlocks;
    return false;
  }
  auto& coef = source.planes[0].coef;
  // Each block holds 64 coefficients, so the DC of block k is at index k * 64.
  const std::size_t blocks = coef.size() / 64;
  const int table = job.components[0].quantTable;
  // A reference: writing step changes the DC step of the first component's table in the job
  // itself, and every component using that table shares it.
  uint16_t& step = job.quant.values[table][0];
  // Kept so the sharing planes can be rescaled from the step in force before this call.
  const int oldStep = step;

  if (argument == kBrightnessBegin) {
    // Begin only records: block DCs, the step and the sharing planes' DCs. Coefficients and the
    // table are left as they are.
    state->savedDc.resize(blocks);
    for (std::size_t k = 0; k < blocks; ++k) state->savedDc[k] = coef[k * 64];
    state->savedStep = step;
    // Indexed by plane; planes that do not share the table keep an empty entry.
    state->savedSharingDc.assign(source.planes.size(), {});
    for (std::size_t i = 1; i < source.planes.size(); ++i) {
      if (!sharesTable(job, source, i, table)) continue;
      const auto& other = source.planes[i].coef;
      auto& saved = state->savedSharingDc[i];
      saved.resize(other.size() / 64);
      for (std::size_t k = 0; k < saved.size(); ++k) saved[k] = other[k * 64];
    }
    state->saved = true;
    return true;
  }
  // Shifts and the cancel work from the copy of the begin; without one (or
  // with one of another picture) there is nothing they may read.
  if (!state->saved || state->savedDc.size() != blocks) {
    errorCode = kErrMissingBlocks;
    return false;
  }
  if (argument == kBrightnessCancel) {
    for (std::size_t k = 0; k < blocks; ++k) coef[k * 64] = state->savedDc[k];
    step = state->savedStep;
    // The components sharing the table get their own values back, when the
    // copy fits them (it always does for the picture of the begin).
    bool fits = state->savedSharingDc.size() == source.planes.size();
    // The copy fits only if the plane count matches and each sharing plane has as many blocks as
    // were recorded; the first mismatch ends the loop.
    for (std::size_t i = 1; fits && i < source.planes.size(); ++i) {
      fits = !sharesTable(job, source, i, table) ||
             state->savedSharingDc[i].size() == source.planes[i].coef.size() / 64;
    }
    // On a mismatch the sharing planes are instead rescaled from the current step back to the
    // saved one, by the call at the end.
    if (fits) {
      for (std::size_t i = 1; i < source.planes.size(); ++i) {
        if (!sharesTable(job, source, i, table)) continue;
        auto& other = source.planes[i].coef;
        const auto& saved = state->savedSharingDc[i];
        for (std::size_t k = 0; k < saved.size(); ++k) other[k * 64] = saved[k];
      }
      return true;
    }
  } else {
    // 16-bit arithmetic without clipping: the slider's range keeps every DC
    // within -2000..2000.
    const int saved = state->savedStep;
    for (std::size_t k = 0; k < blocks; ++k) {
      // Each shift starts from the saved DC, so shifts replace one another rather than add up.
      // Saved DC 12 at step 16 with argument 5 gives 12 * 16 + 40 = 232.
      coef[k * 64] = toInt16(state->savedDc[k] * saved + 8 * argument);
    }
    // The DCs now hold dequantised values, hence step 1. The sharing planes are scaled to step 1
    // below; on later shifts oldStep is already 1, so that call does nothing.
    step = 1;
  }
  rescaleSharingComponents(job, source, table, oldStep, step);
  return true;
}

bool applyInvert(TransformSource& source, int& errorCode) {
  // Negating every coefficient mirrors each sample of every frame component about the mid-level.
  for (std::size_t i = 0; i < source.frame.components.size(); ++i) {
    // A missing or empty plane fails the call, but the planes before it have already been negated.
    if (i >= source.planes.size() || source.planes[i].coef.empty()) {
      errorCode = kErrMissingBlocks;
      return false;
    }
    for (int16_t& c : source.planes[i].coef) c = toInt16(-c);
  }
  return true;
}

bool applyTint(EncodeJob& job, TransformSource& source, int tintCb, int tintCr, int& errorCode) {
  // A tint of 10 gives DC 80, stored with step 1 below, which is chroma level 138 on the (level -
  // 128) * 8 scale.
  const int dc[2] = {8 * tintCb, 8 * tintCr};
  for (int i = 1; i <= 2; ++i) {
    if (static_cast<std::size_t>(i) >= source.planes.size() || source.planes[i].coef.empty()) {
      errorCode = kErrMissingBlocks;
      return false;
    }
    auto& coef = source.planes[i].coef;
    // Plane 1 is flattened before plane 2 is checked, so a missing plane 2 fails with plane 1
    // already changed.
    std::fill(coef.begin(), coef.end(), int16_t{0});
    for (std::size_t k = 0; k < coef.size(); k += 64) coef[k] = toInt16(dc[i - 1]);
  }
  // The flat DC values are stored unquantised.
  job.quant.values[1][0] = 1;
  job.quant.values[2][0] = 1;
  return true;
}

void applyPreviewColours(PixelImage& image, ColourFlags flags, int tintCb, int tintCr) {
  const bool invert = hasFlag(flags, ColourFlags::Invert);
  const bool grey = hasFlag(flags, ColourFlags::Grey);
  // Grey also wins over tint here: with both flags, only grey is applied.
  const bool tint = !grey && hasFlag(flags, ColourFlags::Tint);
  if (!invert && !grey && !tint) return;
  const ColourTables& t = colourTables();
  // The tint is clamped to a table index in 0..255, centred on 128.
  const int cb = std::clamp(128 + tintCb, 0, 255);
  const int cr = std::clamp(128 + tintCr, 0, 255);
  const int addR = t.crToRed[cr];
  // The two green entries are summed and shifted right by 16 before use, while the red and blue
  // entries are used as they are.
  const int addG = (t.cbToGreen[cb] + t.crToGreen[cr]) >> 16;
  const int addB = t.cbToBlue[cb];
  for (int y = 0; y < image.height; ++y) {
    uint8_t* p = image.row(y);
    // Pixels are three bytes in B, G, R order, so p[2] is red.
    for (int x = 0; x < image.width; ++x, p += 3) {
      if (invert) {
        // Inversion comes first, so grey and tint work on the inverted colours.
        p[0] = static_cast<uint8_t>(~p[0]);
        p[1] = static_cast<uint8_t>(~p[1]);
        p[2] = static_cast<uint8_t>(~p[2]);
      }
      if (!grey && !tint) continue;
      // Weights 30/59/11 for red, green and blue. R 200, G 100, B 50 gives 12450 / 100 = 124.
      const int lum = (30 * p[2] + 59 * p[1] + 11 * p[0]) / 100;
      if (grey) {
        p[0] = p[1] = p[2] = static_cast<uint8_t>(lum);
      } else {
        // Tint keeps each pixel's luminance and adds the same offsets to every pixel, clamped to
        // 0..255.
        p[2] = static_cast<uint8_t>(std::clamp(lum + addR, 0, 255));
        p[1] = static_cast<uint8_t>(std::clamp(lum + addG, 0, 255));
        p[0] = static_cast<uint8_t>(std::clamp(lum + addB, 0, 255));
      }
    }
  }
}

}  // namespace fnw
