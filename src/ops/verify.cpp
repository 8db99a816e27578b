#include "ops/verify.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "codec/coefficient_reader.h"
#include "codec/frame_writer.h"
#include "codec/save_driver.h"
#include "ops/transform_dispatch.h"

namespace fnw {

namespace {

// The real blocks of destination component `index` (padding excluded: each
// writer fills it as it likes, and no decoder shows it).
void ownBlocks(const EncodeJob& job, std::size_t index, int& wide, int& high) {
  int hmax = 1, vmax = 1;
  for (const EncodeComponent& c : job.components) {
    hmax = std::max(hmax, c.h);
    vmax = std::max(vmax, c.v);
  }
  const EncodeComponent& c = job.components[index];
  wide = static_cast<int>((int64_t{job.width} * c.h + 8 * hmax - 1) / (8 * hmax));
  high = static_cast<int>((int64_t{job.height} * c.v + 8 * vmax - 1) / (8 * vmax));
}

// ---- Following the rebuilt blocks through later turns and crops ----
//
// A paste rebuilds blocks where the picture stands at that moment; a later
// turn or crop moves them. Rather than work out each move again, the blocks
// are followed on a second document, a copy of the picture with every
// coefficient zero except a signature in the rebuilt blocks, which goes
// through the same passes as the picture itself. The signature sits on the
// block's diagonal, which the turns keep in place and the mirrors at most
// negate, and its values are far from what a flat zero block or a margin
// blend ever quantises to.
constexpr int kSignA = 54;  // row 6, column 6
constexpr int kSignB = 63;  // row 7, column 7
constexpr int kSignValueA = 1001;
constexpr int kSignValueB = 1003;

bool signed_(const int16_t* block) {
  return std::abs(block[kSignA]) == kSignValueA && std::abs(block[kSignB]) == kSignValueB;
}

void stampPlanes(TransformSource& source, const RebuiltBlocks* rebuilt, bool zeroFirst) {
  for (std::size_t i = 0; i < source.planes.size(); ++i) {
    BlockArray& plane = source.planes[i];
    if (zeroFirst) std::fill(plane.coef.begin(), plane.coef.end(), int16_t{0});
    if (rebuilt == nullptr || i >= rebuilt->planes.size()) continue;
    const RebuiltBlocks::Plane& marks = rebuilt->planes[i];
    const int high = std::min(marks.high, plane.blocksHigh);
    const int wide = std::min(marks.wide, plane.blocksWide);
    for (int r = 0; r < high; ++r)
      for (int c = 0; c < wide; ++c)
        if (marks.marks[static_cast<std::size_t>(r) * marks.wide + c]) {
          int16_t* b = plane.block(r, c);
          b[kSignA] = kSignValueA;
          b[kSignB] = kSignValueB;
        }
  }
}

bool zeroAndStamp(EncodeJob&, TransformSource& source, TransformRequest& request, MessageSink&,
                  int&) {
  stampPlanes(source, request.rebuilt, true);
  return true;
}

bool stampOnly(EncodeJob&, TransformSource& source, TransformRequest& request, MessageSink&,
               int&) {
  stampPlanes(source, request.rebuilt, false);
  return true;
}

class RebuiltTracker {
 public:
  bool active() const { return active_; }

  // After a step that rebuilt `rebuilt` on `picture`.
  bool add(const Document& picture, RebuiltBlocks& rebuilt, MessageSink& sink) {
    const bool first = !active_;
    if (first) {
      marks_.displayDecode = false;
      marks_.image.jpegBuffer = picture.image.jpegBuffer;
      if (!redecodeDocument(marks_, sink)) return false;
      active_ = true;
    }
    SaveRequest r;
    r.image = &marks_.image;
    r.op = EditOp::None;
    r.factsFromStream = true;
    r.byRows = false;
    r.rebuilt = &rebuilt;
    const TransformHooks hooks{&prepareDestination, &adjustDestination,
                               first ? &zeroAndStamp : &stampOnly};
    return runPass(r, hooks, sink) && redecodeDocument(marks_, sink);
  }

  // A step that moves blocks, run on the copy as on the picture.
  bool follow(const EditStep& step, const SaveOptions& save, MessageSink& sink) {
    return !active_ || runEditStep(marks_, step, save, sink);
  }

