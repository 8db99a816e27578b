// The options area of the save dialog, below the standard file controls:
// coding (progressive, optimised, restart markers), the metadata to keep,
// "設定を保存", split output's page and image folder, and the fixed size with
// its margin colour.
#pragma once

#include <QWidget>

#include "shell/core/save_options_model.h"

class QCheckBox;
class QLineEdit;
class QSpinBox;
class QPushButton;

namespace fnw::shell {

class SaveOptionsArea : public QWidget {
  Q_OBJECT

 public:
  SaveOptionsArea(SaveOptionsModel& model, QWidget* parent = nullptr);

  // The controls' values into the model (before OK's copy-back).
  void collect();

  QCheckBox* progressive;
  QCheckBox* optimise;
  QCheckBox* restart;
  QCheckBox* exif;
  QCheckBox* comment;
  QCheckBox* other;
  QCheckBox* saveOption;
  QCheckBox* html;
  QLineEdit* imgDir;
  QCheckBox* fixSize;
  QSpinBox* fixedWidth;
  QSpinBox* fixedHeight;
  QPushButton* swatch;

 private:
  void enableFixed();
  void paintSwatch();

  SaveOptionsModel& model_;
};

}  // namespace fnw::shell
