/*
 * A scrolling thumbnail list: it asks a ThumbnailLoader for a folder's names and thumbnails,
 * receives the worker callbacks as queued calls on its own thread, drops those whose generation is
 * not the one setFolder last returned, and paints the cells placed by ListLayout. relayout must
 * run after the item count or viewport size changes, because painting, hit tests, the scroll range
 * and key moves all read layout_. Captions are wrapped once per item and cached until the caption
 * width or settings change. Pointer hits move the current cell, open the detail pop-up or open a
 * file; right-clicks show the folder tree or rescan.
 */
#include "browse/file_view.h"

#include <QFile>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTreeWidget>
#include <algorithm>

#include "browse/core/caption_text.h"
#include "browse/core/detail_text.h"
#include "browse/core/names.h"
#include "browse/detail_popup.h"
#include "browse/folder_tree_window.h"
#include "browse/pixel_qimage.h"

namespace fnw::browse {
namespace {

// A row's thumbnails start 6 pixels below its top at the highest, that is 2
// below the caption band of the row above.
constexpr int kCaptionSpill = 2;

// Only the low 24 bits are kept as red, green and blue; any higher bits are dropped.
QColor colourOf(settings::Colour c) { return QColor::fromRgb(c & 0xFFFFFF); }

QString shownName(const std::string& name) {
  // Names are raw bytes; Qt decodes them with its file-name encoding for display only, while name
  // keeps the bytes for paths.
  return QFile::decodeName(QByteArray(name.data(), static_cast<qsizetype>(name.size())));
}

// The folder part of a file path: up to the last '/', "/" for a file at the
// root.
std::string folderOf(const std::string& file) {
  // "a/b.jpg" gives "a", "/b.jpg" gives "/", and "b.jpg" gives an empty string, which showFolderOf
  // ignores.
  const std::size_t slash = file.rfind('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? std::string("/") : file.substr(0, slash);
}

}  // namespace

CFileView::CFileView(settings::Settings& settings, QWidget* parent, ThumbnailDecoder decoder,
                     std::vector<std::string> places)
    : QAbstractScrollArea(parent), settings_(settings), font_(QStringLiteral("Noto Sans CJK JP"), 10) {
  setFocusPolicy(Qt::StrongFocus);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setFrameShape(QFrame::NoFrame);
  viewport()->setAutoFillBackground(true);
  viewport()->setMouseTracking(true);
  setAccessibleName(QStringLiteral("サムネイルリスト"));
  verticalScrollBar()->setSingleStep(kScrollLine);
  // The CJK font's line spacing is wider than the 15 pixels two caption
  // lines may take in their 30-pixel band; its glyphs fit in 15.
  const QFontMetrics metrics(font_);
  // The pitch is capped at 15 so two lines fit the 30-pixel band: 30 / 15 = 2, and a tighter font
  // could fit more.
  pitch_ = std::min(metrics.lineSpacing(), 15);
  // Its ascent also holds leading above the tallest glyphs (13 pixels).
  lift_ = std::max(0, metrics.ascent() - 13);
  captionLines_ = std::max(1, kCaptionHeight / pitch_);

  ThumbnailLoader::Callbacks callbacks;
  // Both run on worker threads: they only post to this widget's thread.
  callbacks.listed = [this](std::uint64_t generation, std::vector<std::string> names) {
    // The list moves into shared storage so the queued call carries a pointer to it rather than
    // the names themselves.
    auto shared = std::make_shared<std::vector<std::string>>(std::move(names));
    QMetaObject::invokeMethod(
        this, [this, generation, shared] { onListed(generation, std::move(*shared)); }, Qt::QueuedConnection);
  };
  callbacks.loaded = [this](std::uint64_t generation, int index, ThumbnailInfo info) {
    // The conversion runs on the worker; the bitmap is then emptied so the queued info does not
    // carry the pixels a second time.
    QImage image = info.bitmap.empty() ? QImage() : toQImage(info.bitmap);
    info.bitmap = PixelImage{};
    auto shared = std::make_shared<ThumbnailInfo>(std::move(info));
    QMetaObject::invokeMethod(
        this, [this, generation, index, shared, image] { onLoaded(generation, index, std::move(*shared), image); },
        Qt::QueuedConnection);
  };
  // An empty decoder leaves the loader with its default, the codec's openThumbnail.
  loader_ = std::make_unique<ThumbnailLoader>(std::move(callbacks), std::move(decoder));

  popup_ = new DetailPopup(this);
  connect(popup_, &DetailPopup::openRequested, this, [this](int index) { openItem(index); });
  connect(popup_, &DetailPopup::rightClicked, this, [this](bool shift) { rightClick(shift); });

  tree_ = new FolderTreeWindow(settings_, this, std::move(places));
  connect(tree_, &FolderTreeWindow::folderChosen, this, [this](const std::string& folder) { setFolder(folder); });

  applySettings();
  // The stored folder is listed even where the tree cannot show it (a folder
  // without pictures or subfolders is not in the tree).
  setFolder(settings_.DirTree);
}

CFileView::~CFileView() {
  // Joins the workers while the widget is whole, since their callbacks post calls to this object.
  loader_->stopLoading();
  if (tree_) tree_->storeGeometry();
}

void CFileView::applySettings() {
  QPalette pal = viewport()->palette();
  // The viewport fills with Base, other widgets with Window.
  pal.setColor(QPalette::Base, colourOf(settings_.BGColor));
  pal.setColor(QPalette::Window, colourOf(settings_.BGColor));
  pal.setColor(QPalette::WindowText, colourOf(settings_.contrastColour));
  viewport()->setPalette(pal);
  // Cached captions are dropped so the next paint wraps them again with the current ShowExtension
  // setting.
  for (Item& item : items_) item.caption.clear();
  viewport()->update();
  // Thumbnails made with another orientation rule or order are made again.
  const LoaderOptions now = loaderOptions();
  // A change of useRowSkipping alone keeps the thumbnails already made; only sorting and
  // autoRotate force a rescan.
  if (!folder_.empty() && (now.sorting != listedWith_.sorting || now.autoRotate != listedWith_.autoRotate)) rescan();
}

LoaderOptions CFileView::loaderOptions() const {
  LoaderOptions options;
  options.sorting = settings_.Sorting != 0;
  options.autoRotate = settings_.AutoRotate != 0;
  options.useRowSkipping = settings_.TNUseRsInt != 0;
  return options;
}

void CFileView::setFolder(const std::string& folder) {
  hideDetail();
  // Results still queued from the old folder are dropped later, by the generation check against
  // the value stored below.
  loader_->stopLoading();
  items_.clear();
  loaded_ = 0;
  current_ = -1;
  folder_ = folder;
  settings_.DirTree = folder;
  verticalScrollBar()->setValue(0);
  // With the items cleared the list is empty and at the top until onListed brings the new names.
  relayout();
  viewport()->update();
  listedWith_ = loaderOptions();
  generation_ = loader_->setFolder(folder, listedWith_);
}

void CFileView::showFolderOf(const std::string& file) {
  const std::string folder = folderOf(file);
  if (folder.empty()) return;
  // The selection is changed with the tree's signals blocked, so folderChosen does not start a
  // second setFolder.
  loader_->stopLoading();
  // The tree follows as far as it can; the list shows the folder itself.
  {
    const QSignalBlocker quiet(tree_);
    tree_->selectFolderPath(folder);
  }
  setFolder(folder);
}

void CFileView::stopLoading() { loader_->stopLoading(); }

void CFileView::resumeLoading() {
  // -1 means every file was reported or the folder has no list, so there is nothing to restart.
  if (loader_->resumeIndex() != -1) loader_->resume();
}

bool CFileView::loading() const { return loader_->running(); }
int CFileView::resumeIndex() const { return loader_->resumeIndex(); }
int CFileView::scrollPosition() const { return verticalScrollBar()->value(); }

void CFileView::onListed(std::uint64_t generation, std::vector<std::string> names) {
  // A list from an older setFolder arrives after a newer one began and is ignored.
  if (generation != generation_) return;
  items_.clear();
  items_.resize(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    items_[i].shown = shownName(names[i]);
    items_[i].name = std::move(names[i]);
  }
  relayout();
  viewport()->update();
  Q_EMIT listed();
}

void CFileView::onLoaded(std::uint64_t generation, int index, ThumbnailInfo info, QImage image) {
  if (generation != generation_ || index < 0 || index >= count()) return;
  Item& item = items_[static_cast<std::size_t>(index)];
  // loaded_ counts items, so a second report for the same index does not count it twice.
  if (!item.loaded) ++loaded_;
  item.info = std::move(info);
  item.image = std::move(image);
  item.loaded = true;
  updateCell(index);
}

void CFileView::relayout() {
  const int width = viewport()->width();
  const ListLayout next = ListLayout::compute(width, count());
  // The caption cache depends only on the caption width, so a new column count with the same width
  // keeps it.
  if (next.captionWidth != layout_.captionWidth)
    for (Item& item : items_) item.caption.clear();
  layout_ = next;
  QScrollBar* bar = verticalScrollBar();
  bar->setPageStep(std::max(1, viewport()->height()));
  // The range matches the layout's rows: when the files are fewer than the cells that fit, both
  // give one row.
  bar->setRange(0, scrollRange(count(), width, viewport()->height()));
}

QRect CFileView::cellRect(int index) const {
  const int column = index % layout_.columns;
  // The caption reaches 4 pixels below the row, and 4 beyond the cell's
  // right edge in the last column.
  return QRect(column * layout_.cellWidth, cellTop(layout_, index, scrollPosition()), layout_.cellWidth + 8,
               kCaptionTop + kCaptionHeight + kCaptionSpill);
}

void CFileView::updateCell(int index) { viewport()->update(cellRect(index)); }

const std::vector<QString>& CFileView::captionOf(Item& item) {
  // Wrapping is done on first paint and kept until one of the clears above.
  if (item.caption.empty()) {
    const QFontMetrics metrics(font_);
    // The width function measures each piece in this widget's font, converting it from UTF-8.
    const std::string text = captionName(item.shown.toStdString(), settings_.ShowExtension != 0);
    const auto width = [&metrics](std::string_view s) {
      return metrics.horizontalAdvance(QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())));
    };
    for (const std::string& line : captionLines(text, layout_.captionWidth, captionLines_, width))
      item.caption.push_back(QString::fromStdString(line));
    // An empty caption is remembered as one empty line.
    if (item.caption.empty()) item.caption.emplace_back();
  }
  return item.caption;
}

