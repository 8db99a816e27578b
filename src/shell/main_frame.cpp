/*
 * Builds the main window and routes every command through it: the picture view and file list in a
 * splitter, the crop and brightness bars, and a tool bar over one QAction per command table entry.
 * Every command, whether from a key, a tool button, the view or a bar, ends in runCommand. That
 * function refreshes enabled states, refuses a disabled command and hands the work to ctl_ or to
 * dialogs_. ctl_ calls back through the FrameHost methods to set status, title, busy cursor and
 * bars. Dialogs are reached only through dialogs_, which the caller may supply.
 */
#include "shell/main_frame.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QWindow>

#include "browse/file_view.h"
#include "browse/folder_tree_window.h"
#include "codec/pixel_image.h"
#include "shell/about_box.h"
#include "shell/brightness_bar.h"
#include "shell/child_view.h"
#include "shell/clipboard_image.h"
#include "shell/crop_bar.h"
#include "shell/help_window.h"
#include "shell/my_split_wnd.h"
#include "shell/qt_text.h"
#include "shell/shell_resources.h"
#include "shell/tool_icons.h"
#include "shell/core/file_name.h"
#include "shell/core/window_geometry.h"

namespace fnw::shell {
namespace {

// Any other side maps to the left area, and sideOf maps back the same way, so an unknown stored
// side and an unknown area both end as left.
Qt::ToolBarArea areaFor(ToolBarSide side) {
  switch (side) {
    case ToolBarSide::Top: return Qt::TopToolBarArea;
    case ToolBarSide::Right: return Qt::RightToolBarArea;
    case ToolBarSide::Bottom: return Qt::BottomToolBarArea;
    default: return Qt::LeftToolBarArea;
  }
}

ToolBarSide sideOf(Qt::ToolBarArea area) {
  switch (area) {
    case Qt::TopToolBarArea: return ToolBarSide::Top;
    case Qt::RightToolBarArea: return ToolBarSide::Right;
    case Qt::BottomToolBarArea: return ToolBarSide::Bottom;
    default: return ToolBarSide::Left;
  }
}

}  // namespace

CMainFrame::CMainFrame(settings::Settings& settings, std::unique_ptr<FrameDialogs> dialogs,
                       QWidget* parent)
    : QMainWindow(parent),
      settings_(settings),
      sink_(this),
      ctl_(settings, *this, sink_),
      dialogs_(dialogs ? std::move(dialogs) : std::make_unique<QtFrameDialogs>()) {
  initShellResources();
  setWindowTitle(QStringLiteral("Fennaway"));
  setWindowIcon(QIcon(QStringLiteral(":/icons/fennaway.svg")));
  // No menu bar: the commands live on the tool bar, the keys and the views.
  setMenuBar(nullptr);

  status_ = new QLabel(this);
  statusBar()->addWidget(status_, 1);

  view_ = new ChildView(ctl_, settings_, this);
  fileView_ = new browse::CFileView(settings_, this);
  connect(fileView_, &browse::CFileView::openRequested, this, [this](const std::string& path) { openFile(path); });
  applyBackground();
  split_ = new MySplitWnd(view_, fileView_, settings_.SpltPos, this);
  setCentralWidget(split_);
  // Files dropped anywhere on the panes reach the splitter, whose children
  // take no drops of their own.
  split_->setAcceptDrops(true);
  split_->installEventFilter(this);
  // Moving over the picture hides the list's detail pop-up.
  view_->viewport()->installEventFilter(this);

  // Both bars start hidden; showBars makes them visible for crop or brightness mode.
  cropBar_ = new CropBar(settings_, this);
  brightBar_ = new BrightnessBar(this);
  addToolBar(Qt::BottomToolBarArea, cropBar_);
  addToolBar(Qt::BottomToolBarArea, brightBar_);
  cropBar_->hide();
  brightBar_->hide();

  // Actions come first because buildToolBar looks each button id up with actions_.at, which throws
  // for an id not yet made.
  buildActions();
  buildToolBar();

  connect(view_, &ChildView::statusText, this, [this](const QString& t) { status_->setText(t); });
  connect(view_, &ChildView::commandRequested, this, [this](int id) { runCommand(id); });
  connect(view_, &ChildView::cropShown, cropBar_, &CropBar::showRect);
  connect(view_, &ChildView::stateChanged, this, &CMainFrame::updateCommands);
  // The view asks for the lock each time it needs it, so it always sees the bar's current lock and
  // ratio.
  view_->setLockProvider([this] {
    return CropLock{cropBar_->locked(), cropBar_->ratioWidth(), cropBar_->ratioHeight()};
  });
  cropBar_->setApply(
      [this](CropField field, int value) { return view_->setCropFromBar(field, value); });
  connect(cropBar_, &CropBar::maximumRequested, this, [this] { runCommand(cmd::kCropMaximum); });
  connect(brightBar_, &BrightnessBar::moveEnded, this, [this](int value) {
    ctl_.brightnessApply(value);
    updateCommands();
  });
  connect(brightBar_, &BrightnessBar::confirmRequested, this,
          [this] { runCommand(cmd::kBrightnessConfirm); });
  connect(brightBar_, &BrightnessBar::cancelRequested, this,
          [this] { runCommand(cmd::kBrightnessCancel); });
  // Clipboard changes refresh the commands, because clipboardHasPicture is one of the facts the
  // command states are worked out from.
  connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &CMainFrame::updateCommands);

