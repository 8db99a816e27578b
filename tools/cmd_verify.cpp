// fennaway-cli verify ORIGINAL EDITED [edit flags]: whether EDITED holds
// exactly the coefficients that `edit` with the same flags gives ORIGINAL.
// Only the coefficient part of the flags counts (turns, mirrors, crop, fixed
// size, colour, brightness; a paste, the date and filled holes allow their
// blocks to differ); the save options are taken and ignored, since neither
// they nor anything else of the file's coding changes a coefficient.
#include <iostream>
#include <string>

#include "cli_support.h"
#include "codec/open_picture.h"
#include "commands.h"
#include "edit_plan.h"
#include "ops/hole_list.h"
#include "ops/verify.h"

namespace fnw::cli {

namespace {

const std::string kUsageText = std::string("ORIGINAL EDITED ") + kEditFlagsUsage;

// The plan's edits as steps, in the order `edit` runs them (see its stages).
bool recipeOf(const EditPlan& plan, const Document& original, EditRecipe& recipe,
              MessageSink& sink) {
  if (!plan.holeList.empty()) {
    EditStep s;
    s.kind = EditStep::Kind::Holes;
    s.holes = readBatchHoleList(plan.holeList);
    s.holesFromTable = true;
    recipe.steps.push_back(std::move(s));
  }
  if (plan.orientation >= 0 || plan.autoRotate || plan.colour != ColourFlags::None) {
    EditStep s;
    s.kind = EditStep::Kind::RotateColour;
    s.choice = chosenPicture(original, plan);
    s.colour = plan.colour;
    s.tintCb = plan.tintCb;
    s.tintCr = plan.tintCr;
    recipe.steps.push_back(std::move(s));
  }
  if (plan.brightness) {
    EditStep s;
    s.kind = EditStep::Kind::Brightness;
    s.levels = plan.brightnessLevels;
    recipe.steps.push_back(std::move(s));
  }
  if (plan.pasteCrop.pasteAsked()) {
    EditStep s;
    s.kind = EditStep::Kind::Paste;
    if (!readPasteImages(plan.pasteCrop, s.images, s.rectangles, sink)) return false;
    s.transparent = plan.pasteCrop.transparent;
    recipe.steps.push_back(std::move(s));
  }
  recipe.crop = cropChoice(plan.pasteCrop);
  if (plan.date) {
    EditStep s;
    s.kind = EditStep::Kind::Date;
    if (!dateStyleOf(plan, sink, s.dateStyle)) return false;
    s.dateInCrop = true;
    recipe.steps.push_back(std::move(s));
  }
  return true;
}

int runVerify(const Args& args) {
  EditPlan plan;
  if (const std::string why = parseEditPlan(args, plan, "needs the original and the edited file");
      !why.empty()) {
    std::cerr << "fennaway-cli verify: " << why << "\n";
    return usageError("verify", kUsageText.c_str());
  }
  StderrSink sink;
  sink.setFile(plan.files[0]);
  Document original;
  original.displayDecode = false;  // as `edit` reads it
  if (!openDocument(original, plan.files[0], sink)) return kFailed;
  std::vector<uint8_t> edited;
  sink.setFile(plan.files[1]);
  if (!readJpegFile(plan.files[1], edited, sink)) return kFailed;
  sink.setFile(plan.files[0]);
  EditRecipe recipe;
  if (!recipeOf(plan, original, recipe, sink)) return kFailed;
  const VerifyReport report = verifyEdit(original, edited, recipe, sink);
  for (const std::string& line : describeReport(report)) std::cout << line << "\n";
  return report.passed() ? kOk : kFailed;
}

const bool registered = registerCommand({"verify", kUsageText.c_str(), &runVerify});

}  // namespace

}  // namespace fnw::cli
