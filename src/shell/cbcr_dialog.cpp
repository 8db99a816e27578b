/*
 * Builds the CbCr picker widget and the modal dialog around it. The widget turns left clicks, left
 * drags and arrow keys into picked and stepped signals. The dialog hands each signal to CbCrModel
 * and then calls refresh, which copies the model's choice, label and message back into the
 * widgets. Typed text is not read at once: each user edit restarts a single-shot timer, and only
 * its timeout calls readText. A click or a step stops that timer, so a pending text is dropped.
 * accept reads any pending text before it asks the model whether the choice may stand.
 */
#include "shell/cbcr_dialog.h"

#include <QDialogButtonBox>
#include <algorithm>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "shell/help_window.h"

namespace fnw::shell {

namespace {

// Fills a kPickerSize square image pixel by pixel from pickerColour, writing red, green and blue
// in the byte order that Format_RGB888 keeps. Each picker builds it once, in its constructor.
QImage buildPalette() {
  QImage img(CbCrModel::kPickerSize, CbCrModel::kPickerSize, QImage::Format_RGB888);
  for (int y = 0; y < img.height(); ++y) {
    uchar* line = img.scanLine(y);
    for (int x = 0; x < img.width(); ++x) {
      const Rgb c = pickerColour(x, y);
      line[3 * x] = c.r;
      line[3 * x + 1] = c.g;
      line[3 * x + 2] = c.b;
    }
  }
  return img;
}

}  // namespace

CbCrPicker::CbCrPicker(QWidget* parent) : QWidget(parent), palette_(buildPalette()) {
  // The widget is exactly the palette's size, so a widget pixel is a palette pixel and the mouse
  // handlers can pass positions on unchanged.
  setFixedSize(palette_.size());
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::CrossCursor);
  setAccessibleName(QStringLiteral("色の選択"));
}

// Only stores the choice and schedules a repaint; it emits nothing, so refresh can call it without
// looping back into the dialog.
void CbCrPicker::setChoice(CbCr choice) {
  choice_ = choice;
  update();
}

void CbCrPicker::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawImage(0, 0, palette_);
  // A ring round the choice, black and white so it shows on every colour.
  const QPoint at(choice_.cb + 128, choice_.cr + 128);
  // The ring sits at the choice plus 128 on each axis; for example, Cb -43 and Cr 127 land on
  // pixel (85, 255).
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(Qt::black);
  p.drawEllipse(at, 5, 5);
  p.setPen(Qt::white);
  p.drawEllipse(at, 4, 4);
  if (hasFocus()) {
    p.setPen(QPen(Qt::black, 1, Qt::DotLine));
    // The rectangle is shrunk by one pixel on the right and bottom so the dotted focus frame lies
    // inside the widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
  }
}

// A press passes the raw position and whether Shift is held; only the left button counts.
void CbCrPicker::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  const QPoint at = e->position().toPoint();
  Q_EMIT picked(at.x(), at.y(), e->modifiers().testFlag(Qt::ShiftModifier));
}

void CbCrPicker::mouseMoveEvent(QMouseEvent* e) {
  // A drag can leave the widget, so the position is clamped: x = -5 becomes 0, and x = 300 becomes
  // kPickerSize - 1.
  if (!(e->buttons() & Qt::LeftButton)) return;
  const QPoint at = e->position().toPoint();
  Q_EMIT picked(std::clamp(at.x(), 0, CbCrModel::kPickerSize - 1),
                std::clamp(at.y(), 0, CbCrModel::kPickerSize - 1),
                e->modifiers().testFlag(Qt::ShiftModifier));
}

void CbCrPicker::keyPressEvent(QKeyEvent* e) {
  // Ctrl makes each arrow step 16 instead of 1.
  const int n = e->modifiers().testFlag(Qt::ControlModifier) ? 16 : 1;
  switch (e->key()) {
    case Qt::Key_Left: Q_EMIT stepped(-n, 0); return;
    case Qt::Key_Right: Q_EMIT stepped(n, 0); return;
    case Qt::Key_Up: Q_EMIT stepped(0, -n); return;
    case Qt::Key_Down: Q_EMIT stepped(0, n); return;
    default: QWidget::keyPressEvent(e);  // Enter and Esc reach the dialog
  }
}

