/*
 * A Qt tool bar that shows CropBarModel's four field texts in editable combo boxes, with an
 * aspect-lock check box and a maximum button. Typed text goes to the model at once. It is applied
 * through setter_ only when the single-shot typing timer fires, on Enter, or before the recent
 * lists are pushed; a choice from a drop-down list applies at once. updating_ is set while the bar
 * writes into its own boxes, so those writes do not count as typing. The lists come from the
 * settings at construction and again after pushRecent.
 */
#include "shell/crop_bar.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "shell/qt_text.h"

namespace fnw::shell {

CropBar::CropBar(settings::Settings& settings, QWidget* parent)
    : QToolBar(QStringLiteral("切り抜き"), parent), settings_(settings) {
  setObjectName(QStringLiteral("cropBar"));
  setMovable(false);
  setFloatable(false);
  typing_ = new QTimer(this);
  typing_->setSingleShot(true);
  typing_->setInterval(CropBarModel::kTypingDelayMs);
  // Each edit restarts the timer, so a text is applied only once typing pauses for kTypingDelayMs.
  connect(typing_, &QTimer::timeout, this, [this] { applyPending(); });

  const char* labels[] = {"左", "上", "幅", "高さ"};
  for (int i = 0; i < kCropFieldCount; ++i) {
    const CropField f = static_cast<CropField>(i);
    auto* label = new QLabel(QString::fromUtf8(labels[i]), this);
    auto* box = new QComboBox(this);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setMinimumContentsLength(6);
    box->setAccessibleName(label->text());
    label->setBuddy(box);
    // The combo box passes shortcut checks straight to its line edit, so
    // both are watched.
    box->installEventFilter(this);
    box->lineEdit()->installEventFilter(this);
    addWidget(label);
    addWidget(box);
    fields_[i] = box;
    connect(box, &QComboBox::editTextChanged, this, [this, f](const QString& text) {
      if (updating_) return;
      // The timer restarts only when the model reports that the edit counts.
      if (model_.EditText(f, text.toStdString())) typing_->start();
    });
    // Only a choice from the list itself applies an entry; Enter in the
    // field applies the typed text (see eventFilter).
    connect(box->view(), &QAbstractItemView::activated, this, [this, f](const QModelIndex& index) {
      typing_->stop();
      // Without a setter nothing is applied, but the fields are still redrawn from the model.
      if (setter_) model_.ChooseEntry(f, index.row(), setter_);
      showTexts();
    });
  }
  lock_ = new QCheckBox(QStringLiteral("縦横比固定"), this);
  addWidget(lock_);
  connect(lock_, &QCheckBox::toggled, this, [this](bool on) {
    model_.SetAspectLock(on);
    for (int i = 0; i < kCropFieldCount; ++i)
      fields_[i]->setEnabled(model_.fieldEnabled(static_cast<CropField>(i)));
  });
  maximum_ = new QPushButton(QStringLiteral("最大"), this);
  maximum_->setToolTip(QStringLiteral("切り抜き四角形を最大にします。"));
  addWidget(maximum_);
  connect(maximum_, &QPushButton::clicked, this, &CropBar::maximumRequested);

  model_.FillLists(settings_);
  fillLists();
}

void CropBar::fillLists() {
  updating_ = true;
  for (int i = 0; i < kCropFieldCount; ++i) {
    const CropField f = static_cast<CropField>(i);
    QComboBox* box = fields_[i];
    // clear() would wipe the edit text, so the typed text is saved and put back with no list entry
    // selected.
    const QString keep = box->currentText();
    box->clear();
    for (const std::string& t : model_.listTexts(f)) box->addItem(qs(t));
    box->setCurrentIndex(-1);
    box->setEditText(keep);
  }
  updating_ = false;
}

void CropBar::showTexts() {
  updating_ = true;
  for (int i = 0; i < kCropFieldCount; ++i) {
    const QString t = qs(model_.text(static_cast<CropField>(i)));
    // Texts that already match are left alone.
    if (fields_[i]->currentText() != t) fields_[i]->setEditText(t);
  }
  updating_ = false;
}

void CropBar::showRect(int left, int top, int width, int height) {
  model_.ShowRect(left, top, width, height);
  showTexts();
}

void CropBar::beginCrop() {
  const CropField focus = model_.BeginCrop();
  for (int i = 0; i < kCropFieldCount; ++i)
    fields_[i]->setEnabled(model_.fieldEnabled(static_cast<CropField>(i)));
  QComboBox* box = field(focus);
  box->setFocus();
  // The whole text is selected, so typing replaces it.
  box->lineEdit()->selectAll();
}

void CropBar::endCrop() {
  // Stopping the timer keeps a pending text from being applied after crop mode ends.
  typing_->stop();
  model_.EndCrop();
}

void CropBar::applyPending() {
  typing_->stop();
  // The fields are redrawn only when the model reports that something was applied.
  if (setter_ && model_.ApplyPending(setter_)) showTexts();
}

void CropBar::pushRecent() {
  // A pending text is applied first, so the recent lists get the current values.
  applyPending();
  model_.PushRecent(settings_);
  fillLists();
  showTexts();
}

bool CropBar::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride) {
    // The fields hold numbers only; Ctrl with a letter is the window's
    // command (Ctrl+C leaves crop mode, Ctrl+S saves), not the field's
    // copy or paste.
    auto* key = static_cast<QKeyEvent*>(event);
    if ((key->modifiers() & Qt::ControlModifier) && key->key() >= Qt::Key_A && key->key() <= Qt::Key_Z) {
      // Ignoring the override leaves the key to the window's shortcuts. Returning true keeps the
      // watched widget from taking it.
      event->ignore();
      return true;
    }
  }
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      applyPending();
      // Enter is consumed here, so the combo box does not handle it too.
      return true;
    }
  }
  return QToolBar::eventFilter(watched, event);
}

}  // namespace fnw::shell
