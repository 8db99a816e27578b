/*
 * Builds a modal question with a right-aligned row of answer buttons, each tagged with its
 * OverwriteAnswer in an "answer" property. forFile and forQuestion fill a bare dialog with its
 * label and buttons and set what Esc means. A click records its button's answer and ends the
 * dialog with that value as result code; Esc and the close box go through reject to escapeAnswer_.
 * askOverwriteFile and askOverwrite create the dialog, run it, read the answer, and then delete
 * it.
 */
#include "shell/overwrite_dialog.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/help_window.h"

namespace fnw::shell {

using batch::OverwriteAnswer;

OverwriteDialog::OverwriteDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("ファイルの上書きの確認"));
  setObjectName(QStringLiteral("overwriteDialog"));
  auto* layout = new QVBoxLayout(this);
  buttonRow_ = new QWidget(this);
  auto* row = new QHBoxLayout(buttonRow_);
  row->setContentsMargins(0, 0, 0, 0);
  // The stretch goes in first, so every button added later sits at the right.
  row->addStretch();
  layout->addWidget(buttonRow_);
}

QPushButton* OverwriteDialog::addAnswer(const QString& text, OverwriteAnswer a) {
  auto* b = new QPushButton(text, buttonRow_);
  // The tag lets button() find a button again by its answer instead of by its text.
  b->setProperty("answer", static_cast<int>(a));
  buttonRow_->layout()->addWidget(b);
  connect(b, &QPushButton::clicked, this, [this, a] {
    answer_ = a;
    // The result code is the answer's integer value, so exec()'s return matches answer().
    done(static_cast<int>(a));
  });
  return b;
}

QPushButton* OverwriteDialog::button(OverwriteAnswer which) const {
  for (QPushButton* b : buttonRow_->findChildren<QPushButton*>()) {
    if (b->property("answer").toInt() == static_cast<int>(which)) return b;
  }
  return nullptr;
}

OverwriteDialog* OverwriteDialog::forFile(QWidget* parent, const QString& fileName) {
  auto* d = new OverwriteDialog(parent);
  auto* name = new QLabel(fileName, d);
  name->setObjectName(QStringLiteral("fileName"));
  name->setTextFormat(Qt::PlainText);
  auto* text = new QLabel(QStringLiteral("は、すでに存在します。上書きしますか？"), d);
  auto* box = static_cast<QVBoxLayout*>(d->layout());
  box->insertWidget(0, name);
  box->insertWidget(1, text);
  // In the file form Yes is the default, so Enter writes over.
  d->addAnswer(QStringLiteral("はい(&Y)"), OverwriteAnswer::Yes)->setDefault(true);
  d->addAnswer(QStringLiteral("すべて上書き(&A)"), OverwriteAnswer::All);
  d->addAnswer(QStringLiteral("いいえ(&N)"), OverwriteAnswer::No);
  d->addAnswer(QStringLiteral("ｷｬﾝｾﾙ"), OverwriteAnswer::Cancel);
  d->escapeAnswer_ = OverwriteAnswer::Cancel;
  d->button(OverwriteAnswer::Yes)->setFocus();
  return d;
}

OverwriteDialog* OverwriteDialog::forQuestion(QWidget* parent, const QString& question) {
  auto* d = new OverwriteDialog(parent);
  auto* text = new QLabel(question, d);
  text->setObjectName(QStringLiteral("question"));
  text->setTextFormat(Qt::PlainText);
  static_cast<QVBoxLayout*>(d->layout())->insertWidget(0, text);
  d->addAnswer(QStringLiteral("はい(&Y)"), OverwriteAnswer::Yes);
  d->addAnswer(QStringLiteral("いいえ(&N)"), OverwriteAnswer::No)->setDefault(true);
  d->escapeAnswer_ = OverwriteAnswer::No;
  // The preset keeps this form from ever reporting Cancel, which it has no button for.
  d->answer_ = OverwriteAnswer::No;
  d->button(OverwriteAnswer::No)->setFocus();
  return d;
}

void OverwriteDialog::reject() {
  answer_ = escapeAnswer_;
  done(static_cast<int>(escapeAnswer_));
}

void OverwriteDialog::keyPressEvent(QKeyEvent* e) {
  // F1 opens the batch help page and is not passed to QDialog.
  if (e->key() == Qt::Key_F1) {
    openHelpPage(this, QStringLiteral("batch.html"), QStringLiteral("overwrite"));
    return;
  }
  QDialog::keyPressEvent(e);
}

OverwriteAnswer askOverwriteFile(QWidget* parent, const QString& fileName) {
  OverwriteDialog* d = OverwriteDialog::forFile(parent, fileName);
  d->exec();
  const OverwriteAnswer a = d->answer();
  // Deleted at once rather than left to its parent, since a new dialog is built for each question.
  delete d;
  return a;
}

bool askOverwrite(QWidget* parent, const QString& question) {
  OverwriteDialog* d = OverwriteDialog::forQuestion(parent, question);
  d->exec();
  // Esc, the close box and No all give false.
  const bool yes = d->answer() == OverwriteAnswer::Yes;
  delete d;
  return yes;
}

}  // namespace fnw::shell
