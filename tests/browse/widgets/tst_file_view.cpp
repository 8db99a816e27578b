// The thumbnail list as a user meets it, without a display: every thumbnail
// drawn with exactly the pixels of `fennaway-cli thumb` at the layout's
// place, captions, the detail pop-up, opening by mouse and keys, the folder
// tree on a right-click, and the loading stopped and resumed around an open.
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>
#include <QtWidgets>
#include <atomic>
#include <filesystem>
#include <thread>

#include "browse/core/detail_text.h"
#include "browse/detail_popup.h"
#include "browse/file_view.h"
#include "browse/folder_tree_window.h"
#include "test_support.h"

using namespace fnw;
using namespace fnw::browse;
namespace fs = std::filesystem;
namespace test = fnw::test;

// Registers std::string as a Qt metatype so QSignalSpy can store the path argument of
// openRequested and value<std::string>() can read it back; initTestCase also registers it at run
// time.
Q_DECLARE_METATYPE(std::string)

namespace {

// Overwrites any earlier copy, so a fixture copied twice under the same name does not make
// copy_file throw.
void copyFixture(const std::string& name, const std::string& folder, const std::string& as) {
  fs::copy_file(test::fixture(name), folder + "/" + as, fs::copy_options::overwrite_existing);
}

// A 50 x 30 picture, smaller than the thumbnail box.
void make50x30(const std::string& path) {
  // The path is wrapped in single quotes so that spaces in the temporary folder do not split the
  // shell command. A failing QVERIFY here returns only from this helper, not from the calling
  // test.
  QVERIFY(test::run("convert-im6.q16 -size 50x30 gradient:red-blue ppm:- | cjpeg -quality 90 > '" + path +
                    "'") == 0);
}

// Gives the exact pixels the list should draw for a file: it runs the CLI's thumb command into a
// BMP and copies that BMP into a QImage. If the command fails it returns a null image, which the
// caller checks.
QImage thumbOf(const std::string& file) {
  const std::string out = test::tempDir() + "/thumb.bmp";
  if (test::run(std::string("'") + FNW_CLI_PATH + "' thumb '" + file + "' '" + out + "'") != 0) return {};
  const test::Bmp bmp = test::readBmp(out);
  QImage img(bmp.width, bmp.height, QImage::Format_RGB32);
  // BMP rows are padded to a multiple of 4 bytes, so a 50-pixel row takes 150 bytes and is rounded
  // up to 152.
  const int stride = ((bmp.width * 3) + 3) & ~3;
  for (int y = 0; y < bmp.height; ++y)
    for (int x = 0; x < bmp.width; ++x) {
      // The rows are read as stored bottom-up, so picture row y is stored row height-1-y. Each
      // pixel is B, G, R, so p[2] is red.
      const uint8_t* p = bmp.rows.data() + static_cast<size_t>(bmp.height - 1 - y) * stride + 3 * x;
      img.setPixel(x, y, qRgb(p[2], p[1], p[0]));
    }
  return img;
}

// A pointer move without buttons, straight to the list's viewport (QTest's
// own moves depend on the mouse state earlier tests left behind).
void hover(QWidget* viewport, const QPoint& at) {
  // sendEvent delivers the move synchronously, so the view's hover handling has run by the time
  // the helper returns.
  QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(viewport->mapToGlobal(at)), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(viewport, &move);
}

// Places expected with its top-left at (left, top) in shown and counts the differing pixels. The
// alpha byte is masked off, so only RGB counts. The caller must keep the rectangle inside shown.
int mismatches(const QImage& shown, const QImage& expected, int left, int top) {
  int bad = 0;
  for (int y = 0; y < expected.height(); ++y)
    for (int x = 0; x < expected.width(); ++x)
      if ((shown.pixel(left + x, top + y) & 0xFFFFFF) != (expected.pixel(x, y) & 0xFFFFFF)) ++bad;
  return bad;
}

}  // namespace

class TestFileView : public QObject {
  Q_OBJECT

 private:
  // The view is built on this object and writes back into it (DirTree is checked after folder
  // changes), so it must outlive view_.
  settings::Settings settings_;
  std::unique_ptr<CFileView> view_;
  std::string folder_;

  // Stores the folder in DirTree, then replaces and destroys any earlier view with a new one that
  // lists the folder. It then sizes and shows the view, because the grabs and clicks need a
  // laid-out viewport.
  CFileView& make(const std::string& folder, ThumbnailDecoder decoder = {}, int width = 420, int height = 600) {
    settings_.DirTree = folder;
    view_ = std::make_unique<CFileView>(settings_, nullptr, std::move(decoder), std::vector<std::string>{folder});
    view_->resize(width, height);
    view_->show();
    return *view_;
  }

