/*
 * Turns a file's thumbnail facts into the three-line detail pop-up text: the name, the picture
 * size with the file size grouped by thousands, then the colour type, MCU size and stream letters;
 * popupLeft keeps the pop-up short of the work area's right edge.
 */
#include "browse/core/detail_text.h"

#include <cstdio>

#include "codec/open_image.h"

namespace fnw::browse {

std::string withThousands(std::uint32_t value) {
  char buf[32];
  if (value >= 1000000)
    std::snprintf(buf, sizeof buf, "%u,%03u,%03u", value / 1000000, value / 1000 % 1000, value % 1000);
  else if (value >= 1000)
    std::snprintf(buf, sizeof buf, "%u,%03u", value / 1000, value % 1000);
  else
    std::snprintf(buf, sizeof buf, "%u", value);
  return buf;
}

std::string_view streamSuffix(std::uint32_t flags) {
  static constexpr std::string_view kSuffix[8] = {"", " P", " O", " PO", " R", " PR", " OR", " POR"};
  // Bits 3-5 index the table directly: flags 0x28 (progressive and restart) shift to 5, giving "
  // PR".
  return kSuffix[(flags >> 3) & 7];
}

std::string detailText(std::string_view name, const ThumbnailInfo& info) {
  char dims[96];
  std::snprintf(dims, sizeof dims, "%ux%u (", static_cast<unsigned>(info.pictureWidth),
                static_cast<unsigned>(info.pictureHeight));
  char mcu[32];
  std::snprintf(mcu, sizeof mcu, " %ux%u", static_cast<unsigned>(info.mcuWidth),
                static_cast<unsigned>(info.mcuHeight));
  std::string text(name);
  text += '\n';
  text += dims;
  text += withThousands(info.fileSize);
  text += ")\n";
  // The low three flag bits pick the colour type's name.
  text += colourTypeName(static_cast<int>(info.flags & 7));
  text += mcu;
  text += streamSuffix(info.flags);
  return text;
}

// Example: x 900, width 200 and workRight 1024 overrun by 76, so the left edge becomes 824.
int popupLeft(int x, int width, int workRight) { return x + width > workRight ? workRight - width : x; }

}  // namespace fnw::browse