void CFileView::paintEvent(QPaintEvent* event) {
  QPainter p(viewport());
  const QRect dirty = event->rect();
  const int scroll = scrollPosition();
  // QRect's bottom is inclusive while visibleCells takes an exclusive end, hence the 1 added.
  const CellSpan span = visibleCells(layout_, count(), scroll, dirty.top(), dirty.bottom() + 1);
  p.setFont(font_);
  p.setPen(colourOf(settings_.contrastColour));
  for (int i = span.first; i < span.end; ++i) {
    Item& item = items_[static_cast<std::size_t>(i)];
    // Items not yet loaded, or whose decode failed, have a null image and show only their caption.
    if (!item.image.isNull()) {
      const ListPoint at = thumbnailOrigin(layout_, i, scroll, item.image.width(), item.image.height());
      p.drawImage(at.x, at.y, item.image);
    }
    const ListRect r = captionRect(layout_, i, scroll);
    p.save();
    // Descenders of the second line may reach into the gap above the next
    // row's thumbnails, never into them.
    p.setClipRect(QRect(r.left, r.top, r.right - r.left, kCaptionHeight + kCaptionSpill));
    const std::vector<QString>& lines = captionOf(item);
    for (std::size_t k = 0; k < lines.size(); ++k) {
      // With pitch 15 the lines start 0 and 15 pixels into the band, each raised by lift_.
      const QRect line(r.left, r.top - lift_ + static_cast<int>(k) * pitch_, r.right - r.left, pitch_);
      // Plain text: "&" is drawn as it is.
      p.drawText(line, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip, lines[k]);
    }
    p.restore();
    // The dotted frame marks the current cell only while the list has focus; the focus events
    // repaint that cell.
    if (i == current_ && hasFocus()) {
      const ListPoint box = thumbnailOrigin(layout_, i, scroll, kBoxSize, kBoxSize);
      QPen pen(colourOf(settings_.contrastColour));
      pen.setStyle(Qt::DotLine);
      p.save();
      p.setPen(pen);
      // For a 96-pixel box whose top is 6 below the row's top, the frame starts 3 below it and
      // spans 101 by 100 pixels.
      p.drawRect(box.x - 3, box.y - 3, kBoxSize + 5, kBoxSize + 4);
      p.restore();
    }
  }
}

