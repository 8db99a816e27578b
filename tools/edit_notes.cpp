#include "edit_notes.h"

#include <algorithm>
#include <string>
#include <utility>

#include "codec/transform_request.h"
#include "ops/crop.h"
#include "ops/orientation.h"

namespace fnw::cli {

namespace {

// Sizes and rectangles as ImageMagick and jpegtran write them.
std::string size(int width, int height) {
  return std::to_string(width) + "x" + std::to_string(height);
}
std::string geometry(const PixelRect& r) {
  return size(r.width(), r.height()) + "+" + std::to_string(r.left) + "+" + std::to_string(r.top);
}

}  // namespace

void tellCropOutcome(const PictureGrid& picture, const PasteCropPlan& plan, const SaveOptions& save,
                     MessageSink& sink) {
  if (!save.hasCrop) return;
  // The save pass places the crop with planCrop; asking it here, with the
  // picture as the edits before have left it, tells what that pass will write.
  FrameInfo frame;
  frame.width = picture.width;
  frame.height = picture.height;
  frame.hmax = std::max(picture.mcuWidth / 8, 1);
  frame.vmax = std::max(picture.mcuHeight / 8, 1);
  TransformRequest request;
  request.rectangles.push_back(save.crop);
  const CropPlan placed = planCrop(frame, request);
  if (!placed.valid) return;  // the pass itself says it (error 18)
  const PixelRect& got = placed.source;
  if (plan.cutoff) {
    sink.report("cut-off " + std::to_string(plan.ratioW) + ":" + std::to_string(plan.ratioH) +
                " of " + size(frame.width, frame.height) + " writes " + geometry(got));
    return;
  }
  const PixelRect asked = {plan.left, plan.top, plan.left + plan.width, plan.top + plan.height};
  const auto same = [](const PixelRect& a, const PixelRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
  };
  if (same(got, asked)) return;
  const PixelRect& kept = save.crop;
  std::string why;
  // The batch moves a crop that sticks out back inside before the save sees
  // it; edit hands the typed start on and lets the save clip.
  if (kept.left != asked.left || kept.top != asked.top) why = "moved back inside the picture";
  if (placed.moved) {
    why += std::string(why.empty() ? "" : ", ") + "start moved onto the " +
           size(picture.mcuWidth, picture.mcuHeight) + " block grid";
  }
  if (kept.width() != asked.width() || kept.height() != asked.height()) {
    why += std::string(why.empty() ? "" : ", ") + "size cut to whole blocks";
  }
  if (got.right < got.left + kept.width() || got.bottom < got.top + kept.height()) {
    why += std::string(why.empty() ? "" : ", ") + "clipped at the picture's edge";
  }
  sink.report("crop " + geometry(asked) + " writes " + geometry(got) + " (" + why + ")");
}

void tellTurnTrim(const PictureGrid& picture, int choice, MessageSink& sink) {
  if (choice <= 0 || choice >= static_cast<int>(kOrientationCodes.size())) return;
  const OrientationCode code = kOrientationCodes[static_cast<std::size_t>(choice)];
  const int width = picture.width, height = picture.height;
  const int mcuW = picture.mcuWidth, mcuH = picture.mcuHeight;
  const std::string note = edgeNote(code, width, height, mcuW, mcuH);
  if (note.empty()) return;
  const EdgeRemainders cut = edgeRemainders(code, width, height, mcuW, mcuH);
  int newW = width - cut.right, newH = height - cut.bottom;
  // Choices 1, 3, 5 and 7 (90°, 270°, transverse, transposed) exchange the sides.
  if (choice % 2 == 1) std::swap(newW, newH);
  sink.report(note, size(width, height) + " becomes " + size(newW, newH));
}

}  // namespace fnw::cli
