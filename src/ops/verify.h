// The check of a saved file: the recipe of edits is run again on the
// original's coefficients, in memory and without encoding anything, and every
// block of the saved file is compared with the block the recipe gives, per
// component, together with the quantisation tables. Only coefficients and
// tables count: progressive or baseline, Huffman tables, restart intervals and
// metadata never matter, so a file written by any program can be checked.
//
// Tables: the saved file's table for each component must equal, value by
// value, the table the recipe leaves that component with (a turn transposes
// it with the blocks). Equal tables and equal quantised blocks are equal
// dequantised blocks; a file whose writer re-quantised with other tables is
// not a lossless copy even where its products happen to agree.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "codec/message_sink.h"
#include "ops/document.h"
#include "ops/edit_recipe.h"

namespace fnw {

struct BlockPosition {
  int row = 0;
  int col = 0;
  bool operator==(const BlockPosition&) const = default;
};

struct ComponentCheck {
  // Blocks that differ from what the recipe gives, in row order, where the
  // recipe did not rebuild them from pixels: each one a fault.
  std::vector<BlockPosition> differing;
  // Blocks the recipe rebuilt from pixels (a paste, the date, filled holes):
  // allowed to differ, listed whether they do or not.
  std::vector<BlockPosition> rebuilt;
  bool tableDiffers = false;
};

struct VerifyReport {
  // Empty when the check ran; else why it could not (a file unreadable, the
  // recipe failing on the original), and the check fails.
  std::string failure;
  // Empty when the frames agree; else what differs (size, component count,
  // sampling factors), and no block was compared.
  std::string frameMismatch;
  std::vector<ComponentCheck> components;
  // Blocks compared, for telling the work done.
  int64_t blocksCompared = 0;

  // Nothing differs beyond the blocks the recipe rebuilds.
  bool passed() const;
  // Nothing may differ at all: the recipe rebuilt no block.
  bool lossless() const;
};

// Checks `edited` (a whole JPEG file) against `original` (a document opened
// on the original file) with the recipe applied. `original` is edited in the
// course of it. Reading the edited file runs beside the recipe.
VerifyReport verifyEdit(Document& original, const std::vector<uint8_t>& edited,
                        const EditRecipe& recipe, MessageSink& sink);

// The report as lines of text; lists of blocks stop after `listCap` places
// with the count of the rest.
std::vector<std::string> describeReport(const VerifyReport& report, std::size_t listCap = 20);

// The one-line summary the window's status bar shows: "lossless", "lossless
// apart from N re-encoded blocks", "N blocks differ" and the like.
std::string reportSummary(const VerifyReport& report);

}  // namespace fnw
