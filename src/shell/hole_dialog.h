// The hole dialog ("穴埋め"): finds dead pixels of the sensor in the open
// picture, lists them, shows each with its correction at 1:1 and magnified,
// and keeps the list in a file for later pictures of the same camera. The
// decisions live in HoleDialogModel; this widget shows it.
#pragma once

#include <QDialog>
#include <QImage>
#include <optional>
#include <vector>

#include "ops/hole_finder.h"
#include "settings/settings.h"
#include "shell/core/frame_state.h"
#include "shell/core/hole_dialog_model.h"
#include "shell/message_box_sink.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace fnw::shell {

// One of the two previews: the model's picture, painted as it is.
class HolePreview : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kSide = 256;  // a multiple of 8, so the eighth is whole
  explicit HolePreview(QWidget* parent = nullptr);
  void setImage(const PreviewImage& image);
  const QImage& image() const { return image_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage image_;
};

// The list file dialogs of the window: open and save with the list filter.
class QtHoleListChooser : public HoleListFileChooser {
 public:
  explicit QtHoleListChooser(QWidget* parent = nullptr) : parent_(parent) {}
  void setParent(QWidget* parent) { parent_ = parent; }
  std::optional<std::string> openList(const std::string& current) override;
  std::optional<std::string> saveList(const std::string& startName) override;

 private:
  QWidget* parent_;
};

class HoleDialog : public QDialog {
  Q_OBJECT

 public:
  HoleDialog(const PixelImage& picture, settings::Settings& settings,
             HoleListFileChooser& chooser, QWidget* parent = nullptr);

  const HoleDialogModel& model() const { return model_; }
  // Where the dialog's messages go (boxes; tests collect them).
  MessageBoxSink& sink() { return sink_; }
  // The entries to fill after "実行".
  const std::optional<std::vector<HoleEntry>>& fillList() const { return fill_; }

  QLineEdit* sensitivity;
  QPushButton* findButton;
  QTreeWidget* list;
  HolePreview* leftPreview;
  HolePreview* rightPreview;
  QComboBox* size;
  QPushButton* loadButton;
  QPushButton* saveButton;
  QPushButton* autoButton;
  QPushButton* runButton;
  QPushButton* cancelButton;

 public Q_SLOTS:
  void accept() override;
  void reject() override;

 private:
  void fillRows();
  void showSelection();
  void showRow(int row);
  void showHelp();

  HoleDialogModel model_;
  settings::Settings& settings_;
  HoleListFileChooser& chooser_;
  MessageBoxSink sink_;
  std::optional<std::vector<HoleEntry>> fill_;
};

// The hole-fill command's dialog: the entries to fill, their corrections
// computed, after "実行"; nothing when it is closed otherwise. FHTH is
// stored after "実行", HoleList in either case.
std::optional<std::vector<HoleEntry>> runHoleDialog(QWidget* parent, const FrameState& state,
                                                    settings::Settings& settings);

}  // namespace fnw::shell
