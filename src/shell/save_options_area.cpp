/*
 * Builds the save dialog's option controls from the values held in a SaveOptionsModel, which the
 * area shares by reference rather than copying. Whether the metadata, HTML and fixed-size controls
 * can be used is decided by the model's predicates. Ticking the size box re-runs enableFixed, and
 * the margin colour goes into the model as soon as it is chosen. Every other control stays in its
 * widget until collect() copies it back, so the owner must call collect() before the model's
 * values are read or copied on.
 */
#include "shell/save_options_area.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace fnw::shell {

SaveOptionsArea::SaveOptionsArea(SaveOptionsModel& model, QWidget* parent)
    : QWidget(parent), model_(model) {
  // The values are read once here to set up the controls; later changes to the model do not reach
  // the widgets.
  const SaveOptionValues& v = model_.values;
  // A box made disabled still shows its stored tick, and collect() still reads that tick back.
  auto box = [this](const char* text, bool checked, bool enabled) {
    auto* b = new QCheckBox(QString::fromUtf8(text), this);
    b->setChecked(checked);
    b->setEnabled(enabled);
    return b;
  };
  progressive = box("プログレッシブ", v.progressive, true);
  optimise = box("最適化", v.optimise, true);
  restart = box("リスタートマーカ－", v.restart, true);
  exif = box("撮影データ", v.keepExif, model_.exifEnabled());
  comment = box("コメント", v.keepComment, model_.commentEnabled());
  other = box("その他のデータ", v.keepOther, model_.otherEnabled());
  saveOption = box("設定を保存", v.saveOption, true);
  html = box("HTML作成　　　分割画像出力先", v.html, model_.htmlEnabled());
  imgDir = new QLineEdit(QString::fromStdString(v.imgDir), this);
  imgDir->setEnabled(model_.htmlEnabled());
  // QLineEdit cuts text longer than the limit, both when typed and when given through setText, so
  // a stored folder longer than kMaxImgDirLength opens shortened.
  imgDir->setMaxLength(kMaxImgDirLength);
  imgDir->setAccessibleName(QStringLiteral("分割画像出力先"));
  fixSize = box("サイズ指定", v.fixSize, model_.fixSizeEnabled());
  // QSpinBox clamps setValue into 0..kMaxFixedSide, so a stored side outside that range shows
  // clamped, and collect() then writes the clamped number back.
  auto side = [this](int value, const char* name) {
    auto* s = new QSpinBox(this);
    s->setRange(0, SaveOptionsModel::kMaxFixedSide);
    s->setValue(value);
    s->setAccessibleName(QString::fromUtf8(name));
    return s;
  };
  fixedWidth = side(v.fixedWidth, "幅");
  fixedHeight = side(v.fixedHeight, "高さ");
  swatch = new QPushButton(this);
  swatch->setFixedSize(40, 20);
  swatch->setAccessibleName(QStringLiteral("余白の色"));
  swatch->setToolTip(QStringLiteral("余白の色"));

  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 4, 0, 0);
  grid->addWidget(progressive, 0, 0);
  grid->addWidget(optimise, 0, 1);
  grid->addWidget(restart, 0, 2);
  grid->addWidget(saveOption, 0, 3);
  grid->addWidget(exif, 1, 0);
  grid->addWidget(comment, 1, 1);
  grid->addWidget(other, 1, 2);
  grid->addWidget(html, 2, 0, 1, 2);
  grid->addWidget(imgDir, 2, 2, 1, 2);
  auto* sizeRow = new QHBoxLayout;
  sizeRow->addWidget(fixSize);
  sizeRow->addWidget(fixedWidth);
  sizeRow->addWidget(new QLabel(QStringLiteral("×"), this));
  sizeRow->addWidget(fixedHeight);
  sizeRow->addWidget(swatch);
  sizeRow->addStretch(1);
  grid->addLayout(sizeRow, 3, 0, 1, 4);

  // toggled fires on every change of the tick, whether by click or by keyboard, and enableFixed
  // also runs once at the end of the constructor.
  connect(fixSize, &QCheckBox::toggled, this, [this] { enableFixed(); });
  connect(swatch, &QPushButton::clicked, this, [this] {
    // QColor::fromRgb ignores the alpha byte, and masking the result of rgb() drops the 0xFF alpha
    // again, so picking pure red stores 0xFF0000.
    const QColor c = QColorDialog::getColor(QColor::fromRgb(model_.values.marginColour & 0xFFFFFF),
                                            this, QStringLiteral("色の設定"));
    // A cancelled colour dialog returns an invalid colour, which leaves the model and the swatch
    // unchanged.
    if (c.isValid()) {
      model_.values.marginColour = c.rgb() & 0xFFFFFF;
      paintSwatch();
    }
  });
  // The image folder keeps only letters, digits and '_'.
  connect(imgDir, &QLineEdit::textEdited, this, [this](const QString& text) {
    // QString::size() counts UTF-16 units, which is the unit count the u16string copy needs.
    const std::u16string units(reinterpret_cast<const char16_t*>(text.utf16()),
                               static_cast<std::size_t>(text.size()));
    const FilteredText f = filterImgDir(units, imgDir->cursorPosition());
    // When nothing was filtered out, the text is left alone, so neither the caret nor the undo
    // history is disturbed.
    if (!f.changed) return;
    imgDir->setText(QString::fromStdString(f.text));
    // setText moves the caret to the end, so the position the filter computed is set again
    // afterwards.
    imgDir->setCursorPosition(f.caret);
  });
  // Tab goes through the first grid row left to right, then the second row, then the HTML row and
  // the size row.
  setTabOrder(progressive, optimise);
  setTabOrder(optimise, restart);
  setTabOrder(restart, saveOption);
  setTabOrder(saveOption, exif);
  setTabOrder(exif, comment);
  setTabOrder(comment, other);
  setTabOrder(other, html);
  setTabOrder(html, imgDir);
  setTabOrder(imgDir, fixSize);
  setTabOrder(fixSize, fixedWidth);
  setTabOrder(fixedWidth, fixedHeight);
  setTabOrder(fixedHeight, swatch);
  enableFixed();
}

