// The interactive mode of the open picture. Every command leaves the current
// mode first, so at most one is active at a time.
#pragma once

namespace fnw::shell {

enum class EditMode : int { None = 0, Split = 1, Crop = 2, Brightness = 3, Paste = 4, Date = 5 };

}  // namespace fnw::shell