  // The stored rectangle, fitted into the work area of its screen.
  std::vector<ScreenRect> areas;
  std::size_t primary = 0;
  for (QScreen* s : QGuiApplication::screens()) {
    const QRect a = s->availableGeometry();
    if (s == QGuiApplication::primaryScreen()) primary = areas.size();
    // QRect's right and bottom are inclusive, so one is added: a 1920 by 1080 area at the origin
    // has right() 1919 and becomes 0, 0, 1920, 1080.
    areas.push_back({a.left(), a.top(), a.right() + 1, a.bottom() + 1});
  }
  const ScreenRect r = startRect(settings_, areas, primary);
  setGeometry(r.left, r.top, r.width(), r.height());
  // Maximising is added after setGeometry, so the normal rectangle underneath is still the stored
  // one.
  if (settings_.MFMaxim) setWindowState(windowState() | Qt::WindowMaximized);
  updateCommands();
}

CMainFrame::~CMainFrame() = default;

QAction* CMainFrame::action(int id) const {
  auto it = actions_.find(id);
  return it == actions_.end() ? nullptr : it->second;
}

QString CMainFrame::statusText() const { return status_->text(); }

void CMainFrame::buildActions() {
  for (const CommandInfo& c : commandTable()) {
    auto* a = new QAction(qs(c.name), this);
    QList<QKeySequence> keys;
    for (std::string_view k : c.keys)
      if (!k.empty()) keys.push_back(QKeySequence(qs(k)));
    a->setShortcuts(keys);
    // The actions are added to the window itself, so their keys work wherever focus is inside it.
    a->setShortcutContext(Qt::WindowShortcut);
    a->setStatusTip(qs(c.prompt));
    a->setToolTip(qs(c.tip));
    a->setData(c.id);
    const int id = c.id;
    connect(a, &QAction::triggered, this, [this, id] { runCommand(id); });
    addAction(a);
    actions_[id] = a;
  }
}

void CMainFrame::buildToolBar() {
  toolBar_ = new QToolBar(QStringLiteral("ツールバー"), this);
  toolBar_->setObjectName(QStringLiteral("toolBar"));
  toolBar_->setIconSize(QSize(48, 16));
  toolBar_->setMovable(true);
  for (int id : toolBarButtons()) {
    if (id == 0) {
      toolBar_->addSeparator();
      continue;
    }
    QAction* a = actions_.at(id);
    a->setIcon(toolIcon(id, qs(findCommand(id)->name)));
    toolBar_->addAction(a);
  }
  // The bar goes to the side stored in ToolPos; storeGeometry writes back the side it was dragged
  // to.
  addToolBar(areaFor(toolBarSide(settings_.ToolPos)), toolBar_);
}

