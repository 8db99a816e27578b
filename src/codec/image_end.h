// Where the picture of a file ends. Files carry data after the end-of-image
// marker: catalogue and IPTC trailers, or a phone's motion photo, an MP4
// appended after the picture and found through an offset counted from the
// end of the file. A save that keeps other data writes these bytes after the
// new picture unchanged, so offsets counted from the end stay right.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fnw {

// The offset just past the EOI that ends the picture: the walk goes from
// SOI over marker segments by their lengths and over entropy-coded data to
// its next marker. 0 when the data does not start with SOI, a segment runs
// past the end, a second SOI comes first, or no EOI is reached.
std::size_t imageEnd(const uint8_t* data, std::size_t size);

// For a freshly read file (the whole file followed by FF D9): moves the
// bytes between the picture's EOI and the added FF D9 into `trailer` and
// cuts `buffer` after the EOI. A trailer of nothing but 0x00 or 0xFF bytes is
// padding and is dropped. `buffer` stays as it is when no EOI comes before
// the added one.
void takeTrailer(std::vector<uint8_t>& buffer, std::vector<uint8_t>& trailer);

}  // namespace fnw
