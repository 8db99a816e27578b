// BMP files as pixel images to paste: the 40-byte info header and the larger
// V4 and V5 headers that common tools write, with every depth and the bit
// fields that the clipboard conversion takes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "codec/message_sink.h"
#include "codec/pixel_image.h"

namespace fnw {

// Converts a whole BMP file held in memory; reports why not and returns
// nothing when it cannot.
std::optional<PixelImage> readBmpBytes(const uint8_t* data, std::size_t size, MessageSink& sink);

// Reads and converts a BMP file ("読めません" when it cannot be read).
std::optional<PixelImage> readBmpFile(const std::string& path, MessageSink& sink);

}  // namespace fnw
