// "ファイルの上書きの確認": asked before an existing file is written over.
// The batch asks with the file's name and four answers; split saving asks
// its own question (message 219) with Yes and No only.
#pragma once

#include <QDialog>
#include <QString>

#include "batch/batch_job.h"

class QLabel;
class QPushButton;

namespace fnw::shell {

class OverwriteDialog : public QDialog {
  Q_OBJECT

 public:
  // The batch's form: the file name above "は、すでに存在します。上書きしますか？"
  // and "はい(&Y)", "すべて上書き(&A)", "いいえ(&N)", "ｷｬﾝｾﾙ".
  static OverwriteDialog* forFile(QWidget* parent, const QString& fileName);
  // Split saving's form: the whole question, "はい(&Y)" and "いいえ(&N)",
  // with "いいえ" the default so that Enter never writes over by chance.
  static OverwriteDialog* forQuestion(QWidget* parent, const QString& question);

  // The button pressed; Esc and the close box count as "ｷｬﾝｾﾙ" (as "いいえ"
  // in the two-button form).
  batch::OverwriteAnswer answer() const { return answer_; }

  QPushButton* button(batch::OverwriteAnswer which) const;

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void reject() override;

 private:
  explicit OverwriteDialog(QWidget* parent);
  QPushButton* addAnswer(const QString& text, batch::OverwriteAnswer a);

  batch::OverwriteAnswer answer_ = batch::OverwriteAnswer::Cancel;
  batch::OverwriteAnswer escapeAnswer_ = batch::OverwriteAnswer::Cancel;
  QWidget* buttonRow_ = nullptr;
};

// The batch's question for an existing output file.
batch::OverwriteAnswer askOverwriteFile(QWidget* parent, const QString& fileName);
// Split saving's question (message 219 with its name filled in); true for Yes.
bool askOverwrite(QWidget* parent, const QString& question);

}  // namespace fnw::shell