  // Listing and decoding run asynchronously. The helper waits up to 60 s for the item count first,
  // then for every thumbnail to be loaded.
  void waitLoaded(CFileView& v, int count) {
    QTRY_COMPARE_WITH_TIMEOUT(v.count(), count, 60000);
    QTRY_COMPARE_WITH_TIMEOUT(v.loadedCount(), count, 60000);
  }

  // Aims at the centre of the full box rather than the image, so the point is on the thumbnail
  // band whatever the picture's size.
  QPoint thumbnailPoint(const CFileView& v, int index) {
    const ListPoint p = thumbnailOrigin(v.layout(), index, v.scrollPosition(), kBoxSize, kBoxSize);
    return QPoint(p.x + kBoxSize / 2, p.y + kBoxSize / 2);
  }
  // Aims 3 pixels below the caption's top, so the point stays inside a caption of a single text
  // line.
  QPoint captionPoint(const CFileView& v, int index) {
    const ListRect r = captionRect(v.layout(), index, v.scrollPosition());
    return QPoint((r.left + r.right) / 2, r.top + 3);
  }

 private Q_SLOTS:
  void initTestCase() { qRegisterMetaType<std::string>(); }
  // Every test starts from default settings on a 0x808080 background, which the pixel checks below
  // compare against, and in a new temporary folder.
  void init() {
    settings_ = settings::Settings{};
    settings_.BGColor = 0x808080;
    settings_.contrastColour = settings::ContrastColour(settings_.BGColor);
    folder_ = test::tempDir();
  }
  // Destroys the view after each test so its loading has stopped before the settings object is
  // reset.
  void cleanup() { view_.reset(); }

  void thumbnailsHaveTheCliPixelsAtTheLayoutsPlaces() {
    copyFixture("s2x2_320x240.jpg", folder_, "a_landscape.jpg");
    copyFixture("exif_o6_date.jpg", folder_, "b_turned.JPG");
    copyFixture("grey_127x93.jpg", folder_, "c_grey.jpeg");
    copyFixture("large_444_prog.jpg", folder_, "d_large.jpe");
    copyFixture("cmyk.jpg", folder_, "e_cmyk.jpg");
    make50x30(folder_ + "/f_small.jpg");
    // Only a JPEG start marker and a cut-off table header, so decoding this file fails.
    test::writeFile(folder_ + "/g_broken.jpg", {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43, 1, 2, 3});
    // A width of 540 gives 5 columns, so the seven files fill two rows.
    CFileView& v = make(folder_, {}, 540);
    waitLoaded(v, 7);
    QCOMPARE(v.layout().columns, 5);
    const QImage shown = v.viewport()->grab().toImage();
    // Only the first six decode. Each is compared at the origin the layout gives for its own width
    // and height.
    for (int i = 0; i < 6; ++i) {
      const std::string file = folder_ + "/" + v.item(i).name;
      const QImage expected = thumbOf(file);
      QVERIFY2(!expected.isNull(), file.c_str());
      const ListPoint at = thumbnailOrigin(v.layout(), i, 0, expected.width(), expected.height());
      QCOMPARE(mismatches(shown, expected, at.x, at.y), 0);
    }
    // The 50 x 30 picture at its own size, centred and bottom-aligned.
    QCOMPARE(v.item(5).image.size(), QSize(50, 30));
    // The broken file: its box is background only, its caption is there.
    const ListPoint box = thumbnailOrigin(v.layout(), 6, 0, kBoxSize, kBoxSize);
    // The background colour set in init(); any other pixel inside the broken file's box counts as
    // drawn.
    const QRgb bg = qRgb(0x80, 0x80, 0x80);
    int drawn = 0;
    for (int y = box.y; y < box.y + kBoxSize; ++y)
      for (int x = box.x; x < box.x + kBoxSize; ++x) drawn += (shown.pixel(x, y) & 0xFFFFFF) != (bg & 0xFFFFFF);
    QCOMPARE(drawn, 0);
    const ListRect cap = captionRect(v.layout(), 6, 0);
    int ink = 0;
    for (int y = cap.top; y < cap.bottom; ++y)
      for (int x = cap.left; x < cap.right; ++x) ink += (shown.pixel(x, y) & 0xFFFFFF) != (bg & 0xFFFFFF);
    // More than 20 non-background pixels is taken as the caption text being drawn.
    QVERIFY(ink > 20);
    QVERIFY(v.item(6).image.isNull());
  }

