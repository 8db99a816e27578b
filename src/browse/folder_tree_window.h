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

 private:
  settings::Settings& settings_;
  FolderTree model_;
  QTreeWidget* tree_ = nullptr;
};

}  // namespace fnw::browse
