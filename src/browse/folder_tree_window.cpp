#include "browse/folder_tree_window.h"

#include <QCloseEvent>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <unordered_set>

#include "shell/core/window_geometry.h"

namespace fnw::browse {

namespace {

using Node = FolderTree::Node;

Node* nodeOf(const QTreeWidgetItem* item) {
  return reinterpret_cast<Node*>(item->data(0, Qt::UserRole).value<quintptr>());
}

// Folder names are bytes in any encoding; the model keeps them as they are
// and only what is shown is decoded.
QString displayText(const std::string& text) {
  return QFile::decodeName(QByteArray(text.data(), static_cast<qsizetype>(text.size())));
}

void setIndicator(QTreeWidgetItem* item, const Node* node) {
  item->setChildIndicatorPolicy(node->hasButton() ? QTreeWidgetItem::ShowIndicator
                                                  : QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

QTreeWidgetItem* makeItem(Node* node) {
  auto* item = new QTreeWidgetItem();
  item->setText(0, displayText(node->text));
  item->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(node)));
  setIndicator(item, node);
  return item;
}

// Used when the settings hold no usable rectangle (a zero or negative size).
constexpr int kDefaultWidth = 300;
constexpr int kDefaultHeight = 400;
constexpr int kDefaultOffset = 40;

}  // namespace

FolderTreeWindow::FolderTreeWindow(settings::Settings& settings, QWidget* parent,
                                   std::vector<std::string> places)
    : QWidget(parent, Qt::Tool),
      settings_(settings),
      model_(places.empty() ? defaultPlaces() : std::move(places), settings.Sorting != 0) {
  const QString title = QStringLiteral("フォルダーツリー");
  setWindowTitle(title);
  setAccessibleName(title);

  tree_ = new QTreeWidget(this);
  tree_->setHeaderHidden(true);
  tree_->setColumnCount(1);
  tree_->setSortingEnabled(false);  // the model orders the children
  tree_->setUniformRowHeights(true);
  // Long folder names scroll sideways instead of being cut short.
  tree_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  tree_->header()->setStretchLastSection(false);
  tree_->setTextElideMode(Qt::ElideNone);
  tree_->setAccessibleName(title);
  QPalette palette = tree_->palette();
  palette.setColor(QPalette::Base, palette.color(QPalette::ToolTipBase));
  palette.setColor(QPalette::Text, palette.color(QPalette::ToolTipText));
  tree_->setPalette(palette);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(tree_);
  setFocusProxy(tree_);

  connect(tree_, &QTreeWidget::itemExpanded, this, &FolderTreeWindow::onExpanded);
  connect(tree_, &QTreeWidget::itemCollapsed, this, &FolderTreeWindow::onCollapsed);
  connect(tree_, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* current, QTreeWidgetItem*) { onCurrentChanged(current); });

  placeFromSettings();

  rootItem_ = makeItem(model_.root());
  tree_->addTopLevelItem(rootItem_);
  selectFolderPath(settings_.DirTree);
  // Nothing to select (no stored folder): the places are shown all the same.
  if (!model_.root()->expanded) {
    model_.expand(model_.root());
    sync();
  }
}

FolderTreeWindow::~FolderTreeWindow() { storeGeometry(); }

void FolderTreeWindow::placeFromSettings() {
  std::vector<shell::ScreenRect> areas;
  std::size_t primary = 0;
  for (QScreen* screen : QGuiApplication::screens()) {
    if (screen == QGuiApplication::primaryScreen()) primary = areas.size();
    const QRect a = screen->availableGeometry();
    areas.push_back({a.left(), a.top(), a.left() + a.width(), a.top() + a.height()});
  }
  shell::ScreenRect r{settings_.DTLeft, settings_.DTTop, settings_.DTRight, settings_.DTBottom};
  if (r.width() <= 0 || r.height() <= 0) {
    const shell::ScreenRect base = areas.empty() ? shell::ScreenRect{} : areas[primary];
    r.left = base.left + kDefaultOffset;
    r.top = base.top + kDefaultOffset;
    r.right = r.left + kDefaultWidth;
    r.bottom = r.top + kDefaultHeight;
  }
  if (const shell::ScreenRect* work = shell::workAreaFor(r, areas, primary))
    r = shell::fitIntoWorkArea(r, *work);
  setGeometry(r.left, r.top, r.width(), r.height());
}

void FolderTreeWindow::storeGeometry() {
  const QRect g = geometry();
  settings_.DTLeft = g.left();
  settings_.DTTop = g.top();
  settings_.DTRight = g.left() + g.width();
  settings_.DTBottom = g.top() + g.height();
}

