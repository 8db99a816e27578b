// The lines `edit` and `batch` print on stderr when what they write differs
// from what was asked: a crop moved or cut, the cut-off's rectangle, the
// edges a turn cuts off. A script sees exit status 0 and still learns what
// it got. They take the picture's size and block grid rather than a
// document, since the batch hands its facts over without one.
#pragma once

#include "codec/message_sink.h"
#include "edit_paste_crop.h"
#include "ops/crop_geometry.h"
#include "ops/document.h"

namespace fnw::cli {

// After the crop stage: the rectangle the save will write, when it is not
// the one typed (start on the block grid, end at the picture's edge), and
// always for a cut-off, whose rectangle the tool chose. `picture` is the
// picture as the edits before the crop have left it.
void tellCropOutcome(const PictureGrid& picture, const PasteCropPlan& plan, const SaveOptions& save,
                     MessageSink& sink);

// Before a turn of dialog picture `choice`: the window's edge note (message
// 215) with the size before and after, when partial edge blocks are cut off.
void tellTurnTrim(const PictureGrid& picture, int choice, MessageSink& sink);

}  // namespace fnw::cli