void CMainFrame::updateCommands() {
  // The controller supplies the document and mode facts; the clipboard, zoom and selected split
  // line are known only here and are added before each command's state is worked out.
  FrameFacts f = ctl_.facts();
  const QMimeData* clip = QGuiApplication::clipboard()->mimeData();
  f.clipboardHasPicture = clip && clip->hasImage();
  f.viewScale = view_->scale();
  f.splitLineSelected = view_->lineSelected();
  for (auto& [id, a] : actions_) {
    const CommandState s = commandState(id, f);
    a->setEnabled(s.enabled);
    // Checkability is set on each pass because it can change with the facts; the checked mark is
    // touched only for checkable actions.
    a->setCheckable(s.checkable);
    if (s.checkable) a->setChecked(s.checked);
  }
}

void CMainFrame::postInitialCommand(std::optional<int> id) {
  if (!id) return;
  const int cmdId = *id;
  // Runs after the current command has returned.
  QTimer::singleShot(0, this, [this, cmdId] { runCommand(cmdId); });
}

void CMainFrame::runCommand(int id) {
  // A command that is off does nothing, whichever way it was asked for.
  updateCommands();
  // An id with no action is not checked here and always goes on to the switch.
  if (const QAction* a = action(id); a && !a->isEnabled()) return;
  switch (id) {
    case cmd::kOpen: cmdOpen(); break;
    case cmd::kRotateColour: cmdRotateColour(); break;
    case cmd::kBrightness:
      if (ctl_.brightnessStart()) {
        brightBar_->setup(ctl_.state().doc);
      }
      break;
    case cmd::kSplit: ctl_.toggleSplit(); break;
    case cmd::kCrop: ctl_.toggleCrop(); break;
    case cmd::kPaste: cmdPaste(); break;
    case cmd::kDate: cmdDate(); break;
    case cmd::kHoleFill: cmdHoleFill(); break;
    case cmd::kSave: cmdSave(); break;
    // Reset can name a command to follow, which postInitialCommand queues.
    case cmd::kReset: postInitialCommand(ctl_.reset()); break;
    case cmd::kVerify: ctl_.verifyLastSave(); break;
    case cmd::kBatch: cmdBatch(); break;
    case cmd::kZoom1:
    case cmd::kZoom2:
    case cmd::kZoom4:
    case cmd::kZoom8: cmdZoom(id); break;
    case cmd::kDeleteLine: cmdDeleteLine(); break;
    case cmd::kBrightnessConfirm: ctl_.brightnessConfirm(); break;
    case cmd::kBrightnessCancel: ctl_.brightnessCancel(); break;
    case cmd::kCropMaximum: cmdCropMaximum(); break;
    case cmd::kSettings: cmdSettings(); break;
    case cmd::kHelp:
    case cmd::kHelpTopics: cmdHelp(); break;
    case cmd::kAbout: cmdAbout(); break;
    case cmd::kQuit: close(); break;
    default: break;
  }
  // States are refreshed again because the command may have changed the mode, picture or
  // selection.
  updateCommands();
}

void CMainFrame::openPath(const QString& path) { openFile(str(path)); }

void CMainFrame::openFile(const std::string& path) {
  // Opening can name a command to run once the picture is in; it is queued the same way.
  postInitialCommand(ctl_.openPath(path));
  updateCommands();
}

void CMainFrame::cmdOpen() {
  ctl_.leaveMode(false, false, true);
  const std::optional<QString> file = dialogs_->openFile(this, qs(settings_.SrcDir));
  if (file) {
    settings_.SrcDir = str(QFileInfo(*file).absolutePath());
    postInitialCommand(ctl_.openPath(str(*file)));
  }
  redraw(true);
}

void CMainFrame::cmdSave() {
  std::optional<SaveChoice> choice = dialogs_->saveFile(this, ctl_.state(), settings_);
  if (!choice) return;
  SplitHost host;
  // Split saves ask about existing pieces through dialogs_, so a substituted dialogs object
  // answers those too.
  host.askOverwrite = [this](const std::string& q) { return dialogs_->askOverwrite(this, qs(q)); };
  host.showStatus = [this](std::string_view t) {
    status_->setText(qs(t));
    // repaint, not update, so the text shows while the save is still running.
    status_->repaint();
  };
  // The mode is read before the save runs; only a successful save in crop mode moves the crop
  // values to the front of the bar's lists.
  const bool cropMode = ctl_.state().mode == EditMode::Crop;
  const bool ok = ctl_.save(str(choice->path), choice->options, choice->page, host);
  if (ok && cropMode) cropBar_->pushRecent();
}