  // d.jpg.txt, e and the directory folder.jpg are left out, so only three items are listed. A.JPG
  // sorting before b.jpeg shows that the sort ignores case.
  void listsJpegNamesSortedAndHidesExtensions() {
    for (const char* name : {"b.jpeg", "A.JPG", "c.Jpe", "d.jpg.txt", "e"})
      copyFixture("s1x1_17x9.jpg", folder_, name);
    fs::create_directory(folder_ + "/folder.jpg");
    CFileView& v = make(folder_);
    waitLoaded(v, 3);
    QCOMPARE(QString::fromStdString(v.item(0).name), QStringLiteral("A.JPG"));
    QCOMPARE(QString::fromStdString(v.item(1).name), QStringLiteral("b.jpeg"));
    QCOMPARE(QString::fromStdString(v.item(2).name), QStringLiteral("c.Jpe"));
    // Listing the folder leaves DirTree at that same folder.
    QCOMPARE(settings_.DirTree, folder_);
  }

  // The fixture's thumbnail is not square, so a change of orientation shows as swapped sides.
  // After AutoRotate is cleared, applySettings decodes again until the size is transposed.
  void changedOrientationRuleMakesTheThumbnailsAgain() {
    copyFixture("exif_o6_date.jpg", folder_, "turned.jpg");
    CFileView& v = make(folder_);
    waitLoaded(v, 1);
    const QSize upright = v.item(0).image.size();
    QVERIFY(upright.width() != upright.height());
    settings_.AutoRotate = 0;
    v.applySettings();
    QTRY_COMPARE_WITH_TIMEOUT(v.loadedCount(), 1, 60000);
    QTRY_COMPARE_WITH_TIMEOUT(v.item(0).image.size(), upright.transposed(), 60000);
  }

