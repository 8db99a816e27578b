/*
 * Runs the modal batch dialog. Its controls edit a BatchModel, which decides exclusions, enables
 * and validation, and what goes back into the shared Settings record. Each control change writes
 * into the model and then calls fromModel, which pushes the model's whole state back into the
 * controls with signals blocked. Running starts job_ through a BatchRunBridge that queues
 * callbacks onto the dialog's thread, while a separate waiter thread waits for the job and queues
 * finishRun. All file, colour and message dialogs go through BatchDialogHooks, whose real()
 * supplies the Qt ones, so they can be replaced.
 */
#include "shell/batch_dialog.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "ops/cbcr_colour.h"
#include "ops/crop_geometry.h"
#include "shell/help_window.h"
#include "shell/message_box_sink.h"
#include "shell/overwrite_dialog.h"
#include "shell/qt_text.h"

namespace fnw::shell {

namespace {

const QString kTitle = QStringLiteral("一括処理");

// The orientation pictures: a letter F as each choice leaves it, so the
// eight differ at a glance (0 unchanged, 1 90°, 2 180°, 3 270°, 4 mirror
// left-right, 5 transverse, 6 mirror top-bottom, 7 transpose).
QIcon orientationIcon(int choice) {
  // The F is drawn about the centre of a 28-pixel square. `choice` indexes kShape directly, so it
  // must be 0..7.
  QPixmap pm(28, 28);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.translate(14, 14);
  static const struct {
    qreal angle;
    bool mirror;
  } kShape[8] = {{0, false}, {90, false}, {180, false}, {270, false},
                 {0, true},  {270, true}, {180, true},  {90, true}};
  p.rotate(kShape[choice].angle);
  // The mirror is set after the rotation, so it acts on the drawing first, and the rotation then
  // turns the mirrored F.
  if (kShape[choice].mirror) p.scale(-1, 1);
  p.setPen(QPen(Qt::black, 3));
  p.drawLine(QPointF(-5, -10), QPointF(-5, 10));
  p.drawLine(QPointF(-5, -10), QPointF(7, -10));
  p.drawLine(QPointF(-5, -1), QPointF(4, -1));
  return QIcon(pm);
}

QColor tintColour(int cb, int cr) {
  // The tint is held centred on zero and is passed to pickerColour shifted up by 128.
  const Rgb c = pickerColour(cb + 128, cr + 128);
  return QColor(c.r, c.g, c.b);
}

// Margin colours are kept as 0x00BBGGRR.
QColor fromBgr(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
// Inverse of fromBgr: red 0x12, green 0x34 and blue 0x56 pack as 0x563412.
uint32_t toBgr(const QColor& c) {
  return static_cast<uint32_t>(c.red()) | (static_cast<uint32_t>(c.green()) << 8) |
         (static_cast<uint32_t>(c.blue()) << 16);
}

void paintSwatch(QPushButton* b, const QColor& c) {
  QPixmap pm(36, 14);
  pm.fill(c);
  b->setIcon(QIcon(pm));
  b->setIconSize(pm.size());
}

// helpAnchor reads this property later, walking up from the focused widget through its parents.
void setHelp(QWidget* w, const char* anchor) { w->setProperty("helpAnchor", QString::fromLatin1(anchor)); }

}  // namespace

BatchDialogHooks BatchDialogHooks::real() {
  BatchDialogHooks h;
  h.chooseFolder = [](QWidget* parent, const QString& title, const QString& start) {
    return QFileDialog::getExistingDirectory(parent, title, start, QFileDialog::ShowDirsOnly);
  };
  h.chooseHoleList = [](QWidget* parent, const QString& start) {
    QFileDialog d(parent, QStringLiteral("穴埋めリスト"), start,
                  QStringLiteral("穴埋めリスト (*.aul);;すべてのファイル (*)"));
    d.setFileMode(QFileDialog::ExistingFile);
    d.setDefaultSuffix(QStringLiteral("aul"));
    // Cancel, or a dialog that returns no file, gives an empty string, which the caller treats as
    // no choice.
    return d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty() ? d.selectedFiles().first()
                                                                         : QString();
  };
  h.chooseTint = [](QWidget* parent, CbCr now) -> std::optional<CbCr> {
    const QColor c = QColorDialog::getColor(tintColour(now.cb, now.cr), parent, QStringLiteral("単色"));
    // An invalid colour means the dialog was cancelled. A colour that cbcrFromRgb cannot turn into
    // a tint is refused with a warning. Both cases return nullopt, so the tint stays as it was.
    if (!c.isValid()) return std::nullopt;
    const std::optional<CbCr> v = cbcrFromRgb(c.red(), c.green(), c.blue());
    if (!v) {
      QMessageBox::warning(parent, kTitle, QStringLiteral("この色は単色には使えません。"));
    }
    return v;
  };
  h.chooseMargin = [](QWidget* parent, uint32_t now) -> std::optional<uint32_t> {
    QColorDialog d(fromBgr(now), parent);
    d.setOption(QColorDialog::DontUseNativeDialog);
    // Cancel returns nullopt, and the caller keeps the old margin colour.
    if (d.exec() != QDialog::Accepted) return std::nullopt;
    return toBgr(d.selectedColor());
  };
  h.showMessage = [](QWidget* parent, const QString& text) {
    QMessageBox::warning(parent, kTitle, text, QMessageBox::Ok);
  };
  h.askStop = [](QWidget* parent) {
    return QMessageBox::question(parent, kTitle, QStringLiteral("中止しますか？"),
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
  };
  h.askOverwrite = [](QWidget* parent, const QString& name) { return askOverwriteFile(parent, name); };
  return h;
}

BatchDialog::BatchDialog(QWidget* parent, settings::Settings& settings,
                         const QString& thumbnailFolder, BatchDialogHooks hooks, int jobs)
    : QDialog(parent),
      settings_(settings),
      model_(settings, str(thumbnailFolder)),
      hooks_(std::move(hooks)),
      jobs_(jobs) {
  setWindowTitle(kTitle);
  build();
  fromModel();
  bridge_ = std::make_unique<BatchRunBridge>(
      // Queued onto this window's thread; calls still waiting when the
      // dialog goes are dropped with it.
      [this](std::function<void()> fn) { QMetaObject::invokeMethod(this, std::move(fn), Qt::QueuedConnection); },
      [this](const std::string& text) {
        // Each log text goes into the model, so that showLog can rebuild the box, and onto the end
        // of the box, which is then scrolled to the bottom.
        model_.appendLog(text);
        QPlainTextEdit* box = log_;
        box->moveCursor(QTextCursor::End);
        box->insertPlainText(qs(logBoxText(text)));
        box->verticalScrollBar()->setValue(box->verticalScrollBar()->maximum());
      },
      [this](const std::string& name) { return hooks_.askOverwrite(this, qs(name)); });
}

// Stop is requested first, then the bridge is abandoned, and last the waiter is joined so its
// thread does not outlive `this`. A finishRun it has queued is dropped along with the dialog.
BatchDialog::~BatchDialog() {
  job_.requestStop();
  bridge_->abandon();
  if (waiter_.joinable()) waiter_.join();
}

void BatchDialog::build() {
  auto* top = new QVBoxLayout(this);
  auto* upper = new QHBoxLayout;
  top->addLayout(upper);

  // Orientation and colour.
  auto* turnBox = new QGroupBox(QStringLiteral("回転・反転"), this);
  setHelp(turnBox, "orientation");
  auto* turnGrid = new QGridLayout(turnBox);
  // The index order matches the choices of orientationIcon and the value stored in
  // model_.choices.orientation.
  static const char* kNames[8] = {"そのまま", "右に90°回転", "180°回転", "左に90°回転",
                                  "左右反転", "反転転置", "上下反転", "転置"};
  for (int i = 0; i < 8; ++i) {
    auto* b = new QRadioButton(turnBox);
    b->setIcon(orientationIcon(i));
    b->setIconSize(QSize(28, 28));
    b->setToolTip(QString::fromUtf8(kNames[i]));
    b->setAccessibleName(QString::fromUtf8(kNames[i]));
    b->setObjectName(QStringLiteral("orientation%1").arg(i));
    turnGrid->addWidget(b, i / 4, i % 4);
    orientation_[i] = b;
    // Only the button that turns on writes the choice, so the one that turns off cannot overwrite
    // it.
    connect(b, &QRadioButton::toggled, this, [this, i](bool on) {
      if (on) model_.choices.orientation = i;
    });
  }
  autoRotate_ = new QCheckBox(QStringLiteral("自動回転(&Z)"), turnBox);
  turnGrid->addWidget(autoRotate_, 2, 0, 1, 4);
  upper->addWidget(turnBox);

  auto* colourBox = new QGroupBox(QStringLiteral("色"), this);
  setHelp(colourBox, "colour");
  auto* colourGrid = new QGridLayout(colourBox);
  invert_ = new QCheckBox(QStringLiteral("反転(&A)"), colourBox);
  grey_ = new QCheckBox(QStringLiteral("白黒(&S)"), colourBox);
  tint_ = new QCheckBox(QStringLiteral("単色(&D)"), colourBox);
  tintSwatch_ = new QPushButton(colourBox);
  tintSwatch_->setAccessibleName(QStringLiteral("単色の色"));
  colourGrid->addWidget(invert_, 0, 0);
  colourGrid->addWidget(grey_, 1, 0);
  colourGrid->addWidget(tint_, 2, 0);
  colourGrid->addWidget(tintSwatch_, 2, 1);
  date_ = new QCheckBox(QStringLiteral("日付(&H)"), colourBox);
  setHelp(date_, "date");
  colourGrid->addWidget(date_, 3, 0);
  upper->addWidget(colourBox);

  auto* saveBox = new QGroupBox(QStringLiteral("保存"), this);
  setHelp(saveBox, "save");
  auto* saveGrid = new QGridLayout(saveBox);
  progressive_ = new QCheckBox(QStringLiteral("プログレッシブ(&P)"), saveBox);
  optimise_ = new QCheckBox(QStringLiteral("最適化(&O)"), saveBox);
  restart_ = new QCheckBox(QStringLiteral("リスタートマーカ－(&R)"), saveBox);
  keepExif_ = new QCheckBox(QStringLiteral("撮影データ(&E)"), saveBox);
  keepComment_ = new QCheckBox(QStringLiteral("コメント(&C)"), saveBox);
  keepOther_ = new QCheckBox(QStringLiteral("その他のデータ(&M)"), saveBox);
  saveGrid->addWidget(progressive_, 0, 0);
  saveGrid->addWidget(optimise_, 1, 0);
  saveGrid->addWidget(restart_, 2, 0);
  saveGrid->addWidget(keepExif_, 0, 1);
  saveGrid->addWidget(keepComment_, 1, 1);
  saveGrid->addWidget(keepOther_, 2, 1);
  upper->addWidget(saveBox);

  // Crop, cut-off, fixed size, holes.
  auto* cropBox = new QGroupBox(QStringLiteral("切り抜き・サイズ"), this);
  setHelp(cropBox, "crop");
  auto* cropGrid = new QGridLayout(cropBox);
  crop_ = new QCheckBox(QStringLiteral("切り抜き(&K)"), cropBox);
  cutOff_ = new QCheckBox(QStringLiteral("切り落とし(&Q)"), cropBox);
  blockUnit_ = new QCheckBox(QStringLiteral("ブロック単位(&B)"), cropBox);
  cropGrid->addWidget(crop_, 0, 0);
  static const char* kCropLabels[kBatchCropFields] = {"左", "上", "幅", "高さ"};
  static const char* kCropObjects[kBatchCropFields] = {"cropLeft", "cropTop", "cropWidth", "cropHeight"};
  for (int f = 0; f < kBatchCropFields; ++f) {
    auto* label = new QLabel(QString::fromUtf8(kCropLabels[f]), cropBox);
    auto* c = new QComboBox(cropBox);
    c->setEditable(true);
    // With NoInsert, pressing Enter does not add the typed text to the list; the items come only
    // from the model's history, set in fromModel.
    c->setInsertPolicy(QComboBox::NoInsert);
    c->setObjectName(QString::fromLatin1(kCropObjects[f]));
    c->setAccessibleName(QString::fromUtf8(kCropLabels[f]));
    c->setMinimumContentsLength(6);
    label->setBuddy(c);
    // Field f puts its label in column 1+2f and its box in column 2+2f, so each label sits just
    // left of its box.
    cropGrid->addWidget(label, 0, 1 + 2 * f);
    cropGrid->addWidget(c, 0, 2 + 2 * f);
    cropFields_[f] = c;
  }
  cropGrid->addWidget(cutOff_, 1, 0);
  ratio_ = new QComboBox(cropBox);
  ratio_->setObjectName(QStringLiteral("ratio"));
  ratio_->setAccessibleName(QStringLiteral("比率"));
  for (const RatioPreset& p : kRatioPresets) ratio_->addItem(QString::fromUtf8(p.label));
  cropGrid->addWidget(ratio_, 1, 1, 1, 4);
  cropGrid->addWidget(blockUnit_, 1, 5, 1, 4);
  fixedSize_ = new QCheckBox(QStringLiteral("サイズ指定(&F)"), cropBox);
  fixedWidth_ = new QLineEdit(cropBox);
  fixedWidth_->setObjectName(QStringLiteral("fixedWidth"));
  fixedWidth_->setAccessibleName(QStringLiteral("サイズ指定の幅"));
  fixedHeight_ = new QLineEdit(cropBox);
  fixedHeight_->setObjectName(QStringLiteral("fixedHeight"));
  fixedHeight_->setAccessibleName(QStringLiteral("サイズ指定の高さ"));
  marginSwatch_ = new QPushButton(cropBox);
  marginSwatch_->setAccessibleName(QStringLiteral("余白の色"));
  cropGrid->addWidget(fixedSize_, 2, 0);
  cropGrid->addWidget(fixedWidth_, 2, 1, 1, 2);
  cropGrid->addWidget(new QLabel(QStringLiteral("×"), cropBox), 2, 3);
  cropGrid->addWidget(fixedHeight_, 2, 4, 1, 2);
  cropGrid->addWidget(marginSwatch_, 2, 6, 1, 2);
  holeFilling_ = new QCheckBox(QStringLiteral("穴埋め(&U)"), cropBox);
  setHelp(holeFilling_, "holes");
  holeList_ = new QLineEdit(cropBox);
  // The path changes only through the chooser, which passes it to the model with setHoleListPath.
  holeList_->setReadOnly(true);
  holeList_->setObjectName(QStringLiteral("holeList"));
  holeList_->setAccessibleName(QStringLiteral("穴埋めリスト"));
  holeListButton_ = new QPushButton(QStringLiteral("選択"), cropBox);
  holeListButton_->setObjectName(QStringLiteral("holeListButton"));
  holeListButton_->setAccessibleName(QStringLiteral("穴埋めリストの選択"));
  cropGrid->addWidget(holeFilling_, 3, 0);
  cropGrid->addWidget(holeList_, 3, 1, 1, 6);
  cropGrid->addWidget(holeListButton_, 3, 7, 1, 2);
  top->addWidget(cropBox);

  // Folders.
  auto* folderBox = new QGroupBox(QStringLiteral("フォルダー"), this);
  setHelp(folderBox, "folders");
  auto* folderGrid = new QGridLayout(folderBox);
  auto* inLabel = new QLabel(QStringLiteral("入力フォルダー(&I)"), folderBox);
  inputFolder_ = new QLineEdit(folderBox);
  inputFolder_->setObjectName(QStringLiteral("inputFolder"));
  inLabel->setBuddy(inputFolder_);
  inputButton_ = new QPushButton(QStringLiteral("選択"), folderBox);
  inputButton_->setObjectName(QStringLiteral("inputButton"));
  inputButton_->setAccessibleName(QStringLiteral("入力フォルダーの選択"));
  fromThumbnails_ = new QCheckBox(QStringLiteral("サムネイルリストから入力(&L)"), folderBox);
  auto* outLabel = new QLabel(QStringLiteral("出力フォルダー(&T)"), folderBox);
  outputFolder_ = new QLineEdit(folderBox);
  outputFolder_->setObjectName(QStringLiteral("outputFolder"));
  outLabel->setBuddy(outputFolder_);
  outputButton_ = new QPushButton(QStringLiteral("選択"), folderBox);
  outputButton_->setObjectName(QStringLiteral("outputButton"));
  outputButton_->setAccessibleName(QStringLiteral("出力フォルダーの選択"));
  auto* suffixLabel = new QLabel(QStringLiteral("出力ファイル名に追加する文字"), folderBox);
  suffix_ = new QLineEdit(folderBox);
  suffix_->setObjectName(QStringLiteral("suffix"));
  suffix_->setAccessibleName(suffixLabel->text());
  suffixLabel->setBuddy(suffix_);
  folderGrid->addWidget(inLabel, 0, 0);
  folderGrid->addWidget(inputFolder_, 0, 1);
  folderGrid->addWidget(inputButton_, 0, 2);
  folderGrid->addWidget(fromThumbnails_, 1, 1, 1, 2);
  folderGrid->addWidget(outLabel, 2, 0);
  folderGrid->addWidget(outputFolder_, 2, 1);
  folderGrid->addWidget(outputButton_, 2, 2);
  folderGrid->addWidget(suffixLabel, 3, 0);
  folderGrid->addWidget(suffix_, 3, 1);
  top->addWidget(folderBox);

  log_ = new QPlainTextEdit(this);
  log_->setObjectName(QStringLiteral("log"));
  log_->setAccessibleName(QStringLiteral("ログ"));
  log_->setReadOnly(true);
  log_->setMinimumHeight(120);
  setHelp(log_, "log");
  top->addWidget(log_, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  run_ = new QPushButton(QStringLiteral("実　行"), this);
  run_->setObjectName(QStringLiteral("run"));
  run_->setDefault(true);
  run_->setAutoDefault(true);
  setHelp(run_, "run");
  close_ = new QPushButton(QStringLiteral("閉じる"), this);
  close_->setObjectName(QStringLiteral("close"));
  close_->setAutoDefault(false);
  buttons->addWidget(run_);
  buttons->addWidget(close_);
  top->addLayout(buttons);

  // Tab order: as the dialog reads, top left to bottom right, the run and
  // close buttons last.
  QWidget* order[] = {orientation_[0], autoRotate_, invert_, grey_, tint_, tintSwatch_, date_,
                      progressive_, optimise_, restart_, keepExif_, keepComment_, keepOther_,
                      crop_, cropFields_[0], cropFields_[1], cropFields_[2], cropFields_[3],
                      cutOff_, ratio_, blockUnit_, fixedSize_, fixedWidth_, fixedHeight_,
                      marginSwatch_, holeFilling_, holeList_, holeListButton_, inputFolder_,
                      inputButton_, fromThumbnails_, outputFolder_, outputButton_, suffix_, log_,
                      run_, close_};
  // Each widget is chained to the next; only the first orientation button of the radio group is
  // listed.
  for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
  // A focused push button with autoDefault set would take Enter. Clearing it on every button
  // except run keeps Enter bound to run wherever focus is.
  for (QWidget* w : order) {
    if (auto* b = qobject_cast<QPushButton*>(w)) {
      if (b != run_) b->setAutoDefault(false);
    }
  }

  // Every change goes into the model; the exclusions and enables come back.
  auto bindCheck = [this](QCheckBox* box, auto apply) {
    connect(box, &QCheckBox::toggled, this, [this, apply](bool on) {
      apply(on);
      fromModel();
    });
  };
  bindCheck(invert_, [this](bool on) { model_.choices.invert = on; });
  bindCheck(grey_, [this](bool on) { model_.setGrey(on); });
  bindCheck(tint_, [this](bool on) { model_.setTint(on); });
  bindCheck(progressive_, [this](bool on) { model_.choices.progressive = on; });
  bindCheck(optimise_, [this](bool on) { model_.choices.optimise = on; });
  bindCheck(restart_, [this](bool on) { model_.choices.restart = on; });
  bindCheck(keepExif_, [this](bool on) { model_.choices.keepExif = on; });
  bindCheck(keepComment_, [this](bool on) { model_.choices.keepComment = on; });
  bindCheck(keepOther_, [this](bool on) { model_.choices.keepOther = on; });
  // These boxes call toModel first, so the model decides with the texts now in the fields, and
  // fromModel does not replace text typed since the last sync.
  bindCheck(crop_, [this](bool on) { toModel(); model_.setCrop(on); });
  bindCheck(cutOff_, [this](bool on) { toModel(); model_.setCutOff(on); });
  bindCheck(blockUnit_, [this](bool on) { model_.choices.blockUnit = on; });
  bindCheck(autoRotate_, [this](bool on) { model_.choices.autoRotate = on; });
  bindCheck(date_, [this](bool on) { model_.choices.date = on; });
  bindCheck(fixedSize_, [this](bool on) { toModel(); model_.choices.fixedSize = on; });
  bindCheck(holeFilling_, [this](bool on) { model_.choices.holeFilling = on; });
  bindCheck(fromThumbnails_, [this](bool on) { toModel(); model_.setFromThumbnailList(on); });
  // The ratio change also syncs the typed texts first, for the same reason as the crop boxes.
  connect(ratio_, &QComboBox::currentIndexChanged, this, [this](int i) {
    toModel();
    model_.choices.ratioIndex = i;
    fromModel();
  });

  connect(tintSwatch_, &QPushButton::clicked, this, [this] {
    // The click does nothing during a run. Otherwise tint is switched on and shown before the
    // colour dialog opens.
    if (running_) return;
    model_.setTint(true);
    fromModel();
    if (auto c = hooks_.chooseTint(this, {model_.choices.tintCb, model_.choices.tintCr})) {
      model_.choices.tintCb = c->cb;
      model_.choices.tintCr = c->cr;
    }
    // fromModel is called whether or not a colour was chosen, since tint was already switched on.
    fromModel();
  });
  connect(marginSwatch_, &QPushButton::clicked, this, [this] {
    if (auto c = hooks_.chooseMargin(this, model_.choices.marginColour)) model_.choices.marginColour = *c;
    fromModel();
  });
  connect(holeListButton_, &QPushButton::clicked, this, [this] {
    if (running_) return;
    toModel();
    const QString path = hooks_.chooseHoleList(this, qs(model_.choices.holeListPath));
    // An empty path means the chooser was cancelled, and the old list stays.
    if (path.isEmpty()) return;
    model_.setHoleListPath(str(path));
    fromModel();
  });
  connect(inputButton_, &QPushButton::clicked, this, [this] { chooseFolder(true); });
  connect(outputButton_, &QPushButton::clicked, this, [this] { chooseFolder(false); });
  connect(run_, &QPushButton::clicked, this, &BatchDialog::runOrStop);
  connect(close_, &QPushButton::clicked, this, &BatchDialog::closeOrStop);
}

// Puts the model's choices into the controls without echoing them back.
void BatchDialog::fromModel() {
  // A QSignalBlocker on each child widget keeps the setChecked and setText calls below from
  // re-entering the bound slots and writing back into the model. All the blockers are released
  // when `quiet` goes out of scope at the end.
  const batch::BatchChoices& c = model_.choices;
  const QList<QWidget*> all = findChildren<QWidget*>();
  std::vector<std::unique_ptr<QSignalBlocker>> quiet;
  for (QWidget* w : all) quiet.push_back(std::make_unique<QSignalBlocker>(w));
  // Masking with 7 keeps the index within the eight buttons whatever value the model holds.
  orientation_[static_cast<std::size_t>(c.orientation & 7)]->setChecked(true);
  invert_->setChecked(c.invert);
  grey_->setChecked(c.grey);
  tint_->setChecked(c.tint);
  progressive_->setChecked(c.progressive);
  optimise_->setChecked(c.optimise);
  restart_->setChecked(c.restart);
  keepExif_->setChecked(c.keepExif);
  keepComment_->setChecked(c.keepComment);
  keepOther_->setChecked(c.keepOther);
  crop_->setChecked(c.crop);
  cutOff_->setChecked(c.cutOff);
  blockUnit_->setChecked(c.blockUnit);
  autoRotate_->setChecked(c.autoRotate);
  date_->setChecked(c.date);
  fixedSize_->setChecked(c.fixedSize);
  holeFilling_->setChecked(c.holeFilling);
  fromThumbnails_->setChecked(c.fromThumbnailList);
  const std::string* texts[kBatchCropFields] = {&c.cropLeft, &c.cropTop, &c.cropWidth, &c.cropHeight};
  for (int f = 0; f < kBatchCropFields; ++f) {
    QComboBox* box = cropFields_[f];
    QStringList items;
    for (const std::string& h : model_.history(f)) items << qs(h);
    // The list is rebuilt only when its count or any item differs from the history, so an
    // unchanged list is left as it is.
    if (box->count() != items.size() || [&] {
          for (int i = 0; i < items.size(); ++i) {
            if (box->itemText(i) != items[i]) return true;
          }
          return false;
        }()) {
      box->clear();
      box->addItems(items);
    }
    // Texts here and below are set only when they differ, so an unchanged field is not rewritten
    // under the user's cursor.
    if (box->currentText() != qs(*texts[f])) box->setEditText(qs(*texts[f]));
  }
  ratio_->setCurrentIndex(c.ratioIndex);
  if (fixedWidth_->text() != qs(model_.fixedWidthText)) fixedWidth_->setText(qs(model_.fixedWidthText));
  if (fixedHeight_->text() != qs(model_.fixedHeightText)) fixedHeight_->setText(qs(model_.fixedHeightText));
  paintSwatch(tintSwatch_, tintColour(c.tintCb, c.tintCr));
  tintSwatch_->setToolTip(qs(cbcrLabel({c.tintCb, c.tintCr})));
  paintSwatch(marginSwatch_, fromBgr(c.marginColour));
  holeList_->setText(qs(c.holeListPath));
  if (inputFolder_->text() != qs(c.inputFolder)) inputFolder_->setText(qs(c.inputFolder));
  if (outputFolder_->text() != qs(c.outputFolder)) outputFolder_->setText(qs(c.outputFolder));
  if (suffix_->text() != qs(c.suffix)) suffix_->setText(qs(c.suffix));
  refreshEnables();
}

// The typed texts into the model (the boxes go in as they are toggled).
void BatchDialog::toModel() {
  batch::BatchChoices& c = model_.choices;
  std::string* texts[kBatchCropFields] = {&c.cropLeft, &c.cropTop, &c.cropWidth, &c.cropHeight};
  // The check boxes reach the model as they are toggled; the texts below reach it only when this
  // is called.
  for (int f = 0; f < kBatchCropFields; ++f) *texts[f] = str(cropFields_[f]->currentText());
  model_.fixedWidthText = str(fixedWidth_->text());
  model_.fixedHeightText = str(fixedHeight_->text());
  // In thumbnail-list mode the input field is not read back, so the model's input folder is kept.
  if (!c.fromThumbnailList) c.inputFolder = str(inputFolder_->text());
  c.outputFolder = str(outputFolder_->text());
  c.suffix = str(suffix_->text());
}

void BatchDialog::refreshEnables() {
  // The model decides every enable from its choices and from running_. The run button doubles as
  // stop, and its label follows running_.
  const BatchEnables e = model_.enables(running_);
  grey_->setEnabled(e.grey);
  tint_->setEnabled(e.tint);
  for (int f = 0; f < kBatchCropFields; ++f) cropFields_[f]->setEnabled(e.cropFields[f]);
  ratio_->setEnabled(e.ratio);
  inputFolder_->setEnabled(e.inputFolder);
  inputButton_->setEnabled(e.inputFolder);
  outputButton_->setEnabled(e.outputFolderButton);
  tintSwatch_->setEnabled(e.tintSwatch);
  fixedWidth_->setEnabled(e.fixedSizeFields);
  fixedHeight_->setEnabled(e.fixedSizeFields);
  marginSwatch_->setEnabled(e.fixedSizeFields);
  holeFilling_->setEnabled(e.holeFilling);
  holeListButton_->setEnabled(e.holeListButton);
  run_->setText(running_ ? QStringLiteral("中　止") : QStringLiteral("実　行"));
}

void BatchDialog::chooseFolder(bool input) {
  if (running_) return;
  toModel();
  QLineEdit* field = input ? inputFolder_ : outputFolder_;
  const QString now = field->text().trimmed();
  // The chooser starts at the typed folder when that folder exists; otherwise it starts at the
  // process's current folder.
  const QString start = !now.isEmpty() && QFileInfo(now).isDir() ? now : QDir::currentPath();
  const QString chosen = hooks_.chooseFolder(
      this, input ? QStringLiteral("データのある場所を指定して下さい") : QStringLiteral("出力先を指定して下さい"),
      start);
  if (chosen.isEmpty()) return;
  (input ? model_.choices.inputFolder : model_.choices.outputFolder) = str(QDir::toNativeSeparators(chosen));
  fromModel();
}

// Maps the field named in a refusal to its widget. None gives nullptr, so no focus is moved.
QWidget* BatchDialog::fieldWidget(BatchField f) const {
  switch (f) {
    case BatchField::CropLeft: return cropFields_[0];
    case BatchField::CropTop: return cropFields_[1];
    case BatchField::CropWidth: return cropFields_[2];
    case BatchField::CropHeight: return cropFields_[3];
    case BatchField::FixedWidth: return fixedWidth_;
    case BatchField::FixedHeight: return fixedHeight_;
    case BatchField::Suffix: return suffix_;
    case BatchField::None: break;
  }
  return nullptr;
}

void BatchDialog::runOrStop() {
  // While a run is going, the button acts as stop. It asks first and only requests the stop; the
  // run ends through finishRun.
  if (running_) {
    if (hooks_.askStop(this)) job_.requestStop();
    return;
  }
  // Assigning a new std::thread to a joinable one calls std::terminate, so any waiter not yet
  // joined is joined here.
  if (waiter_.joinable()) waiter_.join();
  toModel();
  // An empty result is a refusal: its message is shown, and its field receives focus with its text
  // selected.
  const std::optional<batch::BatchChoices> run = model_.prepareRun();
  if (!run) {
    // The box is refilled from the model's log before the refusal message appears.
    showLog();
    fromModel();
    if (const std::optional<BatchRefusal>& r = model_.refusal()) {
      hooks_.showMessage(this, qs(r->message));
      if (QWidget* w = fieldWidget(r->field)) {
        w->setFocus(Qt::OtherFocusReason);
        // The text of a combo box is selected through its line edit.
        if (auto* c = qobject_cast<QComboBox*>(w)) c->lineEdit()->selectAll();
        if (auto* e = qobject_cast<QLineEdit*>(w)) e->selectAll();
      }
    }
    return;
  }
  log_->clear();
  running_ = true;
  // fromModel runs after running_ is set, so refreshEnables applies the running state and relabels
  // run as stop.
  fromModel();
  job_.start(*run, model_.runSettings(), *bridge_, jobs_);
  // The job's own thread runs the files; this one only waits for it, so
  // that the end can be reported after the run's last write to its settings.
  waiter_ = std::thread([this] {
    // This runs on the waiter thread, so finishRun is queued back to the dialog's thread instead
    // of being called here.
    job_.wait();
    QMetaObject::invokeMethod(this, [this] { finishRun(); }, Qt::QueuedConnection);
  });
}

void BatchDialog::finishRun() {
  // Queuing finishRun is the waiter's last step, so this join does not wait on a running job.
  if (waiter_.joinable()) waiter_.join();
  running_ = false;
  // The run's save options go into the shared Settings only after the job has ended.
  model_.takeRunSaveOptions(settings_);
  refreshEnables();
  Q_EMIT runFinished();
}

void BatchDialog::closeOrStop() {
  // While a run is going, closing only offers to stop it. The dialog stays open until the run ends
  // and close is chosen again.
  if (running_) {
    if (hooks_.askStop(this)) job_.requestStop();
    return;
  }
  toModel();
  // The typed texts are synced first, so storeOnClose saves what the fields show.
  model_.storeOnClose(settings_);
  QDialog::reject();
}

// Escape and the window's close both go through reject, so during a run they also offer to stop
// rather than closing.
void BatchDialog::reject() { closeOrStop(); }

void BatchDialog::showLog() {
  log_->setPlainText(qs(logBoxText(model_.log())));
  log_->verticalScrollBar()->setValue(log_->verticalScrollBar()->maximum());
}

// This is the message-sink route into the log. It does what the bridge's log callback does, on the
// caller's thread.
void BatchDialog::appendLog(const QString& text) {
  const std::string t = str(text);
  model_.appendLog(t);
  log_->moveCursor(QTextCursor::End);
  log_->insertPlainText(qs(logBoxText(t)));
  log_->verticalScrollBar()->setValue(log_->verticalScrollBar()->maximum());
}

QString BatchDialog::helpAnchor() const {
  // The walk runs from the focused widget up to the dialog, and the nearest helpAnchor property
  // wins. With none, the page's general "batch" anchor is used.
  for (QWidget* w = focusWidget(); w && w != this; w = w->parentWidget()) {
    const QVariant a = w->property("helpAnchor");
    if (a.isValid()) return a.toString();
  }
  return QStringLiteral("batch");
}

void BatchDialog::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_F1) {
    openHelpPage(this, QStringLiteral("batch.html"), helpAnchor());
    return;
  }
  QDialog::keyPressEvent(e);
}

void runBatchDialog(QWidget* parent, settings::Settings& settings, const QString& thumbnailFolder) {
  // The hooks and the job count take their declared defaults.
  BatchDialog d(parent, settings, thumbnailFolder);
  d.exec();
}

void runBatchDialog(QWidget* parent, settings::Settings& settings, const QString& thumbnailFolder,
                    MessageBoxSink& sink) {
  BatchDialog d(parent, settings, thumbnailFolder);
  // The sink's redirection and mode are saved and then restored after exec. Messages raised while
  // the dialog is open go into its log, and the earlier routing comes back afterwards.
  const auto before = sink.redirection();
  const MessageSink::Mode mode = sink.mode();
  sink.setMode(MessageSink::BatchLog);
  // The lambda holds `d` by reference, which stays valid because the redirection is restored
  // before `d` goes out of scope.
  sink.redirect([&d](const QString& text) { d.appendLog(text); });
  d.exec();
  sink.redirect(before);
  sink.setMode(mode);
}

}  // namespace fnw::shell
