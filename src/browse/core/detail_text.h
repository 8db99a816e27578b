// The detail pop-up over a caption: its text from a file's thumbnail facts
// and where it opens on the screen.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "codec/thumbnail.h"

namespace fnw::browse {

// 1234567 -> "1,234,567"; 999 -> "999"; 1000 -> "1,000".
std::string withThousands(std::uint32_t value);

// " P", " O", " PO", " R", " PR", " OR", " POR" by the progressive (8),
// non-standard table (16) and restart (32) bits; "" without them.
std::string_view streamSuffix(std::uint32_t flags);

// Name, picture size and file size, colour type and MCU size, three lines.
std::string detailText(std::string_view name, const ThumbnailInfo& info);

// The pop-up's left edge: at `x`, moved left so that a pop-up of `width`
// ends at the work area's right edge `workRight` when it would pass it.
int popupLeft(int x, int width, int workRight);

}  // namespace fnw::browse
