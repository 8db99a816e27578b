/*
 * Puts the hole dialog on screen: the widgets and their layout, the wiring of each control to
 * HoleDialogModel, the previews and the Qt file dialogs for the list file. Each user action first
 * calls the model, with sink_ for messages and chooser_ for files, and then redraws from it.
 * fillRows rebuilds the whole list, showRow refreshes one row, and showSelection refreshes the
 * size combo and both previews. The entries to fill reach fill_ only through a successful accept,
 * and runHoleDialog returns them after exec.
 */
#include "shell/hole_dialog.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "ops/hole_list.h"
#include "shell/help_window.h"
#include "shell/qt_text.h"

namespace fnw::shell {
namespace {

// The name part of the list filter ("穴埋めリストファイル(*.aul)"), which is
// what Qt's file dialog takes.
QString listFilter() {
  // When the filter holds no '|', find gives npos and substr keeps the whole text.
  const std::string_view f = literal::kHoleListFilter;
  return qs(f.substr(0, f.find('|')));
}

void setAnchor(QWidget* w, const char* anchor) { setHelpAnchor(w, QString::fromLatin1(anchor)); }

}  // namespace

HolePreview::HolePreview(QWidget* parent) : QWidget(parent) {
  setFixedSize(kSide, kSide);
  setFocusPolicy(Qt::NoFocus);
}

// Each pixel gets a full alpha byte ORed with the model's value, since Format_RGB32 expects 0xFF
// in the top byte.
void HolePreview::setImage(const PreviewImage& image) {
  image_ = QImage(image.width, image.height, QImage::Format_RGB32);
  for (int y = 0; y < image.height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image_.scanLine(y));
    for (int x = 0; x < image.width; ++x) line[x] = 0xFF000000u | image.at(x, y);
  }
  update();
}

// The image is drawn unscaled from the top-left corner, so a picture smaller than kSide leaves the
// uncovered part grey.
void HolePreview::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor(0x80, 0x80, 0x80));
  p.drawImage(0, 0, image_);
}

std::optional<std::string> QtHoleListChooser::openList(const std::string& current) {
  // The dialog opens in the folder of the current list file and preselects that file when there is
  // one.
  QFileDialog dlg(parent_, QStringLiteral("リスト読込"), QFileInfo(qs(current)).absolutePath(),
                  listFilter());
  dlg.setOption(QFileDialog::DontUseNativeDialog);
  dlg.setFileMode(QFileDialog::ExistingFile);
  dlg.setAcceptMode(QFileDialog::AcceptOpen);
  if (!current.empty()) dlg.selectFile(qs(current));
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return std::nullopt;
  return str(dlg.selectedFiles().front());
}

std::optional<std::string> QtHoleListChooser::saveList(const std::string& startName) {
  QFileDialog dlg(parent_, QStringLiteral("リスト保存"), QString(), listFilter());
  dlg.setOption(QFileDialog::DontUseNativeDialog);
  dlg.setFileMode(QFileDialog::AnyFile);
  dlg.setAcceptMode(QFileDialog::AcceptSave);
  dlg.setDefaultSuffix(qs(kHoleListExtension));
  if (!startName.empty()) {
    dlg.setDirectory(QFileInfo(qs(startName)).absolutePath());
    dlg.selectFile(QFileInfo(qs(startName)).fileName());
  }
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return std::nullopt;
  return str(dlg.selectedFiles().front());
}

