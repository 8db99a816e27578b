/*
 * Builds the brightness toolbar and turns slider movement into model updates and moveEnded
 * signals. The constructor wires the slider and buttons. setup loads the range and position from
 * the model's Begin for the document. scrolled passes each position to the model and refreshes the
 * label. The event filter on the slider adds endings on key release and groove click, and turns
 * Return and Escape into confirm and cancel.
 */
#include "shell/brightness_bar.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>

namespace fnw::shell {

BrightnessBar::BrightnessBar(QWidget* parent)
    : QToolBar(QStringLiteral("明度"), parent) {
  setObjectName(QStringLiteral("brightnessBar"));
  setMovable(false);
  setFloatable(false);
  label_ = new QLabel(QString::fromUtf8(BrightnessBarModel::kInitialLabel.data()), this);
  label_->setMinimumWidth(90);
  slider_ = new QSlider(Qt::Horizontal, this);
  slider_->setMinimumWidth(260);
  slider_->setTickPosition(QSlider::NoTicks);
  slider_->setAccessibleName(QStringLiteral("明度"));
  slider_->installEventFilter(this);
  confirm_ = new QPushButton(QStringLiteral("確定"), this);
  confirm_->setDefault(true);
  cancel_ = new QPushButton(QStringLiteral("キャンセル"), this);
  addWidget(label_);
  addWidget(slider_);
  addWidget(confirm_);
  addWidget(cancel_);
  connect(slider_, &QSlider::valueChanged, this, [this](int v) {
    // updating_ stops the setValue calls in setup from being passed to the model as a user move.
    if (!updating_) scrolled(v, false);
  });
  connect(slider_, &QSlider::sliderReleased, this, [this] { scrolled(slider_->value(), true); });
  connect(confirm_, &QPushButton::clicked, this, &BrightnessBar::confirmRequested);
  connect(cancel_, &QPushButton::clicked, this, &BrightnessBar::cancelRequested);
}

void BrightnessBar::setup(const Document& doc) {
  const SliderSetup s = model_.Begin(doc);
  // The range, step and value setters can emit valueChanged, so the guard is held until all four
  // have run.
  updating_ = true;
  slider_->setRange(s.minimum, s.maximum);
  slider_->setPageStep(s.pageStep);
  slider_->setSingleStep(s.singleStep);
  slider_->setValue(s.position);
  updating_ = false;
  // The label is set here because the guard skipped scrolled during setup.
  label_->setText(QString::fromStdString(model_.label()));
  slider_->setFocus();
}

void BrightnessBar::scrolled(int position, bool ends) {
  // `ends` is false for each drag step and true when a movement ends; the model's answer decides
  // whether a pass runs.
  const bool run = model_.Scroll(position, ends);
  label_->setText(QString::fromStdString(model_.label()));
  if (run) Q_EMIT moveEnded(model_.value());
}

bool BrightnessBar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == slider_) {
    if (event->type() == QEvent::KeyRelease) {
      auto* k = static_cast<QKeyEvent*>(event);
      // Auto-repeat sends a release on every repeat while a key is held, so only the final, real
      // release ends the movement.
      if (!k->isAutoRepeat()) {
        switch (k->key()) {
          case Qt::Key_Left: case Qt::Key_Right: case Qt::Key_Up: case Qt::Key_Down:
          case Qt::Key_PageUp: case Qt::Key_PageDown: case Qt::Key_Home: case Qt::Key_End:
            scrolled(slider_->value(), true);
            break;
          default: break;
        }
      }
    } else if (event->type() == QEvent::KeyPress) {
      auto* k = static_cast<QKeyEvent*>(event);
      if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
        Q_EMIT confirmRequested();
        // Returning true consumes the key, so the slider does not also handle it.
        return true;
      }
      if (k->key() == Qt::Key_Escape) {
        Q_EMIT cancelRequested();
        return true;
      }
    } else if (event->type() == QEvent::MouseButtonRelease && !slider_->isSliderDown()) {
      // A click in the groove pages the slider without a drag; its release
      // ends that movement.
      QMetaObject::invokeMethod(this, [this] { scrolled(slider_->value(), true); },
                                Qt::QueuedConnection);
    }
  }
  return QToolBar::eventFilter(watched, event);
}

}  // namespace fnw::shell
