// Marker segments of a JPEG stream: frame, tables, restart interval, kept
// metadata, colour type. Errors go into ReaderContext::errorCode.
#pragma once

#include "codec/reader_context.h"

namespace fnw {

enum MarkerResult : int {
  kMarkersFailed = 0,
  kMarkersScan = 1,  // an SOS segment was read
  kMarkersEnd = 2,   // EOI was read
};

// Handles every marker up to the next SOS or EOI.
int readMarkers(ReaderContext& ctx);

// readMarkers after a decoded scan. Data that runs out here (a file cut in
// a later segment, or in the search for one) ends the stream as a
// truncation: warning 228 and kMarkersEnd, so the picture so far is shown.
int readMarkersAfterScan(ReaderContext& ctx);

// Frame checks after the first SOS; fills the frame geometry.
bool validateFrame(ReaderContext& ctx);

ColourType decideColourType(const ReaderContext& ctx);

// Finds the next marker from the current position (skipping and counting
// garbage); returns its code, or 0 when the data runs out.
int findNextMarker(ReaderContext& ctx);

}  // namespace fnw
