/*
 * Backs the hole-filling dialog. The model keeps the decoded picture by reference, the
 * sensitivity, the found or loaded entries, the selected row and the list file path. find and
 * loadList replace the entries and select the first row. setSize recomputes the selected entry's
 * correction, and both previews are built from the picture with that correction laid over it, the
 * right one magnifying the left. accept and reject write the list path back to the settings;
 * accept also stores the sensitivity and hands over only the entries whose correction has been
 * computed.
 */
#include "shell/core/hole_dialog_model.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "ops/hole_list.h"

namespace fnw::shell {
namespace {

bool fileExists(const std::string& path) {
  // An empty path is refused before the filesystem is asked; the error_code overload keeps a
  // failing lookup from throwing, so the file simply counts as absent.
  if (path.empty()) return false;
  std::error_code ec;
  return std::filesystem::is_regular_file(std::filesystem::u8path(path), ec);
}

std::string printed(const char* format, int value) {
  // One int needs at most 11 characters, so 32 bytes hold any of the formats used here; snprintf
  // would truncate rather than overrun.
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// The list path without its extension, as the save dialog starts from it.
std::string withoutExtension(const std::string& path) {
  // A dot before the last slash belongs to a directory name: "a.b/list" comes back whole, while
  // "a/list.aul" becomes "a/list".
  const std::size_t slash = path.find_last_of('/');
  const std::size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path;
  return path.substr(0, dot);
}

std::string withListExtension(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::size_t dot = path.find_last_of('.');
  // Unlike withoutExtension, a dot right after the last slash does not count, so "dir/.x" gets the
  // list extension appended while "dir/x.txt" is kept as typed.
  const bool hasExtension =
      dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
  if (hasExtension) return path;
  return path + "." + std::string(kHoleListExtension);
}

}  // namespace

// Formats the count of list lines that loadList left out into the fixed message.
std::string holesOutsideMessage(int count) {
  char message[160];
  std::snprintf(message, sizeof message,
                "リストの %d 個の穴は画像の外にあるため、読み込みませんでした。", count);
  return message;
}

// A stored FHTH outside 1..255 falls back to kDefaultHoleSensitivity, and a stored list path is
// kept only if it still names a regular file, so autoEnabled starts false otherwise.
HoleDialogModel::HoleDialogModel(const PixelImage& picture, const settings::Settings& s)
    : picture_(picture),
      sensitivity_(s.FHTH >= kSensitivityLow && s.FHTH <= kSensitivityHigh
                       ? s.FHTH
                       : kDefaultHoleSensitivity),
      listFile_(fileExists(s.HoleList) ? s.HoleList : std::string()) {}

bool HoleDialogModel::find(std::string_view sensitivityText, MessageSink& sink) {
  // The text is checked before anything changes, so a refusal keeps the sensitivity, the entries
  // and the selection as they were.
  const RangedNumber n = parseRangedNumber(sensitivityText, kSensitivityLow, kSensitivityHigh);
  if (!n.value) {
    sink.report(n.message);
    return false;
  }
  sensitivity_ = *n.value;
  // The selection is cleared before the search, so no row index is left pointing into a list that
  // the search empties.
  selected_ = -1;
  const bool ok = findHoles(picture_, sensitivity_, entries_, sink);
  // The first row is selected whenever any hole is listed, even if findHoles returned false.
  if (!entries_.empty()) selected_ = 0;
  return ok;
}

HoleRowText HoleDialogModel::rowText(int row) const {
  // at() throws for a row outside the list instead of reading past it; the number column counts
  // from 1, so row 0 shows "  1".
  const HoleEntry& e = entries_.at(static_cast<std::size_t>(row));
  HoleRowText t;
  t.number = printed("%3d", row + 1);
  t.top = printed("%d", e.y);
  t.left = printed("%d", e.x);
  // An uncorrected entry (size 0) leaves the size column blank.
  if (e.size != 0) t.size = printed("%d", e.size);
  return t;
}

// Any out-of-range row, including -1, clears the selection.
void HoleDialogModel::select(int row) { selected_ = (row >= 0 && row < rowCount()) ? row : -1; }

int HoleDialogModel::selectedSize() const {
  return selected_ >= 0 ? entries_[static_cast<std::size_t>(selected_)].size : 0;
}

bool HoleDialogModel::setSize(int size, MessageSink& sink) {
  // A call with no selection or a size outside 0..kMaxHoleSize is refused silently; only a square
  // leaving the picture is reported.
  if (selected_ < 0 || size < 0 || size > kMaxHoleSize) return false;
  HoleEntry& e = entries_[static_cast<std::size_t>(selected_)];
  if (size > 0 && !squareInside(holeSquare(e.x, e.y, size), picture_)) {
    sink.report(kSquareOutside);
    return false;
  }
  // Both sizes are set and the old correction pixels are dropped before the new correction is
  // computed, so size 0 leaves no correction and accept skips the entry.
  e.size = size;
  e.size2 = size;
  e.pixels = PixelImage{};
  // The square lies inside the picture here; the ring's sources just beyond
  // the picture's edge read as grey, as the preview around it shows them.
  if (size > 0) correctHole(picture_, e, HoleBounds::GreyOutside);
  return true;
}

PreviewImage HoleDialogModel::leftPreview(int width, int height) const {
  PreviewImage img;
  // Each side is rounded down to a multiple of 8 and a negative side becomes 0, so 203 x 150 gives
  // 200 x 144; the preview starts all grey, so any part beyond the picture stays grey.
  img.width = std::max(0, width) / 8 * 8;
  img.height = std::max(0, height) / 8 * 8;
  img.pixels.assign(static_cast<std::size_t>(img.width) * img.height, kPreviewGrey);
  if (selected_ < 0) return img;
  const HoleEntry& e = entries_[static_cast<std::size_t>(selected_)];
  // The origin puts the reference pixel (e.x, e.y) at the centre: with a 200-wide preview and e.x
  // = 50 the origin is -50, so the first 50 columns stay grey.
  const int originX = e.x - img.width / 2;
  const int originY = e.y - img.height / 2;
  // Converts a BGR triple to 0xRRGGBB and drops any point outside the preview.
  auto put = [&img](int i, int j, const uint8_t* bgr) {
    if (i < 0 || j < 0 || i >= img.width || j >= img.height) return;
    img.pixels[static_cast<std::size_t>(j) * img.width + i] =
        (uint32_t{bgr[2]} << 16) | (uint32_t{bgr[1]} << 8) | bgr[0];
  };
  // Only the overlap of the picture and the preview window is walked, clamped to the picture's
  // edges.
  const int x0 = std::max(0, originX);
  const int y0 = std::max(0, originY);
  const int x1 = std::min(picture_.width, originX + img.width);
  const int y1 = std::min(picture_.height, originY + img.height);
  for (int y = y0; y < y1; ++y) {
    const uint8_t* row = picture_.row(y);
    for (int x = x0; x < x1; ++x) put(x - originX, y - originY, row + static_cast<std::size_t>(x) * 3);
  }
  // The correction is drawn only when its pixel block matches its size, so an entry without a
  // computed correction shows the bare picture.
  if (e.size > 0 && e.pixels.width == e.size && e.pixels.height == e.size) {
    const PixelRect sq = holeSquare(e.x, e.y, e.size);
    for (int j = 0; j < e.size; ++j) {
      const uint8_t* row = e.pixels.row(j);
      for (int i = 0; i < e.size; ++i) {
        put(sq.left + i - originX, sq.top + j - originY, row + static_cast<std::size_t>(i) * 3);
      }
    }
  }
  return img;
}

PreviewImage HoleDialogModel::rightPreview(int width, int height) const {
  // Built from a left preview of the same size, so both previews always agree in size and centre.
  const PreviewImage left = leftPreview(width, height);
  PreviewImage img;
  img.width = left.width;
  img.height = left.height;
  img.pixels.resize(left.pixels.size());
  // The central eighth starts a sixteenth of the side before the centre, so
  // the reference pixel lands at the centre of the magnified picture too.
  const int fromX = left.width / 2 - left.width / 16;
  const int fromY = left.height / 2 - left.height / 16;
  // With a 200-wide preview, fromX = 100 - 12 = 88, and column i reads left column 88 + i / 8;
  // columns 96..103 show column 100, the centre, and the last column reads column 112.
  for (int j = 0; j < img.height; ++j) {
    for (int i = 0; i < img.width; ++i) {
      img.pixels[static_cast<std::size_t>(j) * img.width + i] =
          left.at(fromX + i / kPreviewZoom, fromY + j / kPreviewZoom);
    }
  }
  return img;
}

bool HoleDialogModel::chooseList(HoleListFileChooser& chooser) {
  const std::optional<std::string> path = chooser.openList(listFile_);
  // A cancelled or empty choice leaves the list file unchanged.
  if (!path || path->empty()) return false;
  listFile_ = *path;
  return true;
}

bool HoleDialogModel::saveList(HoleListFileChooser& chooser, MessageSink& sink) {
  // The chooser starts from the current list path stripped of its extension, or from an empty name
  // when there is no list file.
  const std::optional<std::string> chosen = chooser.saveList(withoutExtension(listFile_));
  if (!chosen || chosen->empty()) return false;
  const std::string path = withListExtension(*chosen);
  if (!saveHoleList(path, entries_, sink)) return false;
  // The list file changes only after the write succeeds, so a failed save keeps the old path.
  listFile_ = path;
  return true;
}

bool HoleDialogModel::loadList(MessageSink& sink) {
  // With no list file the button does nothing and reports nothing.
  if (listFile_.empty()) return false;
  std::vector<HoleEntry> loaded;
  if (!loadHoleList(listFile_, picture_, loaded, sink)) return false;
  // The lines as written, to tell how many were left out for lying outside
  // this picture (a list made on a larger or turned picture).
  const int written = static_cast<int>(readBatchHoleList(listFile_).size());
  entries_ = std::move(loaded);
  selected_ = entries_.empty() ? -1 : 0;
  // Written lines minus kept entries gives the number left out: 12 lines with 9 kept reports 3.
  const int outside = written - rowCount();
  if (outside > 0) sink.report(holesOutsideMessage(outside));
  return true;
}

std::optional<std::vector<HoleEntry>> HoleDialogModel::accept(std::string_view sensitivityText,
                                                              settings::Settings& s,
                                                              MessageSink& sink) const {
  // The sensitivity is checked again because the field may have been edited after the last search;
  // on refusal neither setting is written.
  const RangedNumber n = parseRangedNumber(sensitivityText, kSensitivityLow, kSensitivityHigh);
  if (!n.value) {
    sink.report(n.message);
    return std::nullopt;
  }
  s.FHTH = *n.value;
  s.HoleList = listFile_;
  std::vector<HoleEntry> fill;
  for (const HoleEntry& e : entries_) {
    // Holes that were listed but never given a computed correction are left out of the fill.
    if (e.size > 0 && !e.pixels.empty()) fill.push_back(e);
  }
  return fill;
}

}  // namespace fnw::shell
