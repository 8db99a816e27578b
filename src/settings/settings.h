// The settings record: every persistent setting of the editor, one field per
// key of "Fennaway.ini", named as the key. Loaded once at start-up, changed in
// memory while the program runs and written back at exit.
#pragma once

#include <cstdint>
#include <string>

#include "settings/profile_text.h"

namespace fnw::settings {

// A Windows colour value: red in bits 0..7, green 8..15, blue 16..23.
using Colour = uint32_t;

struct Settings {
  // "Fnwy": window and splitter geometry, folders, tint, crop histories.
  int MFTop = 0;
  int MFLeft = 0;
  int MFBottom = 460;
  int MFRight = 640;
  int DTTop = 0;
  int DTLeft = 0;
  int DTBottom = 150;
  int DTRight = 200;
  int MFMaxim = 0;
  int ToolPos = 1;      // 1 left, 2 top, 3 right, 4 bottom
  int SpltPos = 440;    // >= 0 side by side, < 0 stacked; magnitude = picture pane extent
  std::string SrcDir;   // defaults to the folder current at start-up
  std::string DstDir;   // likewise
  std::string DirTree;
  std::string HoleList;
  int MCCb = 0;
  int MCCr = 0;
  ValueList CropX{0, 32, 64, 96, 128};
  ValueList CropY{0, 32, 64, 96, 128};
  ValueList CropW{320, 768, 640, 800, 1024};
  ValueList CropH{240, 512, 480, 600, 768};

  // "User": save options, split output, date imprint, view and thumbnails.
  std::string JpegExt = "jpg";
  std::string HtmlExt = "htm";
  std::string ImgDir = "img";
  int Html = 1;
  int Progress = 0;
  int Optimize = 0;
  int LineRST = 0;
  int FixSize = 0;
  int FixedWidth = 1024;
  int FixedHeight = 768;
  Colour MgnColor = 0xFFFFFF;
  int FHTH = 200;
  int Comment = 0;
  int Exif = 0;
  int EtcMark = 0;
  int SaveOption = 0;
  int Successive = 1;
  int InsTrnBG = 0;
  int Sorting = 1;
  int DateSize = 3;
  int DateOffsetX = 3;
  int DateOffsetY = 3;
  int DateOrigin = 3;   // bit 0 from the right, bit 1 from the bottom
  int DateFrame = 0;    // 0 none, 1 black, 2 white
  int DateFrmWidth = 0; // 0..2 thin..thick; -k an edge of k pixels
  int DateTall = 0;
  int DateBold = 0;
  int DatePercent = 1;
  Colour DateColor = 0xFFCC00;  // red in the HIGH byte, unlike the other colours
  Colour BGColor = 0x808080;
  int InitOper = 0;
  int InitScale = 0;    // 0 automatic, else 1, 2, 4 or 8
  int TrpPos = 0;
  int InitCrop = 1;
  int ShowPopup = 1;
  int AutoRotate = 1;
  int ShowExtension = 1;
  int TNUseRsInt = 1;   // read, never written
  int ResetExifOrient = 0;
  int KeepThumbnail = 0;  // carry the Exif thumbnail over unchanged, as before

  // "Batch": the batch job's own keys, whose names repeat "Fnwy" ones.
  struct BatchKeys {
    std::string SrcDir;  // defaults to the folder current at start-up
    std::string DstDir;  // likewise
    std::string Suffix;
    int Option = 3584;
  } Batch;

  // Derived, not stored: black or white, whichever reads better on BGColor.
  Colour contrastColour = 0xFFFFFF;
};

// Black for a light colour (integer luma above 200), white otherwise.
Colour ContrastColour(Colour colour);

}  // namespace fnw::settings
