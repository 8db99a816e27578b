// The Exif thumbnail made to follow the picture: turned and mirrored with
// the picture through the same lossless block transforms, or made anew from
// the written picture when its content changed (a crop, a colour change, a
// paste). The thumbnail is a small JPEG stream of its own, so both are
// passes of the codec on an in-memory stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "codec/transform_request.h"

namespace fnw {

// Exif describes thumbnails of up to 160 x 120; a new one is never larger
// than 160 on a side.
inline constexpr int kThumbnailMaxSide = 160;

struct ThumbnailSize {
  int width = 0;
  int height = 0;
};

// The picture's proportions fitted into the old thumbnail's box (each side
// capped at kThumbnailMaxSide), at least 1 x 1.
ThumbnailSize thumbnailSizeFor(int pictureWidth, int pictureHeight, int boxWidth, int boxHeight);

// TransformHooks::remakeThumbnail. The old thumbnail must read without any
// warning and be greyscale or YCbCr; a made one also needs a greyscale or
// YCbCr picture. Attempt 0 is the lossless turn, or a new thumbnail with the
// old one's quantisation tables; attempt n doubles the table steps n times.
// Every stream written is baseline with optimised Huffman tables.
bool remakeExifThumbnail(const uint8_t* old, std::size_t size, const ThumbnailPlan& plan,
                         int attempt, std::vector<uint8_t>& fresh);

}  // namespace fnw
