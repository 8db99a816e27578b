// fennaway-cli edit IN OUT: the edits of the shell's commands, run as
// in-memory passes on the document in a fixed order, then one save pass with
// the save dialog's options.
//
// Adding an edit: give it a field in EditPlan, a row in kFlags that fills the
// field, and a stage in runStages at its place in the order.
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "cli_support.h"
#include "codec/metadata_writer.h"
#include "codec/save_request.h"
#include "commands.h"
#include "edit_plan.h"
#include "edit_notes.h"
#include "edit_paste_crop.h"
#include "overwrite_rule.h"
#include "ops/cbcr_colour.h"
#include "ops/colour_ops.h"
#include "ops/document.h"
#include "ops/orientation.h"
#include "ops/date_imprint.h"
#include "ops/hole_fill.h"
#include "ops/hole_list.h"
#include "platform/program_path.h"
#include "settings/settings_store.h"
#include "res/string_table.h"

namespace fnw::cli {

namespace {

const std::string kUsageText = std::string("IN OUT ") + kEditFlagsUsage;

int usageError(const std::string& why) {
  std::cerr << "fennaway-cli edit: " << why << "\n";
  return cli::usageError("edit", kUsageText.c_str());
}

// The stages, in the order the edits are applied. Each returns an exit
// status, kOk to go on.

// One rotate/colour pass: the orientation (composed with the Exif one when
// asked) and the colour boxes together, as the dialog runs them.
int rotateColourStage(Document& doc, EditPlan& plan, MessageSink& sink) {
  const int choice = chosenPicture(doc, plan);
  tellTurnTrim(PictureGrid::of(doc.image), choice, sink);
  return rotateColour(doc, choice, plan.colour, plan.tintCb, plan.tintCr,
                      plan.save.resetOrientationSetting, sink)
             ? kOk
             : kFailed;
}

// Begin, then one shift; the slider's range bounds the shift because the
// 16-bit DC arithmetic does not clip.
int brightnessStage(Document& doc, EditPlan& plan, MessageSink& sink) {
  if (!plan.brightness) return kOk;
  if (!brightnessOffered(doc.image.colourType)) {
    std::cerr << "fennaway-cli edit: --brightness needs a YCbCr or greyscale picture\n";
    return kFailed;
  }
  const BrightnessRange range = brightnessRange(doc);
  if (!range.contains(plan.brightnessLevels)) {
    return usageError("--brightness for this picture lies in " + std::to_string(range.minimum) +
                      ".." + std::to_string(range.maximum));
  }
  if (!brightnessBegin(doc, sink)) return kFailed;
  return brightnessShift(doc, plan.brightnessLevels, sink) ? kOk : kFailed;
}

// ---- Pixel edits: hole filling and the date imprint ----

// The list is read as the batch reads it: a missing file or a wrong header
// gives no holes, and squares that leave this picture are skipped.
int holesStage(Document& doc, EditPlan& plan, MessageSink& sink) {
  if (plan.holeList.empty()) return kOk;
  return fillHolesFromTable(doc, readBatchHoleList(plan.holeList), sink) ? kOk : kFailed;
}

// The Exif date with the date settings of the INI file. A picture without a
// date (275) or of another colour type (271) is saved without a stamp, as in
// the batch. Runs after every stage that decides the crop.
int dateStage(Document& doc, EditPlan& plan, MessageSink& sink) {
  if (!plan.date) return kOk;
  const PixelRect* crop = plan.save.hasCrop ? &plan.save.crop : nullptr;
  DateStampStyle style;
  if (!dateStyleOf(plan, sink, style)) return kFailed;
  return imprintDate(doc, style, crop, sink) == ImprintResult::Failed ? kFailed : kOk;
}

// ---- end of the pixel edits ----

// ---- Paste, crop, cut-off and fixed size ----

int pasteStage(Document& doc, EditPlan& plan, MessageSink& sink) {
  return runPasteStage(doc, plan.pasteCrop, plan.save.resetOrientationSetting, sink);
}

// The rectangle is worked out on the picture as the edits before it left it;
// the save pass crops (and reports a moved start with message 282).
int cropStage(Document& doc, EditPlan& plan, MessageSink& sink) {
  applyCropToSave(doc, plan.pasteCrop, plan.save);
  tellCropOutcome(PictureGrid::of(doc.image), plan.pasteCrop, plan.save, sink);
  return kOk;
}

// ---- end of paste, crop, cut-off and fixed size ----

// Each stage in its order, with whether the command line asked for it.
struct Stage {
  int (*run)(Document&, EditPlan&, MessageSink&);
  bool (*asked)(const EditPlan&);
};

const Stage kStages[] = {
    {&holesStage, [](const EditPlan& p) { return !p.holeList.empty(); }},
    {&rotateColourStage,
     [](const EditPlan& p) {
       return p.orientation >= 0 || p.autoRotate || p.colour != ColourFlags::None;
     }},
    {&brightnessStage, [](const EditPlan& p) { return p.brightness; }},
    {&pasteStage, [](const EditPlan& p) { return p.pasteCrop.pasteAsked(); }},
    {&cropStage, [](const EditPlan& p) { return p.pasteCrop.cropAsked(); }},
    {&dateStage, [](const EditPlan& p) { return p.date; }},
};

int runStages(Document& doc, EditPlan& plan, MessageSink& sink) {
  const Stage* last = nullptr;
  for (const Stage& stage : kStages) {
    if (stage.asked(plan)) last = &stage;
  }
  for (const Stage& stage : kStages) {
    if (!stage.asked(plan)) continue;
    // A rotate/colour pass that is the last edit writes the file itself: one
    // pass instead of an in-memory pass and a save pass, same file.
    if (&stage == last && stage.run == &rotateColourStage) {
      const int choice = chosenPicture(doc, plan);
      tellTurnTrim(PictureGrid::of(doc.image), choice, sink);
      return rotateColourAndSave(doc, choice, plan.colour, plan.tintCb,
                                 plan.tintCr, plan.files[1], plan.save, sink)
                 ? kOk
                 : kFailed;
    }
    if (int status = stage.run(doc, plan, sink); status != kOk) return status;
  }
  return saveDocument(doc, plan.files[1], plan.save, sink) ? kOk : kFailed;
}

int runEdit(const Args& args) {
  EditPlan plan;
  if (const std::string why = parseEditPlan(args, plan, "needs an input and an output file");
      !why.empty()) {
    return usageError(why);
  }
  if (!mayWrite("edit", plan.files[1], plan.overwrite)) return kFailed;
  StderrSink sink;
  sink.setFile(plan.files[0]);
  sink.setOutput(plan.files[1]);
  Document doc;
  doc.displayDecode = false;  // nothing is shown: passes take their facts from the stream
  doc.keepThumbnail = plan.keepThumbnail;
  if (!openDocument(doc, plan.files[0], sink)) return kFailed;
  settleCoding(plan, doc.image);
  // Taken before the save, which may let the stream and its segments go.
  const bool dropsIcc =
      dropsIccProfile(doc.image.kept, plan.save.keepOther, plan.save.keepIcc);
  // Saving is the last step: the stream need not outlive the save's reading.
  plan.save.releaseStream = true;
  const int status = runStages(doc, plan, sink);
  if (status == kOk && dropsIcc) std::cerr << kIccDroppedNote << "\n";
  return status;
}

const bool registered = registerCommand({"edit", kUsageText.c_str(), &runEdit});

}  // namespace

}  // namespace fnw::cli