CbCrDialog::CbCrDialog(CbCr opening, QWidget* parent) : QDialog(parent), model_(opening) {
  setWindowTitle(QStringLiteral("単色の色"));
  picker = new CbCrPicker(this);
  label = new QLabel(this);
  label->setMinimumWidth(160);
  auto* textLabel = new QLabel(QStringLiteral("色の値(&T)："), this);
  text = new QLineEdit(this);
  text->setPlaceholderText(QStringLiteral("#rrggbb / R G B / Cb Cr"));
  text->setToolTip(QStringLiteral("\"#ff0000\"、\"255 0 0\" または \"-43 127\" の形で入力します"));
  textLabel->setBuddy(text);
  message = new QLabel(this);
  message->setWordWrap(true);
  message->setStyleSheet(QStringLiteral("color: #b00000"));
  auto* buttons = new QDialogButtonBox(this);
  ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  cancel = buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
  // The default button means Enter in the text field triggers accept.
  ok->setDefault(true);

  auto* grid = new QGridLayout(this);
  grid->addWidget(picker, 0, 0, 1, 2);
  grid->addWidget(label, 1, 0, 1, 2);
  grid->addWidget(textLabel, 2, 0);
  grid->addWidget(text, 2, 1);
  grid->addWidget(message, 3, 0, 1, 2);
  grid->addWidget(buttons, 4, 0, 1, 2);
  // The dialog takes the layout's size and cannot be resized.
  grid->setSizeConstraint(QLayout::SetFixedSize);
  setTabOrder(picker, text);
  setTabOrder(text, ok);
  setTabOrder(ok, cancel);

  textTimer_.setSingleShot(true);
  textTimer_.setInterval(CbCrModel::kTextDelayMs);
  connect(&textTimer_, &QTimer::timeout, this, &CbCrDialog::readText);
  // textEdited fires only for user edits, so each keystroke pushes the read back by the full
  // interval.
  connect(text, &QLineEdit::textEdited, this, [this] { textTimer_.start(); });
  connect(picker, &CbCrPicker::picked, this, [this](int x, int y, bool shift) {
    // The click is the newer request: a text still waiting is dropped.
    textTimer_.stop();
    model_.click(x, y, shift);
    refresh();
  });
  connect(picker, &CbCrPicker::stepped, this, [this](int dCb, int dCr) {
    textTimer_.stop();
    model_.step(dCb, dCr);
    refresh();
  });
  connect(buttons, &QDialogButtonBox::accepted, this, &CbCrDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CbCrDialog::reject);
  auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
  connect(help, &QShortcut::activated, this,
          [this] { openHelpPage(this, QStringLiteral("rotate.html"), QStringLiteral("cbcr")); });
  // The first refresh shows the opening choice. Focus goes to the picker so the arrow keys work at
  // once.
  refresh();
  picker->setFocus();
}

void CbCrDialog::readText() {
  // The text goes to the model as a UTF-8 std::string.
  model_.applyText(text->text().toStdString());
  refresh();
}

void CbCrDialog::refresh() {
  picker->setChoice(model_.choice());
  label->setText(QString::fromStdString(model_.label()));
  message->setText(QString::fromStdString(model_.message()));
}

void CbCrDialog::accept() {
  // A pending text is read first, so OK never judges a choice older than the field shows.
  if (textTimer_.isActive()) {
    textTimer_.stop();
    readText();
  }
  if (!model_.accept()) {
    text->setFocus();
    return;
  }
  QDialog::accept();
}

std::optional<CbCr> runCbCrDialog(QWidget* parent, CbCr opening) {
  CbCrDialog dlg(opening, parent);
  // After Cancel, or after the window is closed, the result is nullopt; chosen is read only after
  // Accepted.
  if (dlg.exec() != QDialog::Accepted) return std::nullopt;
  return dlg.chosen();
}

}  // namespace fnw::shell
