// "フォルダーツリー": the small modeless window with the folder tree. The
// thumbnail list owns it, shows it on a right-click and lists the folder
// chosen here.
#pragma once

#include <QWidget>
#include <functional>
#include <string>

#include "browse/core/folder_tree.h"
#include "settings/settings.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace fnw::browse {

class FolderTreeWindow : public QWidget {
  Q_OBJECT

 public:
  // `places` empty: defaultPlaces(). The window's rectangle comes from
  // DTLeft..DTBottom, fitted into the work area; it is stored back there
  // when the window goes.
  FolderTreeWindow(settings::Settings& settings, QWidget* parent = nullptr,
                   std::vector<std::string> places = {});
  ~FolderTreeWindow() override;

  // Expands along `path` and selects the deepest matching item (which
  // chooses its folder); with nothing found the root is expanded.
  void selectFolderPath(const std::string& path);
  QTreeWidget* tree() const { return tree_; }
  FolderTree& model() { return model_; }
  // The window's rectangle into DTLeft..DTBottom.
  void storeGeometry();

 Q_SIGNALS:
  // The selection changed: the folder to list ("" for the root "★").
  void folderChosen(const std::string& folder);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void placeFromSettings();
  // Brings the items under `item` in line with its node's children: items of
  // nodes that went are deleted, new nodes get items, expanded nodes show
  // expanded. Nodes are compared by address only, so it must run before the
  // model frees a node that still has an item.
  void syncItems(QTreeWidgetItem* item);
  void sync();
  QTreeWidgetItem* itemFor(const FolderTree::Node* node);
  void deleteChildItems(QTreeWidgetItem* item);
  void onExpanded(QTreeWidgetItem* item);
  void onCollapsed(QTreeWidgetItem* item);
  void onCurrentChanged(QTreeWidgetItem* current);
  void chooseCurrent();

  settings::Settings& settings_;
  FolderTree model_;
  QTreeWidget* tree_ = nullptr;
  QTreeWidgetItem* rootItem_ = nullptr;
  // Set while the items are being brought in line with the model: the
  // tree's own signals then come from that work, not from the user.
  bool syncing_ = false;
  bool choicePending_ = false;
  // A user's expansion removed nodes whose items are still in the tree.
  bool removalPending_ = false;
  const FolderTree::Node* survivor_ = nullptr;  // the node left above them
};

}  // namespace fnw::browse