void SaveOptionsArea::enableFixed() {
  // The tick goes into the model first, so the model holds the current state when
  // fixedFieldsEnabled is asked.
  model_.values.fixSize = fixSize->isChecked();
  const bool on = model_.fixedFieldsEnabled();
  fixedWidth->setEnabled(on);
  fixedHeight->setEnabled(on);
  swatch->setEnabled(on);
  paintSwatch();
}

void SaveOptionsArea::paintSwatch() {
  // The swatch shows the margin colour only while a size is asked for.
  if (fixSize->isChecked()) {
    // The colour is written as six zero-padded hex digits, so 0x00FF00 becomes "#00ff00".
    swatch->setStyleSheet(QStringLiteral("background-color: #%1; border: 1px solid gray;")
                              .arg(model_.values.marginColour & 0xFFFFFF, 6, 16, QChar('0')));
  } else {
    // An empty style sheet brings back the button's normal look.
    swatch->setStyleSheet(QString());
  }
}

// The margin colour is not read here, because the swatch handler stores it in the model the moment
// it is chosen.
void SaveOptionsArea::collect() {
  SaveOptionValues& v = model_.values;
  v.progressive = progressive->isChecked();
  v.optimise = optimise->isChecked();
  v.restart = restart->isChecked();
  v.keepExif = exif->isChecked();
  v.keepComment = comment->isChecked();
  v.keepOther = other->isChecked();
  v.saveOption = saveOption->isChecked();
  v.html = html->isChecked();
  v.imgDir = imgDir->text().toStdString();
  v.fixSize = fixSize->isChecked();
  v.fixedWidth = fixedWidth->value();
  v.fixedHeight = fixedHeight->value();
}

}  // namespace fnw::shell
