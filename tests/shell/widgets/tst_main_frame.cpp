// The main window driven as a user would, without a display: keys, mouse and
// the view's painted pixels, checked against djpeg and jpegtran.
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QUrl>
#include <QtWidgets>
#include <filesystem>

#include "fake_dialogs.h"
#include "res/string_table.h"
#include "browse/core/list_layout.h"
#include "browse/file_view.h"
#include "shell/brightness_bar.h"
#include "shell/child_view.h"
#include "shell/crop_bar.h"
#include "shell/main_frame.h"
#include "shell/my_split_wnd.h"
#include "test_support.h"

using namespace fnw;
namespace test = fnw::test;
namespace fs = std::filesystem;
using fnw::browse::ListPoint;
using fnw::browse::thumbnailOrigin;
using namespace fnw::shell;


namespace {

// Each visible display pixel (i, j) must be picture pixel (i * s, j * s) of
// djpeg's decode.
int mismatchedPixels(const QImage& shown, const fnw::test::Bmp& ref, int scale, int vw, int vh) {
  const int stride = ((ref.width * 3) + 3) & ~3;
  int bad = 0;
  for (int j = 0; j < vh; ++j) {
    for (int i = 0; i < vw; ++i) {
      const int x = i * scale;
      const int y = j * scale;
      const uint8_t* p = ref.rows.data() + static_cast<size_t>(ref.height - 1 - y) * stride + 3 * x;
      const QRgb c = shown.pixel(i, j);
      if (qRed(c) != p[2] || qGreen(c) != p[1] || qBlue(c) != p[0]) ++bad;
    }
  }
  return bad;
}

std::string decodePixels(const std::string& path) { return fnw::test::djpegPixels(path); }

}  // namespace

class TestMainFrame : public QObject {
  Q_OBJECT

 private:
  settings::Settings settings_;
  widget_test::FakeDialogs* dialogs_ = nullptr;
  std::unique_ptr<CMainFrame> frame_;
  QStringList messages_;

  CMainFrame& open(const std::string& fixtureName) {
    settings_ = settings::Settings{};
    settings_.InitScale = 1;
    auto dialogs = std::make_unique<widget_test::FakeDialogs>();
    dialogs_ = dialogs.get();
    frame_ = std::make_unique<CMainFrame>(settings_, std::move(dialogs));
    frame_->sink().redirect([this](const QString& m) { messages_ << m; });
    messages_.clear();
    frame_->resize(1000, 700);
    frame_->show();
    if (!fixtureName.empty()) frame_->openPath(QString::fromStdString(test::fixture(fixtureName)));
    QCoreApplication::processEvents();
    return *frame_;
  }

  void key(int k, Qt::KeyboardModifiers m = Qt::NoModifier) {
    QTest::keyClick(frame_.get(), static_cast<Qt::Key>(k), m);
    QCoreApplication::processEvents();
  }

 private Q_SLOTS:
  void cleanup() { frame_.reset(); }

  // At every scale the view shows exactly every scale-th pixel of djpeg's
  // decode, from the scroll origin.
  void viewShowsDecodedPixelsAtEachScale() {
    CMainFrame& f = open("s2x2_320x240.jpg");
    const test::Bmp ref = test::djpegBmp(test::fixture("s2x2_320x240.jpg"));
    QVERIFY(ref.width == 320);
    const struct { int key; int scale; } steps[] = {
        {Qt::Key_F5, 1}, {Qt::Key_F6, 2}, {Qt::Key_F7, 4}, {Qt::Key_F8, 8}};
    for (const auto& s : steps) {
      key(s.key);
      QCOMPARE(f.view()->scale(), s.scale);
      const QImage shown = f.view()->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
      const int vw = f.view()->geometry().visibleWidth();
      const int vh = f.view()->geometry().visibleHeight();
      QCOMPARE(vw, std::min(320 / s.scale, f.view()->viewport()->width()));
      QCOMPARE(mismatchedPixels(shown, ref, s.scale, vw, vh), 0);
      // Outside the picture: the background colour.
      if (vw < shown.width()) QCOMPARE(shown.pixel(vw, 0) & 0xFFFFFF, settings_.BGColor & 0xFFFFFFu);
      QVERIFY(f.action(cmd::kZoom1 + (s.scale == 1 ? 0 : s.scale == 2 ? 1 : s.scale == 4 ? 2 : 3))->isChecked());
    }
  }

