// The fixed scan lists of progressive output. YCbCr pictures with three
// components get the list with successive approximation (10 scans) or the
// one with spectral selection only (7 scans); every other layout gets a
// generic list of 4n + 2 scans (6n when more than four components).
#pragma once

#include <vector>

#include "codec/jpeg_frame.h"
#include "codec/open_image.h"

namespace fnw {

std::vector<ScanInfo> progressiveScanList(ColourType colourSpace, int componentCount,
                                          bool successive);

}  // namespace fnw
