// The detail pop-up: a borderless tip over a caption with the file's size,
// colour type, MCU size and stream traits. It never takes the focus.
#pragma once

#include <QFont>
#include <QString>
#include <QWidget>

namespace fnw::browse {

class DetailPopup : public QWidget {
  Q_OBJECT

 public:
  explicit DetailPopup(QWidget* parent = nullptr);

  // Shows `text` for list item `index` with its top-left at the global point
  // `at`, at least `minWidth` wide, kept inside the work area's right edge.
  void showDetail(const QPoint& at, int index, const QString& text, int minWidth);
  void hideDetail();
  int index() const { return index_; }
  QString text() const { return text_; }

 Q_SIGNALS:
  void openRequested(int index);
  // A right-click: with Shift a rescan, without it the folder tree.
  void rightClicked(bool shift);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  QFont font_;
  QString text_;
  int index_ = -1;
};

}  // namespace fnw::browse