  void doubleClickAndEnterOpenTheFile() {
    for (const char* name : {"one.jpg", "two.jpg", "three.jpg"}) copyFixture("s2x2_33x17.jpg", folder_, name);
    CFileView& v = make(folder_);
    waitLoaded(v, 3);
    QSignalSpy opened(&v, &CFileView::openRequested);
    QTest::mouseDClick(v.viewport(), Qt::LeftButton, Qt::NoModifier, thumbnailPoint(v, 1));
    QTest::mouseDClick(v.viewport(), Qt::LeftButton, Qt::NoModifier, captionPoint(v, 2));
    // The top-left margin hits neither a thumbnail nor a caption, so no signal is emitted and the
    // count stays 2.
    QTest::mouseDClick(v.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));  // nothing there
    QCOMPARE(opened.count(), 2);
    QCOMPARE(opened.at(0).at(0).value<std::string>(), folder_ + "/" + v.item(1).name);
    QCOMPARE(opened.at(1).at(0).value<std::string>(), folder_ + "/" + v.item(2).name);
    // Keys alone: focus, arrows, Enter.
    v.setFocus();
    // Home selects index 0 and two Rights reach index 2, so Return emits a third signal with item
    // 2's path.
    QTest::keyClick(&v, Qt::Key_Home);
    QTest::keyClick(&v, Qt::Key_Right);
    QTest::keyClick(&v, Qt::Key_Right);
    QTest::keyClick(&v, Qt::Key_Return);
    QCOMPARE(opened.count(), 3);
    QCOMPARE(opened.at(2).at(0).value<std::string>(), folder_ + "/" + v.item(2).name);
  }

  void detailPopUpOverACaption() {
    copyFixture("s2x2_prog.jpg", folder_, "photo.jpg");
    copyFixture("s2x2_rst1.jpg", folder_, "rst.jpg");
    CFileView& v = make(folder_);
    waitLoaded(v, 2);
    hover(v.viewport(), captionPoint(v, 0));
    DetailPopup* popup = v.popup();
    QTRY_VERIFY_WITH_TIMEOUT(popup->isVisible(), 60000);
    QCOMPARE(popup->index(), 0);
    const std::string expected = detailText(v.item(0).name, v.item(0).info);
    QCOMPARE(popup->text(), QString::fromStdString(expected));
    QVERIFY(popup->text().contains(QStringLiteral(" P")));
    QVERIFY(popup->width() >= v.layout().captionWidth);
    // Over the thumbnail band: hidden.
    hover(v.viewport(), thumbnailPoint(v, 1));
    QTRY_VERIFY_WITH_TIMEOUT(!popup->isVisible(), 60000);
    // Without ShowPopup it never shows.
    settings_.ShowPopup = 0;
    hover(v.viewport(), captionPoint(v, 1));
    // Gives any delayed showing of the pop-up time to happen before checking that it stayed
    // hidden.
    QTest::qWait(50);
    QVERIFY(!popup->isVisible());
  }

  void rightClickShowsTheTreeAndShiftRescans() {
    copyFixture("s2x2_33x17.jpg", folder_, "one.jpg");
    fs::create_directory(folder_ + "/sub");
    copyFixture("s2x2_33x17.jpg", folder_ + "/sub", "inner.jpg");
    CFileView& v = make(folder_);
    waitLoaded(v, 1);
    // (200, 300) lies inside the 420 x 600 view; the tree window opens on a right-click there.
    QTest::mouseClick(v.viewport(), Qt::RightButton, Qt::NoModifier, QPoint(200, 300));
    QTRY_VERIFY_WITH_TIMEOUT(v.folderTree()->isVisible(), 60000);
    QCOMPARE(v.folderTree()->windowTitle(), QStringLiteral("フォルダーツリー"));
    // Shift: the folder is read again.
    copyFixture("s2x2_33x17.jpg", folder_, "two.jpg");
    // With Shift held, the right-click reads the folder again, so two.jpg, copied after the first
    // listing, appears.
    QTest::mouseClick(v.viewport(), Qt::RightButton, Qt::ShiftModifier, QPoint(200, 300));
    waitLoaded(v, 2);
    // Choosing the subfolder in the tree lists it.
    v.folderTree()->selectFolderPath(folder_ + "/sub");
    QTRY_COMPARE_WITH_TIMEOUT(v.count(), 1, 60000);
    QCOMPARE(QString::fromStdString(v.item(0).name), QStringLiteral("inner.jpg"));
    QCOMPARE(settings_.DirTree, folder_ + "/sub");
  }

  void loadingStopsForAnOpenAndResumes() {
    for (int i = 0; i < 12; ++i) copyFixture("s2x2_33x17.jpg", folder_, QStringLiteral("f%1.jpg").arg(10 + i).toStdString());
    // A slow decode that gives up when asked to.
    std::atomic<int> decodes{0};
    // Each decode takes 20 steps of 5 ms (100 ms) and checks the cancel flag before every step. It
    // returns false as soon as the flag is set, so stopLoading can cut off a decode in progress.
    ThumbnailDecoder slow = [&decodes](const std::string& path, const ThumbnailOptions& options, ThumbnailInfo& info) {
      ++decodes;
      for (int k = 0; k < 20; ++k) {
        if (options.cancel && options.cancel->load()) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      return openThumbnail(path, options, info);
    };
    CFileView& v = make(folder_, slow);
    QTRY_COMPARE_WITH_TIMEOUT(v.count(), 12, 60000);
    QTRY_VERIFY_WITH_TIMEOUT(v.loadedCount() >= 1, 60000);
    v.stopLoading();
    QVERIFY(!v.loading());
    // The resume point lies strictly inside the list: at least one file was loaded and not all
    // twelve were.
    const int resumeAt = v.resumeIndex();
    QVERIFY(resumeAt > 0 && resumeAt < 12);
    // Delivers results already queued before the stop, so loadedAtStop is final before the 150 ms
    // wait checks that nothing further arrives.
    QCoreApplication::processEvents();
    const int loadedAtStop = v.loadedCount();
    QTest::qWait(150);
    QCOMPARE(v.loadedCount(), loadedAtStop);  // nothing more while stopped
    v.resumeLoading();
    waitLoaded(v, 12);
    // Once every file is loaded there is nothing left to resume, which resumeIndex reports as -1.
    QCOMPARE(v.resumeIndex(), -1);
  }

  void scrollRangeAndKeysKeepTheCurrentCellInView() {
    for (int i = 0; i < 40; ++i) copyFixture("s1x1_17x9.jpg", folder_, QStringLiteral("n%1.jpg").arg(100 + i).toStdString());
    // A 330 x 300 view cannot hold 40 cells, so the scroll bar has a range.
    CFileView& v = make(folder_, {}, 330, 300);
    waitLoaded(v, 40);
    const int width = v.viewport()->width();
    // The range is compared using the viewport's size, not the widget's, because the scroll bar
    // takes width from the widget.
    QCOMPARE(v.verticalScrollBar()->maximum(), scrollRange(40, width, v.viewport()->height()));
    QCOMPARE(v.verticalScrollBar()->singleStep(), kScrollLine);
    v.setFocus();
    QTest::keyClick(&v, Qt::Key_End);
    QCOMPARE(v.currentIndex(), 39);
    // After End, the whole row of the last item must lie inside the viewport.
    const int top = cellTop(v.layout(), 39, v.scrollPosition());
    QVERIFY(top >= 0 && top + kRowHeight <= v.viewport()->height());
    QTest::keyClick(&v, Qt::Key_Home);
    QCOMPARE(v.scrollPosition(), 0);
  }
};

QTEST_MAIN(TestFileView)
#include "tst_file_view.moc"
