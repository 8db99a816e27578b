/*
 * Works out the save dialog's options area from the open file and the settings. The constructor
 * first finds which kinds of metadata the file carries, then seeds the values either from the
 * remembered settings (when SaveOption is set) or from the file's own save defaults and extension.
 * A keep box can be checked only when its data is present. CopyBack writes the values back into
 * the settings on OK, and passOptions turns them into the writer's SaveOptions. Both go through
 * effectiveFixSize, so split output and out-of-range sides never reach them as a fixed size.
 */
#include "shell/core/save_options_model.h"

#include <algorithm>

#include "codec/exif_rewrite.h"
#include "settings/profile_text.h"
#include "shell/core/file_name.h"

namespace fnw::shell {

namespace {

// APPn marker numbers, compared with AppSegment::n.
constexpr uint8_t kApp0 = 0, kApp1 = 1, kApp14 = 14;

bool isExif(const AppSegment& s) {
  return s.n == kApp1 && isExifPayload(s.payload.data(), s.payload.size());
}

bool keptFileName(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
         c == u'_';
}

bool fixedSideOk(int side) { return side >= 1 && side <= SaveOptionsModel::kMaxFixedSide; }

}  // namespace

// The boxes offer exactly what the writer can keep or drop: an APP1 that is
// not Exif (XMP, for one) is written under "other", so it enables that box.
MetadataPresence metadataPresence(const KeptMarkerList& kept) {
  MetadataPresence p;
  p.comment = kept.hasComment;
  // APP0 and APP14 count as neither Exif nor other. An APP1 without an Exif payload counts as
  // other.
  for (const AppSegment& s : kept.apps) {
    if (isExif(s)) {
      p.exif = true;
    } else if (s.n != kApp0 && s.n != kApp14) {
      p.other = true;
    }
  }
  return p;
}

FilteredText filterImgDir(std::u16string_view text, int caret) {
  FilteredText out;
  int removedBeforeCaret = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The length test counts kept characters, so everything past the limit is dropped and counted
    // as removed; for example, "ab-c" with the caret at 4 gives "abc" with the caret at 3.
    const bool keep = keptFileName(text[i]) && out.text.size() < kMaxImgDirLength;
    if (keep) {
      // keptFileName accepts ASCII units only, so the narrowing cast keeps each value.
      out.text.push_back(static_cast<char>(text[i]));
    } else {
      out.changed = true;
      if (static_cast<int>(i) < caret) ++removedBeforeCaret;
    }
  }
  // The clamp covers a caret passed in negative or beyond the text.
  out.caret = std::clamp(caret - removedBeforeCaret, 0, static_cast<int>(out.text.size()));
  return out;
}

int SaveOptionsModel::filterIndexFor(std::string_view extension) {
  using settings::equalNoCase;
  if (equalNoCase(extension, "jpeg")) return 2;
  if (equalNoCase(extension, "jpe")) return 3;
  return 1;
}

SaveOptionsModel::SaveOptionsModel(const settings::Settings& s, const SaveSource& source)
    : split_(source.mode == EditMode::Split),
      overwritePrompt_(!(split_ && source.splitLineCount >= 1)) {
  if (source.image) {
    present_ = metadataPresence(source.image->kept);
    // Bytes after the picture are other data too.
    if (!source.image->trailer.empty()) present_.other = true;
  }
  const bool remembered = s.SaveOption != 0;
  if (remembered) {
    values.progressive = s.Progress != 0;
    values.optimise = s.Optimize != 0;
    values.restart = s.LineRST != 0;
    extension_ = s.JpegExt;
  } else {
    // With no image and nothing remembered, the three coding boxes keep their false defaults.
    if (source.image) {
      values.progressive = source.image->saveDefaults.progressive;
      values.optimise = source.image->saveDefaults.optimise;
      values.restart = source.image->saveDefaults.restart;
    }
    extension_ = std::string(source.extension);
  }
  // With remembered settings a box also needs the stored wish; for example, a file with Exif and a
  // stored Exif of 0 starts unchecked.
  values.keepComment = present_.comment && (!remembered || s.Comment != 0);
  values.keepExif = present_.exif && (!remembered || s.Exif != 0);
  values.keepOther = present_.other && (!remembered || s.EtcMark != 0);
  values.saveOption = remembered;
  values.html = s.Html != 0;
  values.imgDir = s.ImgDir;
  // Split pieces are written at their own sizes. The record keeps its
  // FixSize until OK, so cancelling a split save loses nothing.
  values.fixSize = !split_ && s.FixSize != 0;
  values.fixedWidth = s.FixedWidth;
  values.fixedHeight = s.FixedHeight;
  values.marginColour = s.MgnColor;
}

bool SaveOptionsModel::effectiveFixSize() const {
  return !split_ && values.fixSize && fixedSideOk(values.fixedWidth) &&
         fixedSideOk(values.fixedHeight);
}

void SaveOptionsModel::CopyBack(settings::Settings& s, std::string_view chosenPath) const {
  s.Progress = values.progressive;
  s.Optimize = values.optimise;
  s.LineRST = values.restart;
  // A box the file gave no data for says nothing about the user's wish.
  if (commentEnabled()) s.Comment = values.keepComment;
  if (exifEnabled()) s.Exif = values.keepExif;
  if (otherEnabled()) s.EtcMark = values.keepOther;
  // Html and ImgDir are written only in split mode, the only mode in which their controls are
  // enabled.
  if (split_) {
    s.Html = values.html;
    s.ImgDir = values.imgDir;
  }
  s.SaveOption = values.saveOption;
  // The effective value is stored, so OK on a split save, or with a side of 0, stores FixSize as
  // off.
  s.FixSize = effectiveFixSize();
  // Sides are clamped to 0..kMaxFixedSide; 0 is kept even though effectiveFixSize needs at least
  // 1.
  s.FixedWidth = std::clamp(values.fixedWidth, 0, kMaxFixedSide);
  s.FixedHeight = std::clamp(values.fixedHeight, 0, kMaxFixedSide);
  // The mask keeps the 24 RGB bits.
  s.MgnColor = values.marginColour & 0xFFFFFF;

  const FileNameParts chosen = splitFileName(chosenPath);
  // A bare file name has an empty folder and leaves DstDir unchanged.
  if (!chosen.folder.empty()) s.DstDir = chosen.folder;
  // Only a JPEG extension is remembered, as the settings load would have it.
  s.JpegExt = isJpegExtension(chosen.extension) ? chosen.extension : "jpg";
}

SaveOptions SaveOptionsModel::passOptions(const settings::Settings& s,
                                          std::optional<PixelRect> crop) const {
  SaveOptions o;
  o.optimise = values.optimise;
  o.progressive = values.progressive;
  o.restartPerRow = values.restart;
  o.successive = s.Successive != 0;
  o.keepComment = values.keepComment;
  o.keepExif = values.keepExif;
  o.keepOther = values.keepOther;
  o.resetOrientationSetting = s.ResetExifOrient != 0;
  o.hasCrop = crop.has_value();
  if (crop) o.crop = *crop;
  o.fixedSize = effectiveFixSize();
  // When the size is not fixed, the sides keep SaveOptions' own defaults.
  if (o.fixedSize) {
    o.fixedWidth = values.fixedWidth;
    o.fixedHeight = values.fixedHeight;
  }
  o.marginColour = values.marginColour & 0xFFFFFF;
  return o;
}

}  // namespace fnw::shell
