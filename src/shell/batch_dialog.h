// The batch dialog "一括処理": the recipe's controls, the folders, the log
// box, and "実　行" / "中　止". The run is the batch job on threads of its own;
// its log lines and overwrite questions come to this window's thread as
// queued calls, so the window keeps answering while every core works.
#pragma once

#include <QDialog>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "batch/batch_job.h"
#include "ops/cbcr_colour.h"
#include "settings/settings.h"
#include "shell/core/batch_dialog_model.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace fnw::shell {

class MessageBoxSink;

// The choosers and questions the dialog opens. The real ones are modal
// dialogs; tests put answers in their place.
struct BatchDialogHooks {
  // A folder, or an empty text when cancelled.
  std::function<QString(QWidget*, const QString& title, const QString& start)> chooseFolder;
  std::function<QString(QWidget*, const QString& start)> chooseHoleList;
  // The tint colour; nothing when cancelled.
  std::function<std::optional<CbCr>(QWidget*, CbCr)> chooseTint;
  // A margin colour (0x00BBGGRR); nothing when cancelled.
  std::function<std::optional<uint32_t>(QWidget*, uint32_t)> chooseMargin;
  std::function<void(QWidget*, const QString&)> showMessage;
  // "中止しますか？"; true for Yes.
  std::function<bool(QWidget*)> askStop;
  std::function<batch::OverwriteAnswer(QWidget*, const QString& fileName)> askOverwrite;

  static BatchDialogHooks real();
};

class BatchDialog : public QDialog {
  Q_OBJECT

 public:
  // `settings` takes the run's save options when a run ends, and the
  // dialog's values when it closes after a run. `jobs` 0: one worker a core.
  BatchDialog(QWidget* parent, settings::Settings& settings, const QString& thumbnailFolder,
              BatchDialogHooks hooks = BatchDialogHooks::real(), int jobs = 0);
  ~BatchDialog() override;

  bool running() const { return running_; }
  const BatchDialogModel& model() const { return model_; }
  QPlainTextEdit* logBox() const { return log_; }
  QPushButton* runButton() const { return run_; }
  QPushButton* closeButton() const { return close_; }

 public Q_SLOTS:
  // Text for the end of the log (messages of the window while the dialog
  // is open), without a line break.
  void appendLog(const QString& text);

 Q_SIGNALS:
  void runFinished();

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void reject() override;

 private:
  void build();
  void fromModel();
  void toModel();
  void refreshEnables();
  void runOrStop();
  void finishRun();
  void closeOrStop();
  void chooseFolder(bool input);
  void showLog();
  QWidget* fieldWidget(BatchField f) const;
  QString helpAnchor() const;

  settings::Settings& settings_;
  BatchDialogModel model_;
  BatchDialogHooks hooks_;
  int jobs_;
  bool running_ = false;

  std::array<QRadioButton*, 8> orientation_{};
  QCheckBox *invert_, *grey_, *tint_, *progressive_, *optimise_, *restart_;
  QCheckBox *keepExif_, *keepComment_, *keepOther_, *crop_, *cutOff_, *blockUnit_;
  QCheckBox *autoRotate_, *date_, *fixedSize_, *holeFilling_, *fromThumbnails_;
  std::array<QComboBox*, kBatchCropFields> cropFields_{};
  QComboBox* ratio_;
  QPushButton *tintSwatch_, *marginSwatch_, *holeListButton_, *inputButton_, *outputButton_;
  QLineEdit *fixedWidth_, *fixedHeight_, *holeList_, *inputFolder_, *outputFolder_, *suffix_;
  QPlainTextEdit* log_;
  QPushButton *run_, *close_;

  batch::BatchJob job_;
  std::unique_ptr<BatchRunBridge> bridge_;
  std::thread waiter_;  // waits for the job and reports its end
};

// The batch command's dialog, modal. Without a sink, the window's messages
// keep their own way while it is open.
void runBatchDialog(QWidget* parent, settings::Settings& settings, const QString& thumbnailFolder);
// The same, with the window's message sink writing into the dialog's log
// while it is open, and back to what it did before afterwards.
void runBatchDialog(QWidget* parent, settings::Settings& settings, const QString& thumbnailFolder,
                    MessageBoxSink& sink);

}  // namespace fnw::shell