void FolderTreeWindow::syncItems(QTreeWidgetItem* item) {
  Node* node = nodeOf(item);
  setIndicator(item, node);
  if (!node->expanded) {
    deleteChildItems(item);
    if (item->isExpanded()) item->setExpanded(false);
    return;
  }
  if (item->childCount() == 0) {
    // A folder just read: all its items at once, which stays quick for a
    // folder with thousands of subfolders.
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(node->children.size()));
    for (const auto& child : node->children) items.push_back(makeItem(child.get()));
    item->addChildren(items);
  } else {
    // The model only ever drops children of a listed folder (or lists a
    // collapsed one anew), so the items that stay keep their order.
    std::unordered_set<const Node*> alive;
    for (const auto& child : node->children) alive.insert(child.get());
    for (int i = item->childCount() - 1; i >= 0; --i) {
      QTreeWidgetItem* child = item->child(i);
      if (!alive.count(nodeOf(child))) delete child;
    }
  }
  if (item->childCount() > 0 && !item->isExpanded()) item->setExpanded(true);
  for (int i = 0; i < item->childCount(); ++i) syncItems(item->child(i));
}

void FolderTreeWindow::deleteChildItems(QTreeWidgetItem* item) {
  const QList<QTreeWidgetItem*> children = item->takeChildren();
  qDeleteAll(children);
}

void FolderTreeWindow::sync() {
  removalPending_ = false;
  syncing_ = true;
  QTreeWidgetItem* current = tree_->currentItem();
  const Node* currentNode = current ? nodeOf(current) : nullptr;
  syncItems(rootItem_);
  // The item that was current went with a removed folder: the folder left
  // above it is chosen, as a stored path through it would choose it.
  if (survivor_ && currentNode && !itemFor(currentNode)) {
    if (QTreeWidgetItem* item = itemFor(survivor_)) tree_->setCurrentItem(item);
  }
  survivor_ = nullptr;
  syncing_ = false;
  if (choicePending_) chooseCurrent();
}

QTreeWidgetItem* FolderTreeWindow::itemFor(const Node* node) {
  // Down the chain of nodes from the root; only the nodes' addresses are
  // compared, so a node that is gone (or was never listed) finds nothing.
  std::vector<const Node*> chain;
  for (const Node* n = node; n && n != model_.root(); n = n->parent) chain.push_back(n);
  QTreeWidgetItem* item = rootItem_;
  for (auto it = chain.rbegin(); item && it != chain.rend(); ++it) {
    QTreeWidgetItem* next = nullptr;
    for (int i = 0; !next && i < item->childCount(); ++i)
      if (nodeOf(item->child(i)) == *it) next = item->child(i);
    item = next;
  }
  return item;
}

void FolderTreeWindow::onExpanded(QTreeWidgetItem* item) {
  // While removed items wait for their sync, their nodes must stay as they
  // are; the item shows collapsed again after it.
  if (syncing_ || removalPending_) return;
  Node* node = nodeOf(item);
  if (node->expanded) return;
  const Node* removed = model_.expand(node).removed;
  if (!removed) {
    sync();
    return;
  }
  // The folder turned out to lead to nothing, and the model removed it
  // with the ancestors it left empty. Their items cannot go yet: the view
  // that expanded the item (a key press, a click) still holds a plain index
  // of it and makes it current after this signal. The removed nodes stay
  // alive until the next model call, which waits for this sync.
  removalPending_ = true;
  survivor_ = removed->parent;
  QMetaObject::invokeMethod(this, &FolderTreeWindow::sync, Qt::QueuedConnection);
}

void FolderTreeWindow::onCollapsed(QTreeWidgetItem* item) {
  // A removal waiting for its sync may take this very item; the sync sets
  // the items right by the model.
  if (syncing_ || removalPending_) return;
  // The items first: they name nodes that the model is about to free.
  deleteChildItems(item);
  Node* node = nodeOf(item);
  model_.collapse(node);
  setIndicator(item, node);
}

void FolderTreeWindow::onCurrentChanged(QTreeWidgetItem* current) {
  if (!current) return;
  if (syncing_ || removalPending_) {
    choicePending_ = true;
    return;
  }
  chooseCurrent();
}

void FolderTreeWindow::chooseCurrent() {
  choicePending_ = false;
  if (QTreeWidgetItem* item = tree_->currentItem()) Q_EMIT folderChosen(nodeOf(item)->path);
}

void FolderTreeWindow::selectFolderPath(const std::string& path) {
  if (removalPending_) sync();
  Node* node = model_.selectFolderPath(path);
  syncing_ = true;
  syncItems(rootItem_);
  QTreeWidgetItem* item = node ? itemFor(node) : nullptr;
  if (item) {
    tree_->setCurrentItem(item);
    tree_->scrollToItem(item);
  }
  syncing_ = false;
  // Choosing the folder again even when its item was already current: a
  // file dropped into the listed folder should show up in the list.
  if (item || choicePending_) chooseCurrent();
}

void FolderTreeWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    hide();
    return;
  }
  QWidget::keyPressEvent(event);
}

void FolderTreeWindow::hideEvent(QHideEvent* event) {
  storeGeometry();
  QWidget::hideEvent(event);
}

void FolderTreeWindow::closeEvent(QCloseEvent* event) {
  storeGeometry();
  QWidget::closeEvent(event);
}

}  // namespace fnw::browse