  // The signed blocks after the save's crop, per destination component.
  bool collect(const SaveOptions& save, std::vector<std::vector<BlockPosition>>& out,
               MessageSink& sink) {
    if (!active_) return true;
    SaveOptions o = save;
    o.inspect = [&out](const EncodeJob& job) {
      out.assign(job.components.size(), {});
      for (std::size_t i = 0; i < job.components.size(); ++i) {
        const BlockArray* blocks = job.components[i].blocks;
        int wide = 0, high = 0;
        ownBlocks(job, i, wide, high);
        wide = std::min(wide, blocks->blocksWide);
        high = std::min(high, blocks->blocksHigh);
        for (int r = 0; r < high; ++r)
          for (int c = 0; c < wide; ++c)
            if (signed_(blocks->block(r, c))) out[i].push_back({r, c});
      }
      return true;
    };
    return saveDocument(marks_, std::string(), o, sink);
  }

 private:
  Document marks_;
  bool active_ = false;
};

// ---- The comparison ----

std::string frameMismatch(const EncodeJob& job, const FrameInfo& edited) {
  if (job.width != edited.width || job.height != edited.height) {
    return "size differs: expected " + std::to_string(job.width) + "x" +
           std::to_string(job.height) + ", file has " + std::to_string(edited.width) + "x" +
           std::to_string(edited.height);
  }
  if (job.components.size() != edited.components.size()) {
    return "component count differs: expected " + std::to_string(job.components.size()) +
           ", file has " + std::to_string(edited.components.size());
  }
  for (std::size_t i = 0; i < job.components.size(); ++i) {
    const EncodeComponent& e = job.components[i];
    const FrameComponent& f = edited.components[i];
    if (e.h != f.h || e.v != f.v) {
      return "sampling of component " + std::to_string(i) + " differs: expected " +
             std::to_string(e.h) + "x" + std::to_string(e.v) + ", file has " +
             std::to_string(f.h) + "x" + std::to_string(f.v);
    }
  }
  return {};
}

void compare(const EncodeJob& job, const CoefficientImage& edited,
             const std::vector<std::vector<BlockPosition>>& rebuilt, VerifyReport& report) {
  report.frameMismatch = frameMismatch(job, edited.frame);
  if (!report.frameMismatch.empty()) return;
  report.components.assign(job.components.size(), {});
  for (std::size_t i = 0; i < job.components.size(); ++i) {
    ComponentCheck& check = report.components[i];
    const EncodeComponent& e = job.components[i];
    const FrameComponent& f = edited.frame.components[i];
    check.tableDiffers = job.quant.values[static_cast<std::size_t>(e.quantTable & 3)] !=
                         edited.quant.values[static_cast<std::size_t>(f.quantTable & 3)];
    std::vector<uint8_t> allowed;
    int wide = 0, high = 0;
    ownBlocks(job, i, wide, high);
    if (i < rebuilt.size()) {
      check.rebuilt = rebuilt[i];
      allowed.assign(static_cast<std::size_t>(wide) * high, 0);
      for (const BlockPosition& p : rebuilt[i]) {
        allowed[static_cast<std::size_t>(p.row) * wide + p.col] = 1;
      }
    }
    const BlockArray& mine = *e.blocks;
    const BlockArray& theirs = edited.planes[i];
    // Blocks one side lacks (a damaged file's arrays are still whole, but be
    // sure) count as differing.
    for (int r = 0; r < high; ++r) {
      for (int c = 0; c < wide; ++c) {
        const bool present = r < mine.blocksHigh && c < mine.blocksWide &&
                             r < theirs.blocksHigh && c < theirs.blocksWide;
        ++report.blocksCompared;
        if (present && std::memcmp(mine.block(r, c), theirs.block(r, c), 64 * sizeof(int16_t)) == 0)
          continue;
        if (!allowed.empty() && allowed[static_cast<std::size_t>(r) * wide + c]) continue;
        check.differing.push_back({r, c});
      }
    }
  }
}

}  // namespace

bool VerifyReport::passed() const {
  if (!failure.empty() || !frameMismatch.empty()) return false;
  for (const ComponentCheck& c : components) {
    if (!c.differing.empty() || c.tableDiffers) return false;
  }
  return true;
}

bool VerifyReport::lossless() const {
  if (!passed()) return false;
  for (const ComponentCheck& c : components) {
    if (!c.rebuilt.empty()) return false;
  }
  return true;
}

VerifyReport verifyEdit(Document& original, const std::vector<uint8_t>& edited,
                        const EditRecipe& recipe, MessageSink& sink) {
  VerifyReport report;
  // The edited file is read while the recipe runs on the original.
  CoefficientImage theirs;
  bool theirsRead = false;
  std::thread reader([&] {
    SilentSink silent;
    theirsRead = readCoefficients(edited.data(), edited.size(), silent, theirs);
  });
  struct Joiner {
    std::thread& t;
    ~Joiner() {
      if (t.joinable()) t.join();
    }
  } joiner{reader};

  RebuiltTracker tracker;
  SaveOptions save;
  RebuiltBlocks* const keptRebuilt = original.rebuilt;
  bool ok = true;
  // A rotate/colour step that comes last is done by the final pass itself,
  // as `edit` does it: one reading of the original instead of three.
  const EditStep* last = recipe.steps.empty() ? nullptr : &recipe.steps.back();
  const bool lastInFinal = last != nullptr && last->kind == EditStep::Kind::RotateColour;
  for (const EditStep& step : recipe.steps) {
    if (&step == last && lastInFinal) {
      if (!tracker.follow(step, save, sink)) ok = false;
      break;
    }
    // The crop a date refers to is the one of the picture as it is now.
    if (step.kind == EditStep::Kind::Date) applyCropChoice(original, recipe.crop, save);
    if (stepRebuildsBlocks(step)) {
      RebuiltBlocks rebuilt;
      original.rebuilt = &rebuilt;
      ok = runEditStep(original, step, save, sink);
      original.rebuilt = keptRebuilt;
      ok = ok && (rebuilt.empty() || tracker.add(original, rebuilt, sink));
    } else {
      ok = runEditStep(original, step, save, sink) &&
           (!stepMovesBlocks(step) || tracker.follow(step, save, sink));
    }
    if (!ok) {
      report.failure = "the edits could not be run on the original";
      return report;
    }
  }
  if (!ok) {
    report.failure = "the edits could not be run on the original";
    return report;
  }
  save = SaveOptions{};
  applyCropChoice(original, recipe.crop, save);
  std::vector<std::vector<BlockPosition>> rebuilt;
  if (!tracker.collect(save, rebuilt, sink)) {
    report.failure = "the edits could not be run on the original";
    return report;
  }

  save.inspect = [&](const EncodeJob& job) {
    reader.join();
    if (!theirsRead) {
      report.failure = "the edited file cannot be read";
    } else {
      compare(job, theirs, rebuilt, report);
    }
    return true;
  };
  const bool ran = lastInFinal ? rotateColourAndSave(original, last->choice, last->colour,
                                                      last->tintCb, last->tintCr, std::string(),
                                                      save, sink)
                               : saveDocument(original, std::string(), save, sink);
  if (!ran && report.failure.empty()) {
    report.failure = "the edits could not be run on the original";
  }
  return report;
}

std::vector<std::string> describeReport(const VerifyReport& report, std::size_t listCap) {
  std::vector<std::string> lines;
  if (!report.failure.empty()) return {report.failure};
  if (!report.frameMismatch.empty()) return {report.frameMismatch};
  auto list = [listCap](const std::vector<BlockPosition>& blocks) {
    std::string text;
    for (std::size_t k = 0; k < blocks.size() && k < listCap; ++k) {
      text += " (" + std::to_string(blocks[k].row) + "," + std::to_string(blocks[k].col) + ")";
    }
    if (blocks.size() > listCap) text += " ... and " + std::to_string(blocks.size() - listCap) + " more";
    return text;
  };
  for (std::size_t i = 0; i < report.components.size(); ++i) {
    const ComponentCheck& c = report.components[i];
    const std::string name = "component " + std::to_string(i) + ": ";
    if (c.tableDiffers) lines.push_back(name + "quantisation table differs");
    if (!c.differing.empty()) {
      lines.push_back(name + std::to_string(c.differing.size()) + " blocks differ (row,column):" +
                      list(c.differing));
    }
    if (!c.rebuilt.empty()) {
      lines.push_back(name + std::to_string(c.rebuilt.size()) +
                      " blocks re-encoded by the edits, allowed to differ:" + list(c.rebuilt));
    }
  }
  lines.push_back(reportSummary(report));
  return lines;
}

std::string reportSummary(const VerifyReport& report) {
  if (!report.failure.empty()) return report.failure;
  if (!report.frameMismatch.empty()) return report.frameMismatch;
  std::size_t differing = 0, rebuilt = 0;
  bool tables = false;
  for (const ComponentCheck& c : report.components) {
    differing += c.differing.size();
    rebuilt += c.rebuilt.size();
    tables = tables || c.tableDiffers;
  }
  if (differing > 0) return std::to_string(differing) + " blocks differ";
  if (tables) return "quantisation tables differ";
  if (rebuilt > 0) return "lossless apart from " + std::to_string(rebuilt) + " re-encoded blocks";
  return "lossless";
}

}  // namespace fnw