void CFileView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  relayout();
  viewport()->update();
}

// Only vertical scrolling happens; the pop-up is hidden because its anchor cell moves with the
// contents.
void CFileView::scrollContentsBy(int, int dy) {
  hideDetail();
  viewport()->scroll(0, dy);
}

void CFileView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint at = event->position().toPoint();
  const ListHit hit = hitTest(layout_, count(), at.x(), at.y(), scrollPosition());
  if (hit.index >= 0) openItem(hit.index);
}

void CFileView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) {
    rightClick((event->modifiers() & Qt::ShiftModifier) != 0);
    return;
  }
  if (event->button() == Qt::LeftButton) {
    const QPoint at = event->position().toPoint();
    const ListHit hit = hitTest(layout_, count(), at.x(), at.y(), scrollPosition());
    if (hit.index >= 0) setCurrentIndex(hit.index);
  }
}

void CFileView::mouseMoveEvent(QMouseEvent* event) {
  if (settings_.ShowPopup == 0) return;
  const QPoint at = event->position().toPoint();
  const ListHit hit = hitTest(layout_, count(), at.x(), at.y(), scrollPosition());
  // The pop-up belongs to the caption band; the thumbnail band, gaps and empty space all close it.
  if (hit.band != HitBand::Caption) {
    hideDetail();
    return;
  }
  // Moving within the same caption keeps the open pop-up as it is instead of reopening it.
  if (popup_->isVisible() && popup_->index() == hit.index) return;
  hideDetail();
  showDetailFor(hit.index);
}

