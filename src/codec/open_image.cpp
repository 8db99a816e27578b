#include "codec/open_image.h"

namespace fnw {

std::string_view colourTypeName(int value) {
  static constexpr std::string_view kNames[8] = {"???", "GS", "RGB", "YCbCr", "CMYK", "YCCK", "???", "???"};
  if (value < 0 || value > 7) return "???";
  return kNames[value];
}

}  // namespace fnw
