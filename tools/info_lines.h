// The lines of `fennaway-cli info` about how a picture is stored.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "codec/open_image.h"

namespace fnw::cli {

// The sampling as photographers name it ("4:2:0"), with the factors of each
// component after it; "greyscale" for one component. Empty when the stream
// has no frame header to read.
std::string samplingName(const std::vector<uint8_t>& stream);

// The Exif orientation in words: what the camera recorded and what turns it
// upright.
std::string orientationWords(int orientation);

// The lines after the basic facts: file size, sampling, coding, orientation,
// embedded thumbnail, ICC profile; each "name: value".
std::vector<std::string> storageLines(const OpenImage& image, const std::string& path);

}  // namespace fnw::cli
