/*
 * Builds the rotate and colour dialog over a RotateColourModel, which holds the choice, the colour
 * options and the preview. Eight radio buttons show a small built-in glyph walked through each
 * orientation, and three check boxes and a colour button edit the colour options. Each control's
 * signal updates the model and then calls refresh(). refresh() copies the model back into every
 * control's checked and enabled state, the edge note and the preview, so the model alone decides
 * what is shown. runRotateColourDialog runs the dialog modally, always keeps its final choice in
 * last, and writes the settings only on OK.
 */
#include "shell/rotate_colour_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "browse/pixel_qimage.h"
#include "ops/rotate_preview.h"
#include "shell/cbcr_dialog.h"
#include "shell/help_window.h"

namespace fnw::shell {

namespace {

// Names of the pictures for tool tips and screen readers.
constexpr const char* kPictureNames[RotateColourModel::kPictures] = {
    "そのまま", "右に90°回転", "180°回転", "左に90°回転",
    "左右反転", "反転転置",    "上下反転", "転置"};

using browse::toQImage;

// The upright glyph of the pictures: a landscape with a sun at the top left
// and an "F" on the right, so every turn and mirror looks different. Its
// sides are whole blocks, so the walk cuts nothing off it.
PixelImage pictureGlyph() {
  // A 40×32 picture, three bytes per pixel.
  constexpr int w = 40, h = 32;
  PixelImage g;
  g.allocate(w, h);
  auto put = [&g](int x, int y, uint8_t r, uint8_t gr, uint8_t b) {
    // Bytes are stored blue, green, red, so put writes its arguments in reverse order.
    uint8_t* p = g.row(y) + 3 * x;
    p[0] = b;
    p[1] = gr;
    p[2] = r;
  };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The top 20 rows take one colour and the remaining 12 another, giving the picture a
      // horizon.
      if (y < 20) put(x, y, 170, 210, 250);
      else put(x, y, 90, 170, 80);
    }
  for (int y = 2; y < 11; ++y)
    for (int x = 3; x < 12; ++x)
      if ((x - 7) * (x - 7) + (y - 6) * (y - 6) <= 16) put(x, y, 240, 80, 40);
  // The F's two-pixel-wide stem runs down rows 4 to 27; its top arm spans x 26–35 on rows 4–5, and
  // its shorter middle arm x 26–32 on rows 14–15.
  for (int y = 4; y < 28; ++y) put(26, y, 20, 20, 20), put(27, y, 20, 20, 20);
  for (int x = 26; x < 36; ++x) put(x, 4, 20, 20, 20), put(x, 5, 20, 20, 20);
  for (int x = 26; x < 33; ++x) put(x, 14, 20, 20, 20), put(x, 15, 20, 20, 20);
  return g;
}

QIcon swatchIcon(CbCr tint) {
  // The tint's cb and cr offsets are shifted by 128 before the picker turns them into a colour.
  const Rgb c = pickerColour(tint.cb + 128, tint.cr + 128);
  QPixmap pm(40, 16);
  pm.fill(QColor(c.r, c.g, c.b));
  QPainter p(&pm);
  p.setPen(Qt::black);
  // Shrinking by one pixel keeps the outline's right and bottom edges inside the pixmap.
  p.drawRect(pm.rect().adjusted(0, 0, -1, -1));
  return QIcon(pm);
}

}  // namespace

