// The brightness bar at the bottom of the window in brightness mode: the
// label with the value, the slider, and the confirm and cancel buttons. A
// pass runs when a movement of the slider ends (mouse or key released), not
// on every step of a drag.
#pragma once

#include <QToolBar>

#include "ops/document.h"
#include "shell/core/brightness_bar_model.h"

class QLabel;
class QPushButton;
class QSlider;

namespace fnw::shell {

class BrightnessBar : public QToolBar {
  Q_OBJECT

 public:
  explicit BrightnessBar(QWidget* parent = nullptr);

  // The brightness command: the slider for the picture, value 0.
  void setup(const Document& doc);
  const BrightnessBarModel& model() const { return model_; }
  QSlider* slider() const { return slider_; }
  QLabel* label() const { return label_; }
  QPushButton* confirmButton() const { return confirm_; }
  QPushButton* cancelButton() const { return cancel_; }

 Q_SIGNALS:
  void moveEnded(int value);
  void confirmRequested();
  void cancelRequested();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void scrolled(int position, bool ends);

  BrightnessBarModel model_;
  QLabel* label_ = nullptr;
  QSlider* slider_ = nullptr;
  QPushButton* confirm_ = nullptr;
  QPushButton* cancel_ = nullptr;
  bool updating_ = false;
};

}  // namespace fnw::shell
