// The CbCr colour choice dialog: the 256 x 256 picker with the palette, the
// label of the choice, and a text field read 800 ms after the last
// keystroke. The decisions live in CbCrModel.
#pragma once

#include <QDialog>
#include <QImage>
#include <QTimer>
#include <optional>

#include "shell/core/cbcr_model.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace fnw::shell {

// The picker: picture pixel (x, y) is Cb = x - 128, Cr = y - 128. A click
// (or a drag) picks; the arrow keys move the choice, by 16 with Ctrl.
class CbCrPicker : public QWidget {
  Q_OBJECT

 public:
  explicit CbCrPicker(QWidget* parent = nullptr);
  void setChoice(CbCr choice);
  QSize sizeHint() const override { return palette_.size(); }

 Q_SIGNALS:
  void picked(int x, int y, bool shift);
  void stepped(int dCb, int dCr);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  QImage palette_;
  CbCr choice_;
};

class CbCrDialog : public QDialog {
  Q_OBJECT

 public:
  explicit CbCrDialog(CbCr opening, QWidget* parent = nullptr);

  const CbCrModel& model() const { return model_; }
  // The choice OK leaves (the opening values after Cancel).
  CbCr chosen() const { return result() == Accepted ? model_.choice() : model_.cancel(); }

  CbCrPicker* picker;
  QLabel* label;
  QLineEdit* text;
  QLabel* message;
  QPushButton* ok;
  QPushButton* cancel;

 public Q_SLOTS:
  // OK reads a text still waiting for its pause first, and stays open while
  // the text is refused.
  void accept() override;

 private:
  void readText();
  void refresh();

  CbCrModel model_;
  QTimer textTimer_;
};

// The dialog run modally: the choice, or nothing after Cancel.
std::optional<CbCr> runCbCrDialog(QWidget* parent, CbCr opening);

}  // namespace fnw::shell
