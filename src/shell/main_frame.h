// CMainFrame: the editor's one top-level window. It builds one action per
// command, the tool bar, the status bar, the crop and brightness bars and the
// splitter with the picture view and the thumbnail pane, and routes every
// command to the frame's logic (FrameController).
#pragma once

#include <QLabel>
#include <QMainWindow>
#include <QUrl>
#include <map>
#include <memory>

#include "settings/settings.h"
#include "shell/core/frame_controller.h"
#include "shell/frame_dialogs.h"
#include "shell/message_box_sink.h"

class QToolBar;

namespace fnw::browse {
class CFileView;
}

namespace fnw::shell {

class ChildView;
class CropBar;
class BrightnessBar;
class MySplitWnd;
class HelpWindow;

class CMainFrame : public QMainWindow, public FrameHost {
  Q_OBJECT

 public:
  // `dialogs` may be null for the real dialogs.
  CMainFrame(settings::Settings& settings, std::unique_ptr<FrameDialogs> dialogs = nullptr,
             QWidget* parent = nullptr);
  ~CMainFrame() override;

  FrameController& controller() { return ctl_; }
  ChildView* view() { return view_; }
  CropBar* cropBar() { return cropBar_; }
  BrightnessBar* brightnessBar() { return brightBar_; }
  MySplitWnd* splitter() { return split_; }
  browse::CFileView* fileView() { return fileView_; }
  QAction* action(int id) const;
  MessageBoxSink& sink() { return sink_; }
  QString statusText() const;

  // Runs command `id` as the tool bar or its keys would.
  void runCommand(int id);
  // Opens a file given on the command line or dropped on the window.
  void openPath(const QString& path);
  // Opens a file of the thumbnail list (its path's bytes, any encoding).
  void openFile(const std::string& path);
  // Files dropped on the window: the first one opens when it is a JPEG; one
  // dropped on the thumbnail list also makes the list show its folder.
  bool dropUrls(const QList<QUrl>& urls, bool onFileList = false);
  // Enable and check states of every action, after any command or mode change.
  void updateCommands();
  // The window's geometry, tool-bar side and splitter into the settings.
  void storeGeometry();

  // FrameHost
  void setStatus(std::string_view text) override;
  void setBusy(bool busy) override;
  void setTitle(const std::string& title) override;
  void showBars(bool cropBar, bool brightnessBar) override;
  void pictureChanged(bool resetView) override;
  void modeLeft() override;
  void startCrop() override;
  void startPlacement() override;
  void redraw(bool erase) override;
  void stopThumbnails() override;
  void resumeThumbnails() override;

 protected:
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;

 private:
  void buildActions();
  void buildToolBar();
  void postInitialCommand(std::optional<int> id);
  void cmdOpen();
  void cmdSave();
  void cmdRotateColour();
  void cmdHoleFill();
  void cmdBatch();
  void cmdSettings();
  // BGColor and its contrast colour on the panes.
  void applyBackground();
  void cmdHelp();
  void cmdAbout();
  void cmdZoom(int id);
  void cmdDate();
  void cmdPaste();
  void cmdCropMaximum();
  void cmdDeleteLine();

  settings::Settings& settings_;
  MessageBoxSink sink_;
  FrameController ctl_;
  std::unique_ptr<FrameDialogs> dialogs_;
  ChildView* view_ = nullptr;
  browse::CFileView* fileView_ = nullptr;
  MySplitWnd* split_ = nullptr;
  CropBar* cropBar_ = nullptr;
  BrightnessBar* brightBar_ = nullptr;
  QToolBar* toolBar_ = nullptr;
  QLabel* status_ = nullptr;
  HelpWindow* help_ = nullptr;
  std::map<int, QAction*> actions_;
  int busyDepth_ = 0;
};

}  // namespace fnw::shell
