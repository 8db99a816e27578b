// The crop bar at the bottom of the window in crop mode: left, top, width and
// height as editable lists of recent values, the aspect lock and the maximum
// button. Typed values apply 800 ms after the last key (or at once with
// Enter); a chosen list entry applies at once.
#pragma once

#include <QToolBar>
#include <array>

#include "settings/settings.h"
#include "shell/core/crop_bar_model.h"

class QCheckBox;
class QComboBox;
class QPushButton;
class QTimer;

namespace fnw::shell {

class CropBar : public QToolBar {
  Q_OBJECT

 public:
  CropBar(settings::Settings& settings, QWidget* parent = nullptr);

  void setApply(CropSetter setter) { setter_ = std::move(setter); }
  CropBarModel& model() { return model_; }
  QComboBox* field(CropField f) const { return fields_[static_cast<int>(f)]; }
  QCheckBox* lockBox() const { return lock_; }
  QPushButton* maximumButton() const { return maximum_; }

  bool locked() const { return model_.aspectLocked(); }
  int ratioWidth() const { return model_.ratioWidth(); }
  int ratioHeight() const { return model_.ratioHeight(); }

  // Crop mode starts: enabling and focus as the lock says.
  void beginCrop();
  void endCrop();
  // A typed value still waiting is applied now (before a save).
  void applyPending();
  // After a save in crop mode: the values go to the front of their lists.
  void pushRecent();

 public Q_SLOTS:
  void showRect(int left, int top, int width, int height);

 Q_SIGNALS:
  void maximumRequested();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void showTexts();
  void fillLists();

  settings::Settings& settings_;
  CropBarModel model_;
  CropSetter setter_;
  std::array<QComboBox*, kCropFieldCount> fields_{};
  QCheckBox* lock_ = nullptr;
  QPushButton* maximum_ = nullptr;
  QTimer* typing_ = nullptr;
  bool updating_ = false;
};

}  // namespace fnw::shell
