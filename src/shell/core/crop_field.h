// The four fields of the crop bar, shared by the bar and the view's crop tool.
#pragma once

namespace fnw::shell {

enum class CropField : int { Left = 0, Top = 1, Width = 2, Height = 3 };

}  // namespace fnw::shell