void CFileView::leaveEvent(QEvent*) {
  // The pop-up opens under the pointer; leaving the list for it keeps it.
  if (!popup_->geometry().contains(QCursor::pos())) hideDetail();
}

void CFileView::showDetailFor(int index) {
  const Item& item = items_[static_cast<std::size_t>(index)];
  // An item not yet loaded gives its default info to the text.
  const std::string text = detailText(item.shown.toStdString(), item.info);
  const ListPoint anchor = popupAnchor(layout_, index, scrollPosition());
  popup_->showDetail(viewport()->mapToGlobal(QPoint(anchor.x, anchor.y)), index, QString::fromStdString(text),
                     layout_.captionWidth);
}

void CFileView::hideDetail() { popup_->hideDetail(); }

void CFileView::rightClick(bool shift) {
  hideDetail();
  if (shift)
    rescan();
  else
    showFolderTree();
}

void CFileView::rescan() {
  loader_->stopLoading();
  setFolder(folder_);
}

void CFileView::showFolderTree() {
  hideDetail();
  tree_->show();
  tree_->raise();
  tree_->activateWindow();
  tree_->tree()->setFocus();
}

std::string CFileView::pathOf(int index) const {
  return joinPath(folder_, items_[static_cast<std::size_t>(index)].name);
}

void CFileView::openItem(int index) {
  if (index < 0 || index >= count()) return;
  hideDetail();
  Q_EMIT openRequested(pathOf(index));
}

void CFileView::setCurrentIndex(int index) {
  if (count() == 0) return;
  // Moves past either end stop there: Down from index 9 of 10 with 4 columns gives 13, clamped to
  // 9.
  index = std::clamp(index, 0, count() - 1);
  // The old cell is repainted so its focus frame is erased.
  if (current_ >= 0 && current_ < count()) updateCell(current_);
  current_ = index;
  // Scroll the whole cell, caption included, into view.
  const int top = (index / layout_.columns) * kRowHeight;
  QScrollBar* bar = verticalScrollBar();
  // A row lying below the view is scrolled to its bottom edge: top 390 in a 300-pixel view sets
  // the value to 220.
  if (top < bar->value())
    bar->setValue(top);
  else if (top + kRowHeight > bar->value() + viewport()->height())
    bar->setValue(top + kRowHeight - viewport()->height());
  updateCell(current_);
}

void CFileView::keyPressEvent(QKeyEvent* event) {
  const int columns = layout_.columns;
  // A view shorter than one row still pages by one row.
  const int pageRows = std::max(1, viewport()->height() / kRowHeight);
  const int at = current_ < 0 ? 0 : current_;
  const bool shift = (event->modifiers() & Qt::ShiftModifier) != 0;
  switch (event->key()) {
    // With no current cell, every arrow key selects the first one.
    case Qt::Key_Left: setCurrentIndex(current_ < 0 ? 0 : at - 1); break;
    case Qt::Key_Right: setCurrentIndex(current_ < 0 ? 0 : at + 1); break;
    case Qt::Key_Up: setCurrentIndex(current_ < 0 ? 0 : at - columns); break;
    case Qt::Key_Down: setCurrentIndex(current_ < 0 ? 0 : at + columns); break;
    case Qt::Key_PageUp: setCurrentIndex(at - pageRows * columns); break;
    case Qt::Key_PageDown: setCurrentIndex(at + pageRows * columns); break;
    case Qt::Key_Home: setCurrentIndex(0); break;
    case Qt::Key_End: setCurrentIndex(count() - 1); break;
    case Qt::Key_Return:
    case Qt::Key_Enter: openItem(current_); break;
    case Qt::Key_Menu: rightClick(shift); break;
    case Qt::Key_F10:
      // Shift+F10 shows the folder tree, like the menu key without Shift.
      if (shift) rightClick(false);
      else QAbstractScrollArea::keyPressEvent(event);
      break;
    case Qt::Key_F5:
      if (event->modifiers() & Qt::ControlModifier) rescan();
      else QAbstractScrollArea::keyPressEvent(event);
      break;
    default: QAbstractScrollArea::keyPressEvent(event); return;
  }
}

void CFileView::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  // Focus arriving on a filled list makes the first cell current so the frame has a place.
  if (current_ < 0 && count() > 0) current_ = 0;
  if (current_ >= 0) updateCell(current_);
}

void CFileView::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  if (current_ >= 0) updateCell(current_);
}

}  // namespace fnw::browse
