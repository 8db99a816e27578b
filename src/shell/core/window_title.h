// The main window's title for the open picture.
#pragma once

#include <string>
#include <string_view>

#include "codec/open_image.h"

namespace fnw::shell {

// The title with no file open.
inline constexpr std::string_view kBareTitle = "Fennaway";

// "P" progressive, then "O" optimised tables, then "R" restart interval.
std::string streamLetters(const StreamTraits& traits);

// String 214 with the name, extension, size, colour type, MCU size and the
// stream letters of the picture.
std::string windowTitle(std::string_view name, std::string_view extension, const OpenImage& image);

// The same for a path; kBareTitle for an empty one.
std::string windowTitle(std::string_view path, const OpenImage& image);

}  // namespace fnw::shell
