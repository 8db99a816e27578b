/*
 * Runs the settings dialog as a widget over a SettingsDialogModel that is built from the settings
 * and holds the edited values. showValues pushes the model's values into the widgets and collect
 * pulls them back. The reset button and OK both call collect first, so neither works from stale
 * values. OK asks the model to check the values, reports the first problem through the message
 * sink and keeps the dialog open, and only when the check passes copies the values into the
 * settings. Each group carries a help anchor, which F1 uses to open the help page at the section
 * holding the focused widget.
 */
#include "shell/settings_dialog.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>
#include <QVBoxLayout>

#include "ops/paste_command.h"
#include "shell/help_window.h"
#include "shell/qt_text.h"

namespace fnw::shell {
namespace {

// Each entry's index is its position in the list, and that index is what showValues sets and
// collect stores.
template <typename List>
QComboBox* listOf(const List& texts, QWidget* parent, const char* name) {
  auto* box = new QComboBox(parent);
  for (const auto& t : texts) box->addItem(qs(t));
  box->setAccessibleName(QString::fromUtf8(name));
  return box;
}

// A colour entry of the date list: a filled swatch inset by one pixel.
QIcon swatch(uint32_t rgb, const QSize& size) {
  // The transparent fill keeps the one-pixel border clear around the colour.
  QPixmap pm(size);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  // With a 56 x 16 icon, the rectangle shrinks to 54 x 14, starting at (1, 1).
  p.fillRect(QRect(QPoint(0, 0), size).adjusted(1, 1, -1, -1), QColor::fromRgb(rgb & 0xFFFFFF));
  return QIcon(pm);
}

QString colourName(uint32_t rgb) {
  // 0xff00 becomes "#00FF00": the value is padded to six digits and turned to upper case.
  return QStringLiteral("#%1").arg(rgb & 0xFFFFFF, 6, 16, QLatin1Char('0')).toUpper();
}

// helpAnchorAt(focusWidget()) in showHelp reads this anchor, so the group a widget sits in decides
// the help section F1 opens.
QGroupBox* group(const char* title, const char* anchor, QWidget* parent) {
  auto* g = new QGroupBox(QString::fromUtf8(title), parent);
  setHelpAnchor(g, QString::fromLatin1(anchor));
  return g;
}

// The buddy lets the label's accessible name and its shortcut lead to the field.
QLabel* label(const char* text, QWidget* buddy, QWidget* parent) {
  auto* l = new QLabel(QString::fromUtf8(text), parent);
  l->setBuddy(buddy);
  return l;
}

// The text is at most six characters and is stored as typed; model_.check() judges it only when OK
// is pressed.
QLineEdit* numberField(QWidget* parent, const char* name) {
  auto* e = new QLineEdit(parent);
  e->setMaxLength(6);
  e->setFixedWidth(48);
  e->setAccessibleName(QString::fromUtf8(name));
  return e;
}

}  // namespace

// Modifiers are recorded at the press, because clicked is emitted later, on release, and its
// handler reads them through pressModifiers().
void ModifierButton::mousePressEvent(QMouseEvent* event) {
  modifiers_ = event->modifiers();
  QPushButton::mousePressEvent(event);
}

// A keyboard click, such as Space, records its modifiers the same way.
void ModifierButton::keyPressEvent(QKeyEvent* event) {
  modifiers_ = event->modifiers();
  QPushButton::keyPressEvent(event);
}

SettingsDialog::SettingsDialog(settings::Settings& settings, QWidget* parent)
    : QDialog(parent), settings_(settings), model_(settings), sink_(this) {
  setWindowTitle(qs(SettingsDialogModel::kTitle));
  // This default chooser can be replaced, because the custom-colour handler only calls whatever is
  // stored in chooseColour.
  chooseColour = [this](uint32_t current) -> std::optional<uint32_t> {
    QColorDialog dlg(QColor::fromRgb(current & 0xFFFFFF), this);
    dlg.setOption(QColorDialog::DontUseNativeDialog);
    if (dlg.exec() != QDialog::Accepted) return std::nullopt;
    // The alpha byte is masked off, so the model receives a plain 0xRRGGBB value.
    return dlg.selectedColor().rgb() & 0xFFFFFF;
  };

  // The widgets are made in the order Tab visits them.
  auto* onOpen = group("ファイルを開いた時", "open", this);
  command = listOf(SettingsDialogModel::kCommands, onOpen, "コマンド");
  scale = listOf(SettingsDialogModel::kScales, onOpen, "縮小率");
  auto* openGrid = new QGridLayout(onOpen);
  openGrid->addWidget(label("コマンド", command, onOpen), 0, 0);
  openGrid->addWidget(command, 0, 1);
  openGrid->addWidget(label("縮小率", scale, onOpen), 1, 0);
  openGrid->addWidget(scale, 1, 1);

  auto* paste = group("貼り込み", "paste", this);
  transparent = listOf(kTransparentCornerLabels, paste, "透過色");
  auto* pasteRow = new QHBoxLayout(paste);
  pasteRow->addWidget(label("透過色", transparent, paste));
  pasteRow->addWidget(transparent);

  auto* window = group("ウインドウ", "window", this);
  background = listOf(SettingsDialogModel::kBackgrounds, window, "背景色");
  auto* windowRow = new QHBoxLayout(window);
  windowRow->addWidget(label("背景色", background, window));
  windowRow->addWidget(background);

  auto* crop = group("切り抜き", "crop", this);
  initCrop = new QCheckBox(QStringLiteral("範囲を初期化する"), crop);
  (new QVBoxLayout(crop))->addWidget(initCrop);

  auto* thumbs = group("サムネイルリスト", "thumbnails", this);
  showPopup = new QCheckBox(QStringLiteral("詳細を表示する"), thumbs);
  autoRotate = new QCheckBox(QStringLiteral("自動回転する"), thumbs);
  showExtension = new QCheckBox(QStringLiteral("拡張子を表示する"), thumbs);
  auto* thumbsCol = new QVBoxLayout(thumbs);
  thumbsCol->addWidget(showPopup);
  thumbsCol->addWidget(autoRotate);
  thumbsCol->addWidget(showExtension);

  auto* date = group("日付貼り込み", "date", this);
  colour = new QComboBox(date);
  colour->setAccessibleName(QStringLiteral("色"));
  // The icon height follows the font's line height, so a swatch fills the row of its combo entry.
  const int entryHeight = fontMetrics().height();
  colour->setIconSize(QSize(56, entryHeight));
  // Entries have no text, so the colour's name reaches the user only through the tooltip and the
  // accessible text; colourAt also gives the custom slot its current colour.
  for (std::size_t i = 0; i < SettingsDialogModel::kDateColours.size(); ++i) {
    const uint32_t c = model_.colourAt(static_cast<int>(i));
    colour->addItem(swatch(c, colour->iconSize()), QString());
    colour->setItemData(static_cast<int>(i), colourName(c), Qt::ToolTipRole);
    colour->setItemData(static_cast<int>(i), colourName(c), Qt::AccessibleTextRole);
  }
  size = numberField(date, "大きさ");
  frame = listOf(SettingsDialogModel::kFrames, date, "縁");
  frameWidth = listOf(SettingsDialogModel::kFrameWidths, date, "縁の太さ");
  originX = listOf(SettingsDialogModel::kOriginsX, date, "横の位置");
  offsetX = numberField(date, "横の距離");
  originY = listOf(SettingsDialogModel::kOriginsY, date, "縦の位置");
  offsetY = numberField(date, "縦の距離");
  percent = new QCheckBox(QStringLiteral("％指定"), date);
  tall = new QCheckBox(QStringLiteral("長体"), date);
  bold = new QCheckBox(QStringLiteral("太字"), date);
  // A ModifierButton is used so the reset handler can tell whether Shift was held.
  resetDate = new ModifierButton(QStringLiteral("初期値に戻す"), date);
  resetDate->setToolTip(QStringLiteral("Shift を押しながら押すと、大きさ 1、位置 2、％指定なしになります"));
  auto* dateGrid = new QGridLayout(date);
  dateGrid->addWidget(label("色", colour, date), 0, 0);
  dateGrid->addWidget(colour, 0, 1, 1, 2);
  dateGrid->addWidget(label("大きさ ( 1～10 )", size, date), 1, 0);
  dateGrid->addWidget(size, 1, 1);
  dateGrid->addWidget(label("縁", frame, date), 2, 0);
  dateGrid->addWidget(frame, 2, 1);
  dateGrid->addWidget(frameWidth, 2, 2);
  dateGrid->addWidget(label("位置 ( 0～10 )", originX, date), 3, 0);
  dateGrid->addWidget(originX, 3, 1);
  dateGrid->addWidget(offsetX, 3, 2);
  dateGrid->addWidget(originY, 4, 1);
  dateGrid->addWidget(offsetY, 4, 2);
  auto* styleRow = new QHBoxLayout;
  styleRow->addWidget(percent);
  styleRow->addWidget(tall);
  styleRow->addWidget(bold);
  dateGrid->addLayout(styleRow, 5, 0, 1, 3);
  dateGrid->addWidget(resetDate, 6, 0, 1, 3);

  auto* save = group("保存", "save", this);
  resetExifOrient = new QCheckBox(QStringLiteral("回転情報をリセット"), save);
  (new QVBoxLayout(save))->addWidget(resetExifOrient);

  okButton = new QPushButton(QStringLiteral("OK"), this);
  cancelButton = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
  // As the default button, OK is pressed by Enter, which sends the values through accept()'s
  // checks.
  okButton->setDefault(true);

  auto* leftCol = new QVBoxLayout;
  leftCol->addWidget(onOpen);
  leftCol->addWidget(paste);
  leftCol->addWidget(window);
  leftCol->addWidget(crop);
  leftCol->addWidget(thumbs);
  leftCol->addStretch(1);
  auto* rightCol = new QVBoxLayout;
  rightCol->addWidget(date);
  rightCol->addWidget(save);
  rightCol->addStretch(1);
  auto* columns = new QHBoxLayout;
  columns->addLayout(leftCol);
  columns->addLayout(rightCol);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(okButton);
  buttons->addWidget(cancelButton);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(columns);
  layout->addLayout(buttons);

  // activated fires only on a user's choice, even when the same entry is chosen again, so the
  // chooser reopens for the custom entry each time while setCurrentIndex in showValues never opens
  // it.
  connect(colour, &QComboBox::activated, this, [this](int index) {
    if (index != SettingsDialogModel::kCustomColour || !chooseColour) return;
    // Cancelling the chooser leaves the stored custom colour and its swatch as they were.
    if (const std::optional<uint32_t> c = chooseColour(model_.values.customColour)) {
      model_.setCustomColour(*c);
      paintCustomSwatch();
    }
  });
  connect(resetDate, &QPushButton::clicked, this, [this] {
    // Shift counts when it was held either at the press or now, at the click, so a key released
    // before the click still counts.
    const bool shift = ((resetDate->pressModifiers() | QGuiApplication::keyboardModifiers()) &
                        Qt::ShiftModifier) != 0;
    // The typed values go into the model first, so the fields the reset leaves alone keep their
    // edits when showValues refills every widget.
    collect();
    model_.resetDate(shift);
    showValues();
  });
  connect(okButton, &QPushButton::clicked, this, &SettingsDialog::accept);
  connect(cancelButton, &QPushButton::clicked, this, &SettingsDialog::reject);
  auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
  // With this context, F1 works while the focus is anywhere inside the dialog.
  help->setContext(Qt::WidgetWithChildrenShortcut);
  connect(help, &QShortcut::activated, this, &SettingsDialog::showHelp);

  // The widgets are filled from the model, and the focus starts on the first control in Tab order.
  showValues();
  command->setFocus();
}

void SettingsDialog::showValues() {
  const SettingsDialogValues& v = model_.values;
  command->setCurrentIndex(v.initOper);
  scale->setCurrentIndex(v.initScale);
  transparent->setCurrentIndex(v.trpPos);
  background->setCurrentIndex(v.background);
  initCrop->setChecked(v.initCrop);
  showPopup->setChecked(v.showPopup);
  autoRotate->setChecked(v.autoRotate);
  showExtension->setChecked(v.showExtension);
  // The custom swatch is repainted before the index is set, so after a reset the shown entry
  // already has the model's colour.
  paintCustomSwatch();
  colour->setCurrentIndex(v.colour);
  size->setText(QString::fromStdString(v.size));
  frame->setCurrentIndex(v.frame);
  frameWidth->setCurrentIndex(v.frameWidth);
  frameWidth->setEnabled(model_.frameWidthEnabled());
  originX->setCurrentIndex(v.originX);
  offsetX->setText(QString::fromStdString(v.offsetX));
  originY->setCurrentIndex(v.originY);
  offsetY->setText(QString::fromStdString(v.offsetY));
  percent->setChecked(v.percent);
  tall->setChecked(v.tall);
  bold->setChecked(v.bold);
  resetExifOrient->setChecked(v.resetExifOrient);
}

// The custom colour is not read here, because setCustomColour has already put it into the model
// when it was chosen.
void SettingsDialog::collect() {
  SettingsDialogValues& v = model_.values;
  v.initOper = command->currentIndex();
  v.initScale = scale->currentIndex();
  v.trpPos = transparent->currentIndex();
  v.background = background->currentIndex();
  v.initCrop = initCrop->isChecked();
  v.showPopup = showPopup->isChecked();
  v.autoRotate = autoRotate->isChecked();
  v.showExtension = showExtension->isChecked();
  v.colour = colour->currentIndex();
  v.size = str(size->text());
  v.frame = frame->currentIndex();
  v.frameWidth = frameWidth->currentIndex();
  v.originX = originX->currentIndex();
  v.offsetX = str(offsetX->text());
  v.originY = originY->currentIndex();
  v.offsetY = str(offsetY->text());
  v.percent = percent->isChecked();
  v.tall = tall->isChecked();
  v.bold = bold->isChecked();
  v.resetExifOrient = resetExifOrient->isChecked();
}

void SettingsDialog::paintCustomSwatch() {
  // Only the custom entry is repainted; the other swatches keep the colours they were built with.
  const int i = SettingsDialogModel::kCustomColour;
  const uint32_t c = model_.colourAt(i);
  colour->setItemIcon(i, swatch(c, colour->iconSize()));
  colour->setItemData(i, colourName(c), Qt::ToolTipRole);
  colour->setItemData(i, colourName(c), Qt::AccessibleTextRole);
}

void SettingsDialog::showHelp() {
  openHelpPage(this, QStringLiteral("settings.html"), helpAnchorAt(focusWidget()));
}

void SettingsDialog::accept() {
  collect();
  // While a problem remains, the dialog stays open and the settings are untouched.
  if (const std::optional<FieldProblem> problem = model_.check()) {
    sink_.report(problem->message);
    // The field keeps what was typed, selected for retyping.
    QLineEdit* field = problem->field == SettingsField::Size      ? size
                       : problem->field == SettingsField::OffsetX ? offsetX
                                                                  : offsetY;
    field->setFocus();
    field->selectAll();
    return;
  }
  // The settings change only here, after the check passes; Cancel goes through reject and writes
  // nothing.
  model_.copyBack(settings_);
  QDialog::accept();
}

// The dialog lives on the stack, and the result is true only when accept() reached
// QDialog::accept.
bool runSettingsDialog(QWidget* parent, settings::Settings& settings) {
  SettingsDialog dlg(settings, parent);
  return dlg.exec() == QDialog::Accepted;
}

}  // namespace fnw::shell
