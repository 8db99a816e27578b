/*
 * Runs the window's commands on the open picture held in FrameState. It opens or re-decodes the
 * Document, runs each editing pass on it and appends every pass that succeeds to recipe_. On
 * saving, it keeps the saved file with a copy of that recipe, so verifyLastSave can read both
 * files again and compare them. A command leaves the current mode through leaveMode before it
 * starts another. After a pass, afterPass resizes the split lines and tells the host the picture
 * changed. Long work runs inside busy, which sets the host's busy flag and status around it.
 */
#include "shell/core/frame_controller.h"

#include "codec/open_picture.h"
#include "ops/date_imprint.h"
#include "platform/file_io.h"
#include "ops/date_stamp.h"
#include "ops/hole_fill.h"
#include "ops/paste_pixels.h"
#include "ops/verify.h"
#include "res/string_table.h"
#include "shell/core/file_name.h"
#include "shell/core/window_title.h"

namespace fnw::shell {
namespace {

constexpr std::string_view kFileNotFound = "ファイルが見つかりません";

}  // namespace

FrameController::FrameController(settings::Settings& settings, FrameHost& host, MessageSink& sink)
    : settings_(settings), host_(host), sink_(sink) {}

// A snapshot for the host; savedFile turns true once a save has succeeded.
FrameFacts FrameController::facts() const {
  FrameFacts f;
  f.pictureOpen = state_.hasPicture();
  f.pathCurrent = !state_.doc.path.empty();
  f.mode = state_.mode;
  f.colourType = state_.doc.image.colourType;
  f.hasExifDate = !state_.doc.image.exif.date.empty();
  f.savedFile = lastSave_.has_value();
  f.viewScale = scale_;
  return f;
}

template <typename Work>
bool FrameController::busy(std::string_view status, Work&& work) {
  host_.setBusy(true);
  if (!status.empty()) host_.setStatus(status);
  const bool ok = work();
  host_.setStatus({});
  host_.setBusy(false);
  return ok;
}

// cropBar and brightnessBar choose which bars stay shown. forgetCrop false keeps the remembered
// crop, which date() needs so that crop mode can return after placement.
void FrameController::leaveMode(bool cropBar, bool brightnessBar, bool forgetCrop) {
  host_.showBars(cropBar, brightnessBar);
  state_.lines.reset(state_.width(), state_.height(), state_.mcuWidth(), state_.mcuHeight());
  host_.modeLeft();
  state_.placement = PasteSession{};
  state_.placingDate = false;
  state_.mode = EditMode::None;
  if (forgetCrop) state_.rememberedCrop = false;
  host_.redraw(false);
}

// fromDisk reads the file and starts a new recipe; otherwise redecodeDocument decodes the
// document's current stream again. resetView also sets the title.
bool FrameController::openDocument(const std::string& path, bool fromDisk, bool resetView) {
  Document& doc = state_.doc;
  // A folder (even one named like a picture) or a pipe is no file to open;
  // the check must not wait for a pipe's writer.
  if (fromDisk && !platform::regularFileReadable(path)) {
    // The failed path is cleared and the image emptied, so no command sees a picture.
    sink_.report(kFileNotFound);
    doc.path.clear();
    doc.image = OpenImage{};
    host_.setTitle("Fennaway");
    return false;
  }
  host_.setBusy(true);
  if (fromDisk) host_.setStatus(literal::kReading);
  host_.stopThumbnails();
  if (fromDisk) {
    // A picture read from its file starts a new list of passes.
    recipe_ = EditRecipe{};
    brightnessStep_ = -1;
  }
  doc.path = path;
  doc.rotated = false;
  doc.keepThumbnail = settings_.KeepThumbnail != 0;
  state_.placement = PasteSession{};
  state_.placingDate = false;
  bool ok = false;
  // A name that is not a JPEG leaves ok false, so the image is emptied below.
  if (isJpegName(path)) {
    ok = fromDisk ? fnw::openDocument(doc, path, sink_) : redecodeDocument(doc, sink_);
  } else {
    // Another kind of file is made current but shows no picture.
    doc.image = OpenImage{};
  }
  // A stream that does not decode leaves no picture: its header facts (or
  // the previous picture's size) must not make the commands think one is open.
  if (!ok) doc.image = OpenImage{};
  // Runs even on failure, sizing the lines to the emptied picture.
  state_.lines.reset(state_.width(), state_.height(), state_.mcuWidth(), state_.mcuHeight());
  if (ok && resetView) host_.setTitle(windowTitle(doc.path, doc.image));
  host_.pictureChanged(resetView);
  host_.resumeThumbnails();
  host_.setStatus({});
  host_.setBusy(false);
  return ok && state_.hasPicture();
}

// The opening result is not used; the caller gets the start-up command chosen by InitOper.
std::optional<int> FrameController::openPath(const std::string& path) {
  leaveMode(false, false, true);
  openDocument(path, true, true);
  host_.redraw(true);
  return initialCommand(settings_.InitOper);
}

std::optional<int> FrameController::reset() {
  leaveMode(false, false, true);
  // With no current path, nothing is reopened and no start-up command runs.
  if (state_.doc.path.empty()) return std::nullopt;
  openDocument(state_.doc.path, true, true);
  host_.redraw(true);
  return initialCommand(settings_.InitOper);
}

void FrameController::afterPass(bool resetView) {
  // The pass has already decoded the new stream.
  state_.lines.reset(state_.width(), state_.height(), state_.mcuWidth(), state_.mcuHeight());
  if (resetView) host_.setTitle(windowTitle(state_.doc.path, state_.doc.image));
  host_.pictureChanged(resetView);
}

bool FrameController::rotateColour(int choice, ColourFlags colour) {
  if (!state_.hasPicture()) return false;
  const bool ok = busy(literal::kProcessing, [&] {
    return fnw::rotateColour(state_.doc, choice, colour, settings_.MCCb, settings_.MCCr,
                             settings_.ResetExifOrient != 0, sink_);
  });
  if (ok) {
    EditStep step;
    step.kind = EditStep::Kind::RotateColour;
    step.choice = choice;
    step.colour = colour;
    // The tint is stored in the step, so running the recipe again uses these values even if the
    // settings change later.
    step.tintCb = settings_.MCCb;
    step.tintCr = settings_.MCCr;
    recipe_.steps.push_back(std::move(step));
    afterPass(true);
  }
  host_.redraw(true);
  return ok;
}

bool FrameController::brightnessStart() {
  if (!state_.hasPicture() || !brightnessOffered(state_.doc.image.colourType)) return false;
  // The mode is left with the brightness bar shown, then set to Brightness before the pass begins.
  leaveMode(false, true, true);
  state_.mode = EditMode::Brightness;
  const bool ok = busy(literal::kProcessing, [&] { return brightnessBegin(state_.doc, sink_); });
  if (!ok) {
    // Without the kept DC values the slider has nothing to shift from.
    leaveMode(false, false, true);
    return false;
  }
  // No step is added yet; the first brightnessApply adds one.
  brightnessStep_ = -1;
  afterPass(false);
  host_.redraw(false);
  return true;
}

bool FrameController::brightnessApply(int value) {
  if (state_.mode != EditMode::Brightness) return false;
  const bool ok =
      busy(literal::kProcessing, [&] { return brightnessShift(state_.doc, value, sink_); });
  if (ok) {
    // brightnessStep_ indexes this session's single Brightness step, and later applies only
    // overwrite its levels. Example: with 2 steps, applying 5 adds step 2 with levels 5, and
    // applying 8 then sets step 2 to levels 8.
    if (brightnessStep_ < 0) {
      brightnessStep_ = static_cast<int>(recipe_.steps.size());
      EditStep step;
      step.kind = EditStep::Kind::Brightness;
      recipe_.steps.push_back(std::move(step));
    }
    recipe_.steps[static_cast<std::size_t>(brightnessStep_)].levels = value;
    afterPass(false);
  }
  host_.redraw(false);
  return ok;
}

// Confirming keeps the recorded step.
void FrameController::brightnessConfirm() { leaveMode(false, false, true); }

bool FrameController::brightnessCancel() {
  bool ok = true;
  if (state_.mode == EditMode::Brightness) {
    ok = busy(literal::kProcessing, [&] { return fnw::brightnessCancel(state_.doc, sink_); });
    if (ok) {
      // Cancelling removes the session's step, so the recipe matches the restored picture.
      if (brightnessStep_ >= 0) recipe_.steps.erase(recipe_.steps.begin() + brightnessStep_);
      brightnessStep_ = -1;
      afterPass(false);
    }
  }
  leaveMode(false, false, true);
  return ok;
}

void FrameController::toggleSplit() {
  // Worked out before leaveMode, which resets the mode to None.
  const bool leaving = state_.mode == EditMode::Split;
  leaveMode(false, false, true);
  if (leaving || !state_.hasPicture()) return;
  state_.mode = EditMode::Split;
  host_.redraw(false);
}

void FrameController::toggleCrop() {
  // The same command turns crop mode off, and also does nothing more when no picture is open.
  if (state_.mode == EditMode::Crop || !state_.hasPicture()) {
    leaveMode(false, false, true);
    return;
  }
  leaveMode(true, false, true);
  state_.mode = EditMode::Crop;
  // The host sets the starting rectangle when crop mode begins.
  host_.startCrop();
  host_.redraw(false);
}

void FrameController::paste(PixelImage picture) {
  leaveMode(false, false, true);
  if (!state_.hasPicture()) return;
  // The mode has already been left even when the paste is refused here.
  if (!checkPasteAllowed(state_.doc.image.colourType, sink_)) return;
  if (picture.empty()) return;
  // The view places the picture at its scroll offsets; it moves it there
  // when placement starts.
  state_.placement =
      beginPaste(std::move(picture), 0, 0, settings_.TrpPos, settings_.InsTrnBG != 0);
  state_.placingDate = false;
  state_.mode = EditMode::Paste;
  host_.startPlacement();
  host_.redraw(false);
}

PixelRect FrameController::dateReference() const {
  // The date stamp is placed and sized relative to this rectangle: the remembered crop when there
  // is one, else the whole picture.
  if (state_.rememberedCrop) return state_.rememberedRect;
  return {0, 0, state_.width(), state_.height()};
}

bool FrameController::placeDate() {
  DateStampStyle style = dateStampStyle(settings_);
  const PixelRect reference = dateReference();
  DatePlacement placement;
  // On failure the mode is already None, and the caller restores crop mode if the date came from
  // it.
  if (!placeDateStamp(state_.doc.image, style, &reference, placement, sink_)) return false;
  state_.placement = PasteSession{};
  state_.placement.picture = std::move(placement.stamp);
  state_.placement.x = placement.rect.left;
  state_.placement.y = placement.rect.top;
  state_.placement.transparent = true;
  state_.placement.key = kDateTransparent;
  state_.placingDate = true;
  state_.mode = EditMode::Date;
  host_.startPlacement();
  return true;
}

void FrameController::date(bool shrink) {
  if (!state_.hasPicture()) return;
  if (state_.mode == EditMode::Date) {
    DateStampStyle style = dateStampStyle(settings_);
    // Pressing again while placing a date changes its size and stores the new size in the
    // settings.
    settings_.DateSize = stepDateSize(style, dateReference(), shrink);
  } else if (state_.mode == EditMode::Crop) {
    // Starting from crop mode remembers the crop, so endPlacement can bring crop mode back with
    // it.
    state_.rememberedCrop = true;
    state_.rememberedRect = state_.crop;
  }
  host_.setStatus(dateSizeStatus(settings_.DateSize));
  // forgetCrop is false, so the crop remembered just above survives.
  leaveMode(false, false, false);
  if (placeDate()) {
    host_.redraw(false);
  } else {
    // Nothing to place (the message is out): as after Esc, a date started
    // from crop mode gives the crop back.
    endPlacement();
  }
}

void FrameController::endPlacement() {
  state_.placement = PasteSession{};
  state_.placingDate = false;
  state_.mode = EditMode::None;
  host_.modeLeft();
  if (state_.rememberedCrop) {
    // The date was started from crop mode: crop mode comes back with the
    // rectangle it had.
    host_.showBars(true, false);
    state_.mode = EditMode::Crop;
    host_.startCrop();
    state_.rememberedCrop = false;
  }
  host_.redraw(false);
}

bool FrameController::finishPlacement() {
  if (state_.mode != EditMode::Paste && state_.mode != EditMode::Date) return false;
  const PasteSession& p = state_.placement;
  // A date always uses kDateTransparent; a paste uses the colour its session chose.
  const uint32_t key = state_.placingDate ? kDateTransparent : p.transparentColour();
  const std::vector<PixelImage> images{p.picture};
  // Right and bottom are exclusive: a 100x40 picture at (10,20) gives {10,20,110,60}.
  const std::vector<PixelRect> rects{{p.x, p.y, p.x + p.picture.width, p.y + p.picture.height}};
  const bool ok = busy(literal::kProcessing, [&] {
    return pasteIntoDocument(state_.doc, images, rects, key, settings_.ResetExifOrient != 0, sink_);
  });
  if (ok) {
    // The date is recorded as the stamp it placed: the same pixels at the
    // same place when the passes are run again.
    EditStep step;
    step.kind = EditStep::Kind::Paste;
    step.images = images;
    step.rectangles = rects;
    step.transparent = key;
    recipe_.steps.push_back(std::move(step));
    afterPass(false);
  }
  // Runs whether or not the paste succeeded, so a date started from crop mode always returns to
  // crop mode.
  endPlacement();
  return ok;
}

void FrameController::dropPlacement() {
  if (state_.mode != EditMode::Paste && state_.mode != EditMode::Date) return;
  endPlacement();
}

bool FrameController::fillHoles(const std::vector<HoleEntry>& entries) {
  if (!state_.hasPicture()) return false;
  const bool ok =
      busy(literal::kProcessing, [&] { return fnw::fillHoles(state_.doc, entries, sink_); });
  if (ok) {
    EditStep step;
    step.kind = EditStep::Kind::Holes;
    step.holes = entries;
    recipe_.steps.push_back(std::move(step));
    afterPass(false);
  }
  host_.redraw(true);
  return ok;
}

bool FrameController::save(const std::string& path, const SaveOptions& options,
                           const SplitPageOptions& page, const SplitHost& splitHost) {
  if (!state_.hasPicture()) return false;
  // Split saves happen only in split mode with lines set; a refused page still counts as success.
  if (state_.mode == EditMode::Split && !state_.lines.empty()) {
    // Pieces take the coding and metadata options; a fixed size does not
    // apply to them.
    SaveOptions pieceOptions = options;
    pieceOptions.hasCrop = false;
    pieceOptions.fixedSize = false;
    const SaveRequest request = fileSaveRequest(state_.doc, path, pieceOptions);
    const SplitOutcome outcome =
        saveSplit(state_.doc.image, state_.lines, path, request, page, splitHost, sink_);
    host_.setStatus({});
    return outcome == SplitOutcome::Written || outcome == SplitOutcome::PageRefused;
  }
  SaveOptions o = options;
  if (state_.mode == EditMode::Crop) {
    // In crop mode, the crop rectangle replaces whatever crop the options held.
    o.hasCrop = true;
    o.crop = state_.crop;
  }
  const bool ok =
      busy(stringText(msg::kWriting), [&] { return saveDocument(state_.doc, path, o, sink_); });
  if (ok) {
    // Records the source path, the written path and a copy of the recipe, with the crop and size
    // options actually used.
    SavedFile saved{state_.doc.path, path, recipe_};
    CropChoice& crop = saved.recipe.crop;
    crop.rectangle = o.hasCrop;
    crop.rect = o.crop;
    crop.fixed = o.fixedSize;
    crop.fixedWidth = o.fixedWidth;
    crop.fixedHeight = o.fixedHeight;
    crop.margin = o.marginColour;
    lastSave_ = std::move(saved);
  }
  return ok;
}

std::optional<std::string> FrameController::verifyLastSave() {
  if (!lastSave_) return std::nullopt;
  std::string summary;
  // The work always reports success; any failure appears only in the summary.
  busy(literal::kProcessing, [&] {
    // The check reads both files again; its own messages stay out of the
    // window's way (the summary says what went wrong).
    CollectingSink quiet(MessageSink::Silent);
    std::vector<uint8_t> edited;
    Document original;
    if (!readJpegFile(lastSave_->saved, edited, quiet)) {
      summary = "cannot read " + lastSave_->saved;
    } else if (!fnw::openDocument(original, lastSave_->original, quiet)) {
      summary = "cannot read " + lastSave_->original;
    } else {
      summary = reportSummary(verifyEdit(original, edited, lastSave_->recipe, quiet));
    }
    return true;
  });
  // The summary is shown in the status bar and also returned.
  host_.setStatus(summary);
  return summary;
}

}  // namespace fnw::shell