HoleDialog::HoleDialog(const PixelImage& picture, settings::Settings& settings,
                       HoleListFileChooser& chooser, QWidget* parent)
    : QDialog(parent), model_(picture, settings), settings_(settings), chooser_(chooser), sink_(this) {
  setWindowTitle(qs(HoleDialogModel::kTitle));

  // Created in the order Tab visits them: search, list, size, list file,
  // then the closing buttons.
  auto* sensitivityLabel = new QLabel(QStringLiteral("感度 ( 1～255 )(&S)"), this);
  sensitivity = new QLineEdit(QString::number(model_.sensitivity()), this);
  sensitivity->setMaxLength(8);
  sensitivity->setMaximumWidth(64);
  sensitivityLabel->setBuddy(sensitivity);
  findButton = new QPushButton(QStringLiteral("さがす"), this);

  list = new QTreeWidget(this);
  list->setColumnCount(4);
  QStringList headers;
  for (std::string_view c : HoleDialogModel::kColumns) headers << qs(c);
  list->setHeaderLabels(headers);
  list->setRootIsDecorated(false);
  list->setUniformRowHeights(true);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setAccessibleName(QStringLiteral("穴の一覧"));
  list->header()->setStretchLastSection(false);
  list->setMinimumWidth(220);

  auto* sizeLabel = new QLabel(QStringLiteral("補正値"), this);
  size = new QComboBox(this);
  // Entries run from 0 to kMaxHoleSize in order, so a combo index equals the size value; setSize
  // and selectedSize are given and return that index.
  for (int i = 0; i <= kMaxHoleSize; ++i) size->addItem(QString::number(i));
  size->setAccessibleName(QStringLiteral("補正値"));
  sizeLabel->setBuddy(size);

  leftPreview = new HolePreview(this);
  rightPreview = new HolePreview(this);
  leftPreview->setAccessibleName(QStringLiteral("原寸"));
  rightPreview->setAccessibleName(QStringLiteral("拡大"));

  loadButton = new QPushButton(QStringLiteral("リスト読込"), this);
  saveButton = new QPushButton(QStringLiteral("リスト保存"), this);
  autoButton = new QPushButton(QStringLiteral("自動"), this);
  runButton = new QPushButton(QStringLiteral("実行"), this);
  cancelButton = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
  runButton->setDefault(true);

  auto* findRow = new QHBoxLayout;
  findRow->addWidget(sensitivityLabel);
  findRow->addWidget(sensitivity);
  findRow->addWidget(findButton);
  findRow->addStretch(1);
  auto* sizeRow = new QHBoxLayout;
  sizeRow->addWidget(sizeLabel);
  sizeRow->addWidget(size);
  sizeRow->addStretch(1);
  auto* previews = new QHBoxLayout;
  previews->addWidget(leftPreview);
  previews->addWidget(rightPreview);
  auto* right = new QVBoxLayout;
  right->addLayout(previews);
  right->addLayout(sizeRow);
  right->addStretch(1);
  auto* middle = new QHBoxLayout;
  middle->addWidget(list, 1);
  middle->addLayout(right);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(loadButton);
  buttons->addWidget(saveButton);
  buttons->addWidget(autoButton);
  buttons->addStretch(1);
  buttons->addWidget(runButton);
  buttons->addWidget(cancelButton);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(findRow);
  layout->addLayout(middle, 1);
  layout->addLayout(buttons);

  // These anchors name sections of holes.html, so F1 opens the page at the section of the focused
  // control.
  setAnchor(sensitivity, "find");
  setAnchor(findButton, "find");
  setAnchor(list, "list");
  setAnchor(size, "size");
  setAnchor(loadButton, "listfile");
  setAnchor(saveButton, "listfile");
  setAnchor(autoButton, "listfile");
  setAnchor(runButton, "run");
  setAnchor(cancelButton, "run");

  // After a search the list is rebuilt; when nothing was found, focus returns to the sensitivity
  // field so another value can be typed.
  connect(findButton, &QPushButton::clicked, this, [this] {
    model_.find(str(sensitivity->text()), sink_);
    fillRows();
    if (model_.rowCount() == 0) sensitivity->setFocus();
  });
  connect(list, &QTreeWidget::currentItemChanged, this, [this] {
    // indexOfTopLevelItem gives -1 when there is no current item, and that is passed to the model
    // as it is.
    model_.select(list->indexOfTopLevelItem(list->currentItem()));
    showSelection();
  });
  // activated fires only on a user's choice, not on the setCurrentIndex in showSelection, so
  // redrawing never calls setSize again.
  connect(size, &QComboBox::activated, this, [this](int index) {
    model_.setSize(index, sink_);
    // A refused size puts the combo back at the entry's own size.
    showRow(model_.selected());
    showSelection();
  });
  connect(loadButton, &QPushButton::clicked, this, [this] {
    // Choosing or saving a list file can change whether the auto button applies, so it is enabled
    // again from the model after each.
    model_.chooseList(chooser_);
    autoButton->setEnabled(model_.autoEnabled());
  });
  connect(saveButton, &QPushButton::clicked, this, [this] {
    model_.saveList(chooser_, sink_);
    autoButton->setEnabled(model_.autoEnabled());
  });
  connect(autoButton, &QPushButton::clicked, this, [this] {
    // The list is rebuilt only when the model reports that the list file was loaded.
    if (model_.loadList(sink_)) fillRows();
  });
  connect(runButton, &QPushButton::clicked, this, &HoleDialog::accept);
  connect(cancelButton, &QPushButton::clicked, this, &HoleDialog::reject);
  auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
  // WidgetWithChildrenShortcut makes F1 work while focus is on any control inside the dialog.
  help->setContext(Qt::WidgetWithChildrenShortcut);
  connect(help, &QShortcut::activated, this, &HoleDialog::showHelp);

  autoButton->setEnabled(model_.autoEnabled());
  fillRows();
  sensitivity->setFocus();
}

