// CFileView: the thumbnail list beside the picture view. It lists the JPEG
// files of the current folder (DirTree) as thumbnails with their names,
// draws each thumbnail as soon as a worker has made it, opens a file on a
// double-click or Enter, shows the detail pop-up over a caption and the
// folder tree on a right-click. The layout, hit tests and texts are the
// plain code of browse/core; the workers are ThumbnailLoader's.
#pragma once

#include <QAbstractScrollArea>
#include <QFont>
#include <QImage>
#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "browse/core/list_layout.h"
#include "browse/core/thumbnail_loader.h"
#include "settings/settings.h"

namespace fnw::browse {

class DetailPopup;
class FolderTreeWindow;

class CFileView : public QAbstractScrollArea {
  Q_OBJECT

 public:
  struct Item {
    std::string name;  // the file name's bytes
    QString shown;     // the name as text
    ThumbnailInfo info;  // facts only: the pixels are in `image`
    QImage image;
    bool loaded = false;
    std::vector<QString> caption;  // lines, made when first drawn
  };

  // `decoder` empty: the codec's thumbnails. `places` empty: the places of
  // the folder tree (home, "/", removable media). The list starts with the
  // folder stored in DirTree.
  explicit CFileView(settings::Settings& settings, QWidget* parent = nullptr, ThumbnailDecoder decoder = {},
                     std::vector<std::string> places = {});
  ~CFileView() override;

  // Stops the workers and lists `folder` (nothing for ""); DirTree follows.
  void setFolder(const std::string& folder);
  // Lists the folder of a file and selects it in the folder tree.
  void showFolderOf(const std::string& file);
  // Around the main window's own decodes.
  void stopLoading();
  void resumeLoading();
  bool loading() const;
  int resumeIndex() const;

  const std::string& folder() const { return folder_; }
  int count() const { return static_cast<int>(items_.size()); }
  const Item& item(int index) const { return items_[static_cast<std::size_t>(index)]; }
  int loadedCount() const { return loaded_; }
  const ListLayout& layout() const { return layout_; }
  int scrollPosition() const;
  int currentIndex() const { return current_; }
  void setCurrentIndex(int index);

  // BGColor and its contrast colour, after the settings changed; captions
  // are laid out again (ShowExtension), and the folder is read again when
  // AutoRotate or Sorting changed.
  void applySettings();
  void hideDetail();
  void showFolderTree();
  FolderTreeWindow* folderTree() const { return tree_; }
  DetailPopup* popup() const { return popup_; }
  // The caption font's line pitch and the lines a caption holds.
  int captionPitch() const { return pitch_; }

 Q_SIGNALS:
  // A file to open in the main window (folder + "/" + name, its bytes).
  void openRequested(const std::string& path);
  // The list of a folder is known (also when empty).
  void listed();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void onListed(std::uint64_t generation, std::vector<std::string> names);
  void onLoaded(std::uint64_t generation, int index, ThumbnailInfo info, QImage image);
  void relayout();
  void updateCell(int index);
  void openItem(int index);
  void rightClick(bool shift);
  void rescan();
  void showDetailFor(int index);
  const std::vector<QString>& captionOf(Item& item);
  QRect cellRect(int index) const;
  std::string pathOf(int index) const;
  LoaderOptions loaderOptions() const;

  settings::Settings& settings_;
  std::string folder_;
  std::vector<Item> items_;
  int loaded_ = 0;
  std::uint64_t generation_ = 0;
  LoaderOptions listedWith_;
  ListLayout layout_;
  QFont font_;
  int pitch_ = 15;
  int lift_ = 0;
  int captionLines_ = 2;
  int current_ = -1;
  DetailPopup* popup_ = nullptr;
  FolderTreeWindow* tree_ = nullptr;
  // Last: the workers stop before anything they report to goes.
  std::unique_ptr<ThumbnailLoader> loader_;
};

}  // namespace fnw::browse