void CMainFrame::cmdRotateColour() {
  ctl_.leaveMode(false, false, true);
  if (!ctl_.state().hasPicture()) return;
  const std::optional<RotateColourChoice> c = dialogs_->rotateColour(this, ctl_.state(), settings_);
  if (c) ctl_.rotateColour(c->choice, c->colour);
}

void CMainFrame::cmdHoleFill() {
  ctl_.leaveMode(false, false, true);
  if (!ctl_.state().hasPicture()) return;
  const std::optional<std::vector<HoleEntry>> entries = dialogs_->holes(this, ctl_.state(), settings_);
  if (entries) ctl_.fillHoles(*entries);
}

void CMainFrame::cmdBatch() {
  ctl_.leaveMode(false, false, true);
  dialogs_->batch(this, settings_, sink_);
  redraw(true);
}

void CMainFrame::cmdSettings() {
  if (!dialogs_->settingsDialog(this, settings_)) return;
  if (ctl_.state().mode == EditMode::Date) {
    // The stamp is drawn again with the new style and placed again.
    ctl_.leaveMode(false, false, false);
    ctl_.date(false);
  }
  applyBackground();
  redraw(true);
}

void CMainFrame::applyBackground() {
  fileView_->applySettings();
  view_->viewport()->update();
}

void CMainFrame::stopThumbnails() { fileView_->stopLoading(); }
void CMainFrame::resumeThumbnails() { fileView_->resumeLoading(); }

void CMainFrame::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // Losing activation, for example to another program, hides the file list's detail pop-up.
  if (event->type() == QEvent::ActivationChange && !isActiveWindow()) fileView_->hideDetail();
}

void CMainFrame::cmdHelp() {
  // One help window is kept as a child of the frame and reused; closeEvent closes it along with
  // the frame.
  if (!help_) help_ = new HelpWindow(this);
  help_->showTopic(QString());
}

void CMainFrame::cmdAbout() { showAboutBox(this); }

void CMainFrame::cmdZoom(int id) {
  view_->setScale(zoomScale(id));
  // The controller takes the scale the view ended with, not the id that was asked for.
  ctl_.setScale(view_->scale());
  redraw(true);
}

void CMainFrame::cmdDate() {
  // Shift held while the command runs passes true as shrink to date.
  const bool shrink = QGuiApplication::keyboardModifiers() & Qt::ShiftModifier;
  // In crop mode a value still being typed in the crop bar is applied first, so the date works on
  // the rectangle the user sees.
  if (ctl_.state().mode == EditMode::Crop) cropBar_->applyPending();
  ctl_.date(shrink);
}

void CMainFrame::cmdPaste() {
  ctl_.leaveMode(false, false, true);
  if (!ctl_.state().hasPicture()) return;
  PixelImage picture;
  // When pasteAllowed refuses the document's colour type, the clipboard is not read and an empty
  // PixelImage goes to paste.
  if (pasteAllowed(ctl_.state().doc.image.colourType)) {
    picture = clipboardPicture(QGuiApplication::clipboard(), sink_);
  }
  ctl_.paste(std::move(picture));
}

void CMainFrame::cmdCropMaximum() {
  if (ctl_.state().mode != EditMode::Crop) return;
  // Maximising the crop uses the bar's lock and ratio at the moment of the command.
  view_->cropMaximum(cropBar_->locked(), cropBar_->ratioWidth(), cropBar_->ratioHeight());
}

void CMainFrame::cmdDeleteLine() {
  if (ctl_.state().mode != EditMode::Split) return;
  view_->deleteSelectedLine();
}

// FrameHost

void CMainFrame::setStatus(std::string_view text) {
  status_->setText(qs(text));
  // The pane is shown before the long work starts, not after it.
  status_->repaint();
}

void CMainFrame::setBusy(bool busy) {
  // Busy calls nest: only the first true sets the wait cursor and holds messages, and only the
  // matching last false undoes that. For example, true, true, false leaves the window busy, and
  // the next false restores the cursor; a false with nothing open is ignored.
  if (busy) {
    if (busyDepth_++ == 0) {
      QApplication::setOverrideCursor(Qt::WaitCursor);
      sink_.hold();
    }
  } else if (busyDepth_ > 0 && --busyDepth_ == 0) {
    QApplication::restoreOverrideCursor();
    // The picture first, then what was said about it.
    view_->viewport()->repaint();
    sink_.release();
  }
}