  // A picture larger than the view scrolls, and the scrolled view shows the
  // pixels from its offset.
  void scrolledViewShowsItsOffset() {
    CMainFrame& f = open("s2x2_320x240.jpg");
    f.resize(300, 260);
    QCoreApplication::processEvents();
    ChildView* v = f.view();
    QVERIFY(v->horizontalScrollBar()->maximum() > 0);
    v->horizontalScrollBar()->setValue(40);
    v->verticalScrollBar()->setValue(v->verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    const QImage shown = v->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const test::Bmp ref = test::djpegBmp(test::fixture("s2x2_320x240.jpg"));
    const int sx = v->geometry().scrollX();
    const int sy = v->geometry().scrollY();
    QCOMPARE(sx, 40);
    int bad = 0;
    const int stride = ((ref.width * 3) + 3) & ~3;
    for (int j = 0; j < v->geometry().visibleHeight(); ++j)
      for (int i = 0; i < v->geometry().visibleWidth(); ++i) {
        const uint8_t* p = ref.rows.data() + static_cast<size_t>(ref.height - 1 - (j + sy)) * stride + 3 * (i + sx);
        const QRgb c = shown.pixel(i, j);
        bad += qRed(c) != p[2] || qGreen(c) != p[1] || qBlue(c) != p[0];
      }
    QCOMPARE(bad, 0);
  }

  void titleNamesTheFileAndItsCoding() {
    CMainFrame& f = open("s2x2_prog.jpg");
    QCOMPARE(f.windowTitle(),
             QStringLiteral("Fennaway　　s2x2_prog.jpg　(127x93)  [YCbCr : 16x16  PO]"));
    f.openPath(QString::fromStdString(test::fixture("no_such_file.jpg")));
    QCOMPARE(f.windowTitle(), QStringLiteral("Fennaway"));
    QCOMPARE(messages_.value(0), QStringLiteral("ファイルが見つかりません"));
    QVERIFY(!f.action(cmd::kSave)->isEnabled());
  }

  // The keys reach the commands, and each mode enables and checks what the
  // table says.
  void keysEnterAndLeaveModes() {
    CMainFrame& f = open("s2x2_320x240.jpg");
    key(Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(f.controller().state().mode, EditMode::Crop);
    QVERIFY(f.cropBar()->isVisible());
    QVERIFY(f.action(cmd::kCrop)->isChecked());
    // The width field has the focus now; Ctrl+C there is still the command.
    QVERIFY(f.cropBar()->field(CropField::Width)->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(f.controller().state().mode, EditMode::None);
    QVERIFY(!f.cropBar()->isVisible());

    key(Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(f.controller().state().mode, EditMode::Split);
    QVERIFY(f.action(cmd::kSplit)->isChecked());
    QVERIFY(!f.action(cmd::kDeleteLine)->isEnabled());
    key(Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(f.controller().state().mode, EditMode::None);

    key(Qt::Key_G, Qt::ControlModifier);
    QCOMPARE(f.controller().state().mode, EditMode::Brightness);
    QVERIFY(f.brightnessBar()->isVisible());
    f.runCommand(cmd::kBrightnessConfirm);
    QCOMPARE(f.controller().state().mode, EditMode::None);
    QVERIFY(!f.brightnessBar()->isVisible());
  }

  // Crop with the settings' first values, then save: the file holds exactly
  // the pixels jpegtran's lossless crop gives.
  void cropAndSaveMatchesJpegtran() {
    settings::Settings s;
    CMainFrame& f = open("");
    settings_.InitCrop = 0;
    settings_.CropX[0] = 32;
    settings_.CropY[0] = 16;
    settings_.CropW[0] = 200;
    settings_.CropH[0] = 150;
    const std::string src = test::fixture("s2x2_320x240.jpg");
    f.openPath(QString::fromStdString(src));
    key(Qt::Key_C, Qt::ControlModifier);
    const PixelRect r = f.controller().state().crop;
    QCOMPARE(r.left, 32);
    QCOMPARE(r.top, 16);
    QCOMPARE(r.width(), 200);
    QCOMPARE(r.height(), 150);
    QCOMPARE(f.cropBar()->model().text(CropField::Width), std::string("200"));
    const std::string out = test::tempDir() + "/crop.jpg";
    dialogs_->savePath = QString::fromStdString(out);
    key(Qt::Key_S, Qt::ControlModifier);
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join("\n")));
    const std::string ref = test::tempDir() + "/ref.jpg";
    QCOMPARE(test::run("jpegtran -crop 200x150+32+16 -outfile '" + ref + "' '" + src + "'"), 0);
    const std::string ours = decodePixels(out);
    QVERIFY(!ours.empty());
    QVERIFY(ours == decodePixels(ref));
    // The saved values move to the front of the crop lists.
    QCOMPARE(settings_.CropW[0], 200);
    QCOMPARE(settings_.CropX[0], 32);
    // Ctrl+K checks the saved file against the original with that crop.
    QVERIFY(f.action(cmd::kVerify)->isEnabled());
    key(Qt::Key_K, Qt::ControlModifier);
    QCOMPARE(f.statusText(), QStringLiteral("lossless"));
  }

  void savingOntoTheOpenFileIsRefused() {
    CMainFrame& f = open("");
    const std::string dir = test::tempDir();
    const std::string copy = dir + "/mine.jpg";
    test::writeFile(copy, test::readFile(test::fixture("s2x2_320x240.jpg")));
    const std::vector<uint8_t> before = test::readFile(copy);
    f.openPath(QString::fromStdString(copy));
    dialogs_->savePath = QString::fromStdString(dir + "/./mine.jpg");
    key(Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(messages_.value(0), QString::fromUtf8(stringText(msg::kOverwriteInput).data()));
    QVERIFY(test::readFile(copy) == before);
  }

  // Drawing a vertical line in split mode with the mouse: it snaps to the
  // MCU grid and spans the picture; Delete removes the selected line.
  void splitLineDrawnAndDeletedThroughTheView() {
    CMainFrame& f = open("s2x2_320x240.jpg");
    key(Qt::Key_D, Qt::ControlModifier);
    QWidget* vp = f.view()->viewport();
    QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, QPoint(99, 20));
    QTest::mouseMove(vp, QPoint(100, 120));
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, QPoint(100, 120));
    QCoreApplication::processEvents();
    const SplitLines& lines = f.controller().state().lines;
    QCOMPARE(lines.lineCount(), 1);
    const SplitLine& l = lines.slots()[static_cast<size_t>(f.view()->splitTool().selected())];
    QCOMPARE(l.kind, LineKind::Vertical);
    QCOMPARE(l.position, 96);
    QCOMPARE(l.from, 0);
    QCOMPARE(l.to, 240);
    QVERIFY(f.action(cmd::kDeleteLine)->isEnabled());
    key(Qt::Key_Delete);
    QCOMPARE(lines.lineCount(), 0);
  }

  // The brightness bar: a finished slider move runs a pass; cancel gives
  // back the stream as it was when the bar opened.
  void brightnessBarAppliesOnReleaseAndCancelRestores() {
    CMainFrame& f = open("s2x2_320x240.jpg");
    key(Qt::Key_G, Qt::ControlModifier);
    const std::vector<uint8_t> begun = f.controller().state().doc.image.jpegBuffer;
    QSlider* slider = f.brightnessBar()->slider();
    QVERIFY(slider->hasFocus());
    QTest::keyClick(slider, Qt::Key_PageUp);
    QCoreApplication::processEvents();
    QCOMPARE(f.brightnessBar()->label()->text(), QStringLiteral("明度： +%1").arg(slider->value()));
    QVERIFY(slider->value() > 0);
    QVERIFY(f.controller().state().doc.image.jpegBuffer != begun);
    f.runCommand(cmd::kBrightnessCancel);
    QVERIFY(f.controller().state().doc.image.jpegBuffer == begun);
    QCOMPARE(f.controller().state().mode, EditMode::None);
  }

  // A picture on the clipboard: Ctrl+V places it at the view's corner, the
  // arrow keys move it by one pixel, Enter lays it in.
  void pasteFromTheClipboard() {
    CMainFrame& f = open("s2x2_320x240.jpg");
    QImage red(32, 16, QImage::Format_RGB32);
    red.fill(QColor(255, 0, 0));
    QGuiApplication::clipboard()->setImage(red);
    QCoreApplication::processEvents();
    QVERIFY(f.action(cmd::kPaste)->isEnabled());
    key(Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(f.controller().state().mode, EditMode::Paste);
    QTest::keyClick(f.view(), Qt::Key_Right);
    QTest::keyClick(f.view(), Qt::Key_Down);
    QCOMPARE(f.controller().state().placement.x, 1);
    QCOMPARE(f.controller().state().placement.y, 1);
    QVERIFY(f.statusText().contains(QStringLiteral("X = 1  Y = 1")));
    QTest::keyClick(f.view(), Qt::Key_Return);
    QCoreApplication::processEvents();
    QCOMPARE(f.controller().state().mode, EditMode::None);
    const PixelImage& b = f.controller().state().doc.image.bitmap;
    const uint8_t* p = b.row(8) + 3 * 16;  // inside the pasted area
    QVERIFY(p[2] > 200 && p[1] < 60 && p[0] < 60);
    // The view shows the new pixels, not the picture it showed before.
    const QImage shown = f.view()->viewport()->grab().toImage();
    const QRgb c = shown.pixel(16, 8);
    QCOMPARE(qRed(c), int(p[2]));
    QCOMPARE(qBlue(c), int(p[0]));
  }

  void dateStepsItsSizeAndEscapeDrops() {
    CMainFrame& f = open("exif_o6_date.jpg");
    settings_.DateSize = 10;
    key(Qt::Key_H, Qt::ControlModifier);
    QCOMPARE(f.controller().state().mode, EditMode::Date);
    key(Qt::Key_H, Qt::ControlModifier);
    QCOMPARE(settings_.DateSize, 1);
    QCOMPARE(f.statusText(), QStringLiteral("日付サイズ＝1"));
    key(Qt::Key_H, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(settings_.DateSize, 10);
    const std::vector<uint8_t> before = f.controller().state().doc.image.jpegBuffer;
    QTest::keyClick(f.view(), Qt::Key_Escape);
    QCOMPARE(f.controller().state().mode, EditMode::None);
    QVERIFY(f.controller().state().doc.image.jpegBuffer == before);
  }

  void droppedJpegOpensAndOtherFilesAreIgnored() {
    CMainFrame& f = open("s2x2_320x240.jpg");
    auto drop = [&f](const QString& path) {
      return f.dropUrls({QUrl::fromLocalFile(path), QUrl::fromLocalFile(QStringLiteral("/tmp/second.jpg"))});
    };
    QVERIFY(!drop(QString::fromStdString(test::fixture("src_64x48.ppm"))));
    QVERIFY(f.windowTitle().contains(QStringLiteral("s2x2_320x240")));
    QVERIFY(drop(QString::fromStdString(test::fixture("s1x1_127x93.jpg"))));
    QVERIFY(f.windowTitle().contains(QStringLiteral("s1x1_127x93.jpg")));
  }

  // The thumbnail list in the second pane: a file dropped on it opens and
  // the list shows its folder; one dropped on the picture leaves the list;
  // a double-click in the list opens the file, and the list's loading goes
  // on after the open.
  void thumbnailListFollowsDropsAndOpensFiles() {
    CMainFrame& f = open("");
    browse::CFileView* list = f.fileView();
    QVERIFY(list);
    QCOMPARE(list->count(), 0);
    const std::string dir = test::tempDir();
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg", "f.jpg"})
      fs::copy_file(test::fixture("large_444_prog.jpg"), dir + "/" + name);
    QVERIFY(f.dropUrls({QUrl::fromLocalFile(QString::fromStdString(dir + "/b.jpg"))}, false));
    QVERIFY(f.windowTitle().contains(QStringLiteral("b.jpg")));
    QCOMPARE(list->folder(), std::string());
    QVERIFY(f.dropUrls({QUrl::fromLocalFile(QString::fromStdString(dir + "/c.jpg"))}, true));
    QVERIFY(f.windowTitle().contains(QStringLiteral("c.jpg")));
    QCOMPARE(list->folder(), dir);
    QCOMPARE(settings_.DirTree, dir);
    QTRY_COMPARE_WITH_TIMEOUT(list->count(), 6, 60000);
    // Open while the thumbnails load: the list still ends with all six.
    const ListPoint at = thumbnailOrigin(list->layout(), 4, 0, browse::kBoxSize, browse::kBoxSize);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(at.x + 40, at.y + 40));
    QTRY_VERIFY_WITH_TIMEOUT(f.windowTitle().contains(QStringLiteral("e.jpg")), 60000);
    QTRY_COMPARE_WITH_TIMEOUT(list->loadedCount(), 6, 60000);
    QVERIFY(!list->loading());
  }

  // A file cut short opens as far as its data reaches; the warning is shown
  // once the picture is in the view, not before it.
  void damagedFileWarnsAfterThePictureIsShown() {
    CMainFrame& f = open("");
    const std::string dir = test::tempDir();
    std::vector<uint8_t> bytes = test::readFile(test::fixture("s2x2_320x240.jpg"));
    bytes.resize(bytes.size() * 2 / 3);
    test::writeFile(dir + "/cut.jpg", bytes);
    bool pictureShownFirst = false;
    f.sink().redirect([&](const QString& m) {
      messages_ << m;
      pictureShownFirst = f.view()->geometry().hasPicture();
    });
    f.openPath(QString::fromStdString(dir + "/cut.jpg"));
    QCOMPARE(messages_.value(0), QString::fromUtf8(stringText(msg::kDataInterrupted).data()));
    QVERIFY(pictureShownFirst);
    QVERIFY(f.action(cmd::kSave)->isEnabled());
  }

  // The window's rectangle, tool-bar side and splitter go into the settings.
  void geometryGoesIntoTheSettings() {
    CMainFrame& f = open("");
    f.setGeometry(100, 80, 700, 500);
    QCoreApplication::processEvents();
    f.storeGeometry();
    QCOMPARE(settings_.MFLeft, 100);
    QCOMPARE(settings_.MFTop, 80);
    QCOMPARE(settings_.MFRight, 800);
    QCOMPARE(settings_.MFBottom, 580);
    QCOMPARE(settings_.MFMaxim, 0);
    QCOMPARE(settings_.ToolPos, 1);
    QCOMPARE(settings_.SpltPos, 440);
  }
};

QTEST_MAIN(TestMainFrame)
#include "tst_main_frame.moc"
