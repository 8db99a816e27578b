// What the rotate/colour dialog decides: the orientation picture, the colour
// options and which of them may be used, the edge note, the tint and the
// preview. The dialog widget shows this and routes its controls here.
#pragma once

#include <optional>
#include <string>

#include "codec/open_image.h"
#include "codec/pixel_image.h"
#include "codec/save_request.h"
#include "ops/cbcr_colour.h"
#include "ops/orientation.h"
#include "settings/settings.h"

namespace fnw::shell {

// The dialog's answer, and the choice the window keeps for the process: the
// orientation picture (0..7) and the invert, grey and tint flags. The tint
// values themselves travel in the settings (MCCb, MCCr).
struct RotateColourChoice {
  int choice = 0;
  ColourFlags colour = ColourFlags::None;
  bool operator==(const RotateColourChoice&) const = default;
};

// The open picture as the dialog needs it.
struct RotateColourSource {
  int width = 0;
  int height = 0;
  int mcuWidth = 8;
  int mcuHeight = 8;
  ColourType colourType = ColourType::Unrecognised;
  const PixelImage* bitmap = nullptr;  // the full-size display picture
};

class RotateColourModel {
 public:
  static constexpr int kPictures = 8;
  // The preview box of the dialog, in pixels.
  static constexpr int kPreviewWidth = 320;
  static constexpr int kPreviewHeight = 320;

  // Starts from the last choice and the stored tint (read as 0 when outside
  // -128..127).
  RotateColourModel(const RotateColourSource& source, const RotateColourChoice& last,
                    const settings::Settings& settings);

  int choice() const { return choice_; }
  OrientationCode code() const { return kOrientationCodes[static_cast<std::size_t>(choice_)]; }
  // Out-of-range pictures are ignored.
  void setChoice(int choice);

  bool invert() const { return invert_; }
  bool grey() const { return grey_ && colourAllowed(); }
  bool single() const { return single_ && colourAllowed(); }
  void setInvert(bool on) { invert_ = on; }
  // Grey and single colour exclude each other: turning one on is refused
  // while the other is on (its box is disabled then).
  void setGrey(bool on);
  void setSingle(bool on);
  bool greyEnabled() const { return colourAllowed() && !single(); }
  bool singleEnabled() const { return colourAllowed() && !grey(); }
  // The swatch opens the colour choice whenever single colour could be used.
  bool swatchEnabled() const { return colourAllowed(); }
  // Before the colour choice opens: single colour on, grey off. False when
  // this picture cannot take a single colour.
  bool beginColourChoice();

  CbCr tint() const { return tint_; }
  void setTint(CbCr tint);

  // Message 215 with the edges the chosen picture cuts, or empty.
  std::string edgeNote() const;

  ColourFlags flags() const;
  RotateColourChoice result() const { return {choice_, flags()}; }
  // OK: the tint into MCCb and MCCr.
  void copyBack(settings::Settings& settings) const;

  // The preview in the box: the walked and shrunk picture (kept while the
  // orientation stays) with the colour options applied.
  const PixelImage& preview();

 private:
  // Grey and single colour both need a picture whose colour components the
  // pass can drop or replace: greyscale, YCbCr or YCCK.
  bool colourAllowed() const;

  RotateColourSource source_;
  int choice_ = 0;
  bool invert_ = false;
  bool grey_ = false;
  bool single_ = false;
  CbCr tint_;

  // The walk of `walkedChoice_` shrunk to the box, and that with colours.
  int walkedChoice_ = -1;
  PixelImage walked_;
  std::optional<RotateColourChoice> shownFor_;
  CbCr shownTint_;
  PixelImage shown_;
};

}  // namespace fnw::shell
