// The settings dialog ("設定"): what happens when a file is opened, the
// paste's transparent corner, the window's background, the crop start, the
// thumbnail list, the date imprint's style and the save's orientation reset.
// The decisions live in SettingsDialogModel; this widget shows it.
#pragma once

#include <QDialog>
#include <QPushButton>
#include <cstdint>
#include <functional>
#include <optional>

#include "settings/settings.h"
#include "shell/core/settings_dialog_model.h"
#include "shell/message_box_sink.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace fnw::shell {

// A push button that remembers the keyboard modifiers of the press that
// clicked it ("初期値に戻す" does more with Shift held).
class ModifierButton : public QPushButton {
 public:
  using QPushButton::QPushButton;
  Qt::KeyboardModifiers pressModifiers() const { return modifiers_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  Qt::KeyboardModifiers modifiers_;
};

class SettingsDialog : public QDialog {
  Q_OBJECT

 public:
  SettingsDialog(settings::Settings& settings, QWidget* parent = nullptr);

  const SettingsDialogModel& model() const { return model_; }
  MessageBoxSink& sink() { return sink_; }
  // The colour dialog for the custom date colour: the chosen 0xRRGGBB, or
  // nothing when it is cancelled. Tests answer it themselves.
  std::function<std::optional<uint32_t>(uint32_t current)> chooseColour;

  QComboBox* command;
  QComboBox* scale;
  QComboBox* transparent;
  QComboBox* background;
  QCheckBox* initCrop;
  QCheckBox* showPopup;
  QCheckBox* autoRotate;
  QCheckBox* showExtension;
  QComboBox* colour;
  QLineEdit* size;
  QComboBox* frame;
  QComboBox* frameWidth;
  QComboBox* originX;
  QLineEdit* offsetX;
  QComboBox* originY;
  QLineEdit* offsetY;
  QCheckBox* percent;
  QCheckBox* tall;
  QCheckBox* bold;
  ModifierButton* resetDate;
  QCheckBox* resetExifOrient;
  QPushButton* okButton;
  QPushButton* cancelButton;

 public Q_SLOTS:
  void accept() override;

 private:
  void showValues();
  void collect();
  void paintCustomSwatch();
  void showHelp();

  settings::Settings& settings_;
  SettingsDialogModel model_;
  MessageBoxSink sink_;
};

// The settings command's dialog: true after OK, the settings then changed and
// their contrast colour computed again; Cancel changes nothing.
bool runSettingsDialog(QWidget* parent, settings::Settings& settings);

}  // namespace fnw::shell
