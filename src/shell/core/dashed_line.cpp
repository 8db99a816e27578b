/*
 * Turns the view's outlines into runs of dashed window pixels. outlineLines picks the picture
 * lines for the current mode, taking them from rectangleLines or splitPictureLine. dashSegment
 * maps each line through the ViewGeometry into one window run clipped to the visible area, and
 * shifts its phase by the scroll so the black and white pattern stays put on the picture.
 * nextDashPhase advances the single phase on each timer tick, and dashSegments applies that one
 * phase to every line.
 */
#include "shell/core/dashed_line.h"

#include <algorithm>

namespace fnw::shell {

int nextDashPhase(int phase) {
  // Stepping by 4 from 1 gives 1, 5, 9, 13; the next step gives 17, which is above 15, so it
  // returns kFirstDashPhase.
  phase += 4;
  return phase > 15 ? kFirstDashPhase : phase;
}

std::vector<PictureLine> rectangleLines(const PixelRect& r, int pictureWidth, int pictureHeight) {
  // Example: right 640 on a 600-wide picture gives min(639, 599) = 599, so the line stays on the
  // last column.
  const int right = std::min(r.right - 1, pictureWidth - 1);
  const int bottom = std::min(r.bottom - 1, pictureHeight - 1);
  return {{r.left, r.top, right, r.top},
          {r.left, bottom, right, bottom},
          {r.left, r.top, r.left, bottom},
          {right, r.top, right, bottom}};
}

PictureLine splitPictureLine(const SplitLine& line) {
  switch (line.kind) {
    case LineKind::Horizontal: return {line.from, line.position, line.to, line.position};
    case LineKind::Vertical: return {line.position, line.from, line.position, line.to};
    case LineKind::Empty: break;
  }
  return {};
}

std::vector<PictureLine> outlineLines(const OutlineSource& source, int pictureWidth,
                                      int pictureHeight) {
  // A remembered crop comes before the mode, so in split mode the split lines are hidden while one
  // is remembered.
  if (source.rememberedCrop)
    return rectangleLines(source.rememberedRect, pictureWidth, pictureHeight);
  if (source.mode == EditMode::Crop) return rectangleLines(source.crop, pictureWidth, pictureHeight);
  std::vector<PictureLine> lines;
  // Modes other than Crop and Split, or a null lines pointer, give an empty list.
  if (source.mode == EditMode::Split && source.lines != nullptr) {
    for (const SplitLine& l : source.lines->slots())
      if (l.kind != LineKind::Empty) lines.push_back(splitPictureLine(l));
  }
  return lines;
}

namespace {

// The window position across the line: -1 when it lies outside the visible
// extent, the last visible pixel when it lies exactly on the far edge.
int acrossPosition(int window, int visible) {
  // Example: with 300 visible rows, a line at window y 300 is drawn at row 299; at 301 it gives -1
  // and is not drawn.
  if (window == visible) return visible - 1;
  return window >= 0 && window < visible ? window : -1;
}

}  // namespace

bool dashSegment(const ViewGeometry& view, const PictureLine& line, int phase, DashSegment& out) {
  const int visW = view.visibleWidth();
  const int visH = view.visibleHeight();
  // With no visible area there is nothing to draw.
  if (visW <= 0 || visH <= 0) return false;
  const bool horizontal = line.y1 == line.y2;
  if (!horizontal && line.x1 != line.x2) return false;  // outlines are never slanted
  int across = 0;
  int from = 0;
  int to = 0;
  int visibleAlong = 0;
  int scrollAlong = 0;
  if (horizontal) {
    across = acrossPosition(view.windowY(line.y1), visH);
    // min and max let the line's ends come in either order.
    from = view.windowX(std::min(line.x1, line.x2));
    to = view.windowX(std::max(line.x1, line.x2));
    visibleAlong = visW;
    scrollAlong = view.scrollX();
  } else {
    across = acrossPosition(view.windowX(line.x1), visW);
    from = view.windowY(std::min(line.y1, line.y2));
    to = view.windowY(std::max(line.y1, line.y2));
    visibleAlong = visH;
    scrollAlong = view.scrollY();
  }
  if (across < 0) return false;
  from = std::max(from, 0);
  to = std::min(to, visibleAlong - 1);
  // Both ends lie past the same side of the visible area, so no pixel of the line shows.
  if (from > to) return false;
  out.horizontal = horizontal;
  out.x = horizontal ? from : across;
  out.y = horizontal ? across : from;
  // Both ends are included: from 10 to 19 gives 10 pixels.
  out.length = to - from + 1;
  // Counting the phase from the picture's first display pixel keeps the
  // runs where they were on the picture when the view scrolls.
  out.phase = phase + scrollAlong + from;
  return true;
}

std::vector<DashSegment> dashSegments(const ViewGeometry& view,
                                      const std::vector<PictureLine>& lines, int phase) {
  std::vector<DashSegment> out;
  for (const PictureLine& l : lines) {
    DashSegment s;
    if (dashSegment(view, l, phase, s)) out.push_back(s);
  }
  return out;
}

}  // namespace fnw::shell