void CMainFrame::setTitle(const std::string& title) { setWindowTitle(qs(title)); }

void CMainFrame::showBars(bool crop, bool brightness) {
  cropBar_->setVisible(crop);
  brightBar_->setVisible(brightness);
  // With neither bar shown, focus goes back to the view.
  if (!crop && !brightness) view_->setFocus();
}

void CMainFrame::pictureChanged(bool resetView) {
  view_->pictureChanged(resetView);
  ctl_.setScale(view_->scale());
}

void CMainFrame::modeLeft() { view_->modeLeft(); }

void CMainFrame::startCrop() {
  view_->startCrop(cropBar_->locked(), cropBar_->ratioWidth(), cropBar_->ratioHeight());
  cropBar_->beginCrop();
}

void CMainFrame::startPlacement() { view_->startPlacement(); }

void CMainFrame::redraw(bool erase) {
  (void)erase;  // Qt always paints the whole exposed area, background first
  view_->viewport()->update();
}

void CMainFrame::storeGeometry() {
  ClosingWindow w;
  w.minimised = isMinimized();
  w.maximised = isMaximized();
  QRect g = geometry();
  // The stored rectangle of a maximised window is taken in by the border a
  // maximised frame reaches beyond the screen with; Qt gives the screen's
  // own rectangle, so the border is added first.
  if (w.maximised) g.adjust(-kMaximisedShrink, -kMaximisedShrink, kMaximisedShrink, kMaximisedShrink);
  // The rectangle is stored as left, top, right and bottom with exclusive right and bottom, the
  // same form as the work areas in the constructor.
  w.rect = {g.left(), g.top(), g.right() + 1, g.bottom() + 1};
  // The side the tool bar was dragged to is stored for the next start.
  w.toolBar = sideOf(toolBarArea(toolBar_));
  w.splitterPos = split_->storedPosition();
  storeClosingGeometry(settings_, w);
  fileView_->folderTree()->storeGeometry();
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  ctl_.leaveMode(false, false, true);
  storeGeometry();
  if (help_) help_->close();
  event->accept();
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
  if (watched == split_) {
    // Drag events on the splitter are always consumed here, and they are accepted only when they
    // carry URLs.
    if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
      auto* e = static_cast<QDropEvent*>(event);
      if (e->mimeData()->hasUrls()) e->acceptProposedAction();
      return true;
    }
    if (event->type() == QEvent::Drop) {
      auto* e = static_cast<QDropEvent*>(event);
      // The drop point is mapped into the file list's own coordinates to tell a drop on the list
      // from a drop on the picture.
      const QPoint at = fileView_->mapFrom(split_, e->position().toPoint());
      if (dropUrls(e->mimeData()->urls(), fileView_->rect().contains(at))) e->acceptProposedAction();
      return true;
    }
  }
  // Mouse moves over the picture hide the detail pop-up but are still passed on.
  if (watched == view_->viewport() && event->type() == QEvent::MouseMove) fileView_->hideDetail();
  return QMainWindow::eventFilter(watched, event);
}

bool CMainFrame::dropUrls(const QList<QUrl>& urls, bool onFileList) {
  ctl_.leaveMode(false, false, true);
  // Only the first file counts, and only when it is a JPEG file.
  if (urls.isEmpty() || !urls.front().isLocalFile()) return false;
  const QString file = urls.front().toLocalFile();
  if (!isJpegName(str(file))) return false;
  // encodeName turns the name into the file system's local 8-bit encoding, the form the
  // controller's std::string paths take.
  const std::string path = QFile::encodeName(file).toStdString();
  openFile(path);
  redraw(true);
  // A file dropped on the list also makes the list show that file's folder.
  if (onFileList) fileView_->showFolderOf(path);
  return true;
}

void CMainFrame::focusInEvent(QFocusEvent* event) {
  QMainWindow::focusInEvent(event);
  // Focus given to the frame is passed on to the picture view.
  view_->setFocus();
}

}  // namespace fnw::shell