void HoleDialog::fillRows() {
  // Signals are blocked while rows are cleared, re-added and the current item set, so
  // currentItemChanged never calls model_.select mid-rebuild; showSelection is called directly at
  // the end instead.
  const QSignalBlocker block(list);
  list->clear();
  for (int row = 0; row < model_.rowCount(); ++row) {
    auto* item = new QTreeWidgetItem(list);
    item->setTextAlignment(0, Qt::AlignRight | Qt::AlignVCenter);
    item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    item->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
    showRow(row);
  }
  // The model's selection survives a rebuild; a selection of -1 leaves no row current.
  if (model_.selected() >= 0) list->setCurrentItem(list->topLevelItem(model_.selected()));
  for (int c = 0; c < 4; ++c) list->resizeColumnToContents(c);
  showSelection();
}

void HoleDialog::showRow(int row) {
  QTreeWidgetItem* item = list->topLevelItem(row);
  // A row outside the list, such as -1 when nothing is selected, is ignored.
  if (!item) return;
  const HoleRowText t = model_.rowText(row);
  item->setText(0, qs(t.number));
  item->setText(1, qs(t.top));
  item->setText(2, qs(t.left));
  item->setText(3, qs(t.size));
}

void HoleDialog::showSelection() {
  size->setEnabled(model_.sizeEnabled());
  size->setCurrentIndex(model_.selectedSize());
  // Both previews are asked for at kSide by kSide pixels, the widgets' fixed size, so they fill
  // them.
  leftPreview->setImage(model_.leftPreview(HolePreview::kSide, HolePreview::kSide));
  rightPreview->setImage(model_.rightPreview(HolePreview::kSide, HolePreview::kSide));
}

void HoleDialog::showHelp() {
  openHelpPage(this, QStringLiteral("holes.html"), helpAnchorAt(focusWidget()));
}

void HoleDialog::accept() {
  // model_.accept takes the typed sensitivity text and gives the entries or nothing; the dialog
  // closes only when it gave entries.
  fill_ = model_.accept(str(sensitivity->text()), settings_, sink_);
  if (!fill_) {
    // The typed text stays for the user to mend.
    sensitivity->setFocus();
    sensitivity->selectAll();
    return;
  }
  QDialog::accept();
}

void HoleDialog::reject() {
  // The model is told of the cancel along with the settings, and any list from an earlier attempt
  // is dropped so fillList() reads empty.
  model_.reject(settings_);
  fill_.reset();
  QDialog::reject();
}

std::optional<std::vector<HoleEntry>> runHoleDialog(QWidget* parent, const FrameState& state,
                                                    settings::Settings& settings) {
  // The chooser is declared before the dialog so it outlives it, and it gets the dialog as parent
  // only once that exists, so the list file dialogs open over it.
  QtHoleListChooser chooser;
  HoleDialog dlg(state.doc.image.bitmap, settings, chooser, parent);
  chooser.setParent(&dlg);
  if (dlg.exec() != QDialog::Accepted) return std::nullopt;
  return dlg.fillList();
}

}  // namespace fnw::shell
