// The rotate/colour dialog: the eight orientation pictures, the note on the
// edges a turn cuts off, invert / grey / single colour with the colour
// swatch, and the preview of the picture as it would come out. The
// decisions live in RotateColourModel.
#pragma once

#include <QDialog>
#include <QImage>
#include <array>
#include <functional>
#include <optional>

#include "settings/settings.h"
#include "shell/core/frame_state.h"
#include "shell/core/rotate_colour_model.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace fnw::shell {

class RotateColourDialog : public QDialog {
  Q_OBJECT

 public:
  // Asks for a colour starting from the given one; nothing when cancelled.
  using ColourChooser = std::function<std::optional<CbCr>(QWidget* parent, CbCr opening)>;

  RotateColourDialog(const FrameState& state, const settings::Settings& settings,
                     const RotateColourChoice& last, QWidget* parent = nullptr);

  RotateColourModel& model() { return model_; }
  // The CbCr dialog by default.
  void setColourChooser(ColourChooser chooser) { chooser_ = std::move(chooser); }
  // The preview as shown (RGB).
  QImage previewImage() const { return previewImage_; }

  std::array<QRadioButton*, RotateColourModel::kPictures> pictures{};
  QLabel* edgeNote;
  QLabel* preview;
  QCheckBox* invert;
  QCheckBox* grey;
  QCheckBox* single;
  QPushButton* swatch;
  QPushButton* ok;
  QPushButton* cancel;

 private:
  void chooseColour();
  void refresh();

  RotateColourModel model_;
  ColourChooser chooser_;
  QImage previewImage_;
};

// The dialog run modally for the window. `last` is the choice kept for the
// process and takes the dialog's state after OK and after Cancel; OK also
// stores the tint in MCCb and MCCr and returns the choice.
std::optional<RotateColourChoice> runRotateColourDialog(QWidget* parent, const FrameState& state,
                                                        settings::Settings& settings,
                                                        RotateColourChoice& last);

}  // namespace fnw::shell
