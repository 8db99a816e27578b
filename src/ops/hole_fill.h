// Hole filling on a document: the corrected squares of a hole list pasted in
// one pass without a transparent colour.
#pragma once

#include <vector>

#include "codec/message_sink.h"
#include "ops/document.h"
#include "ops/hole_finder.h"

namespace fnw {

// The hole dialog's "実行": every entry with a size and its corrected pixels
// is pasted. A list without one still runs the pass, which then leaves every
// block as it was.
bool fillHoles(Document& doc, const std::vector<HoleEntry>& entries, MessageSink& sink,
               int* errorCode = nullptr);

// The batch's hole filling: the entries of a list table (readBatchHoleList)
// corrected on this picture by the batch rule, then pasted.
bool fillHolesFromTable(Document& doc, const std::vector<HoleEntry>& table, MessageSink& sink,
                        int* errorCode = nullptr);

}  // namespace fnw