RotateColourDialog::RotateColourDialog(const FrameState& state,
                                       const settings::Settings& settings,
                                       const RotateColourChoice& last, QWidget* parent)
    : QDialog(parent),
      model_(RotateColourSource{state.width(), state.height(), state.mcuWidth(),
                                state.mcuHeight(), state.doc.image.colourType,
                                &state.doc.image.bitmap},
             last, settings),
      chooser_(runCbCrDialog) {
  setWindowTitle(QStringLiteral("回転/色"));

  // The pictures are the glyph walked as each orientation would turn it.
  auto* group = new QGroupBox(QStringLiteral("向き"), this);
  auto* pictureGrid = new QGridLayout(group);
  // Button ids equal the orientation index i, which the toggle handler passes straight to
  // model_.setChoice.
  auto* buttons = new QButtonGroup(this);
  const PixelImage glyph = pictureGlyph();
  for (int i = 0; i < RotateColourModel::kPictures; ++i) {
    auto* b = new QRadioButton(group);
    const QImage turned = toQImage(walkPreview(glyph, kOrientationCodes[static_cast<std::size_t>(i)], 8, 8));
    b->setIcon(QIcon(QPixmap::fromImage(turned)));
    b->setIconSize(QSize(40, 40));
    b->setToolTip(QString::fromUtf8(kPictureNames[i]));
    b->setAccessibleName(QString::fromUtf8(kPictureNames[i]));
    buttons->addButton(b, i);
    // Two rows of four: i = 5 goes to row 1, column 1.
    pictureGrid->addWidget(b, i / 4, i % 4);
    pictures[static_cast<std::size_t>(i)] = b;
  }
  edgeNote = new QLabel(this);
  // Keeps a line of room when the note is empty, so the fixed-size dialog does not jump when a
  // note appears.
  edgeNote->setMinimumHeight(fontMetrics().height());

  invert = new QCheckBox(QStringLiteral("反転(&A)"), this);
  grey = new QCheckBox(QStringLiteral("白黒(&S)"), this);
  single = new QCheckBox(QStringLiteral("単色(&D)"), this);
  swatch = new QPushButton(QStringLiteral("色(&C)…"), this);
  swatch->setIconSize(QSize(40, 16));
  // With autoDefault off, Enter while the swatch has focus presses OK rather than reopening the
  // colour chooser.
  swatch->setAutoDefault(false);
  swatch->setToolTip(QStringLiteral("単色の色を選びます"));

  preview = new QLabel(this);
  preview->setFixedSize(RotateColourModel::kPreviewWidth, RotateColourModel::kPreviewHeight);
  preview->setAlignment(Qt::AlignCenter);
  preview->setAccessibleName(QStringLiteral("プレビュー"));

  auto* box = new QDialogButtonBox(this);
  ok = box->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  cancel = box->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
  ok->setDefault(true);

  auto* colours = new QHBoxLayout;
  colours->addWidget(invert);
  colours->addWidget(grey);
  colours->addWidget(single);
  colours->addWidget(swatch);
  colours->addStretch();
  auto* left = new QVBoxLayout;
  left->addWidget(group);
  left->addWidget(edgeNote);
  left->addLayout(colours);
  left->addStretch();
  auto* top = new QHBoxLayout;
  top->addLayout(left);
  top->addWidget(preview);
  auto* outer = new QVBoxLayout(this);
  outer->addLayout(top);
  outer->addWidget(box);
  // The dialog takes its layout's size and cannot be resized by the user.
  outer->setSizeConstraint(QLayout::SetFixedSize);

  // Keyboard: the pictures are one stop (the arrows move between them), then
  // the colour options, the swatch, OK and Cancel.
  QWidget* order[] = {pictures[0], pictures[1], pictures[2], pictures[3], pictures[4],
                      pictures[5], pictures[6], pictures[7], invert, grey, single,
                      swatch,      ok,          cancel};
  for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);

  connect(buttons, &QButtonGroup::idToggled, this, [this](int id, bool on) {
    // A change of picture toggles the old button off and the new one on; only the on signal
    // updates the model.
    if (!on) return;
    model_.setChoice(id);
    refresh();
  });
  connect(invert, &QCheckBox::toggled, this, [this](bool on) {
    model_.setInvert(on);
    refresh();
  });
  connect(grey, &QCheckBox::toggled, this, [this](bool on) {
    model_.setGrey(on);
    refresh();
  });
  connect(single, &QCheckBox::toggled, this, [this](bool on) {
    model_.setSingle(on);
    refresh();
  });
  connect(swatch, &QPushButton::clicked, this, &RotateColourDialog::chooseColour);
  connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
  connect(help, &QShortcut::activated, this,
          [this] { openHelpPage(this, QStringLiteral("rotate.html"), QStringLiteral("rotate")); });

  // The group's signal is already connected, so this also sets the model's choice again and
  // refreshes.
  pictures[static_cast<std::size_t>(model_.choice())]->setChecked(true);
  refresh();
  pictures[static_cast<std::size_t>(model_.choice())]->setFocus();
}

void RotateColourDialog::chooseColour() {
  // The model may refuse the choice; refresh then shows any change beginColourChoice made before
  // the modal chooser opens.
  if (!model_.beginColourChoice()) return;
  refresh();
  // An empty result means the chooser was cancelled and the tint stays as it was.
  if (const std::optional<CbCr> c = chooser_(this, model_.tint())) {
    model_.setTint(*c);
    refresh();
  }
}

void RotateColourDialog::refresh() {
  // The boxes show the model; their signals would only feed it back.
  for (QCheckBox* b : {invert, grey, single}) b->blockSignals(true);
  invert->setChecked(model_.invert());
  grey->setChecked(model_.grey());
  single->setChecked(model_.single());
  for (QCheckBox* b : {invert, grey, single}) b->blockSignals(false);
  grey->setEnabled(model_.greyEnabled());
  single->setEnabled(model_.singleEnabled());
  swatch->setEnabled(model_.swatchEnabled());
  swatch->setIcon(swatchIcon(model_.tint()));
  edgeNote->setText(QString::fromStdString(model_.edgeNote()));
  // The converted image is kept as a member alongside the pixmap built from it.
  previewImage_ = toQImage(model_.preview());
  preview->setPixmap(QPixmap::fromImage(previewImage_));
}

std::optional<RotateColourChoice> runRotateColourDialog(QWidget* parent, const FrameState& state,
                                                        settings::Settings& settings,
                                                        RotateColourChoice& last) {
  RotateColourDialog dlg(state, settings, last, parent);
  const bool accepted = dlg.exec() == QDialog::Accepted;
  // Kept for the next time the dialog opens, whichever way it closed.
  last = dlg.model().result();
  if (!accepted) return std::nullopt;
  // Only an accepted dialog writes its options into the settings.
  dlg.model().copyBack(settings);
  return last;
}

}  // namespace fnw::shell
