// The parts of a save pass's set-up that both of its ways of running share:
// the destination frame as the source gives it, the request handed to the
// operations, and the metadata options.
#pragma once

#include "codec/coefficient_reader.h"
#include "codec/frame_writer.h"
#include "codec/metadata_writer.h"
#include "codec/save_request.h"
#include "codec/transform_request.h"

namespace fnw {

// The destination frame before the operations change it: the source's
// geometry and per-component values, the colour space's table layout, the
// document's quantisation tables and the standard Huffman tables.
bool buildDestination(const CoefficientImage& source, ColourType colour,
                      const QuantTableSet& quant, int width, int height, EncodeJob& job,
                      int& errorCode);

void fillTransformRequest(const SaveRequest& r, TransformRequest& t);

// The metadata options of a pass writing `job`, stamped with the request's
// clock.
MetadataOptions metadataOptions(const SaveRequest& request, const EncodeJob& job);

// What the pass must do to the Exif thumbnail for the picture it writes
// from a `sourceWidth` x `sourceHeight` source.
ThumbnailChange thumbnailChangeOf(const SaveRequest& request, int sourceWidth, int sourceHeight);

// Arms `meta` to remake the thumbnail through `hooks` as `plan` says; `plan`
// must live as long as `meta` is used. Does nothing for ThumbnailChange::Keep.
void armThumbnail(const TransformHooks& hooks, const ThumbnailPlan& plan, MetadataOptions& meta);

// Once the source is read: its reader warning (`readerCode`, 0 for none) goes
// to `sink` when the request says nobody has been told it yet.
void tellReaderWarning(SaveRequest& request, int readerCode, MessageSink& sink);

}  // namespace fnw
