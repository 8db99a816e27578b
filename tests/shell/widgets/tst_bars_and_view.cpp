// The crop drags through the view, the crop bar's typing, the save dialog's
// options area, the splitter and the window's start rectangle, driven with
// keys and the mouse without a display.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTest>
#include <QtWidgets>

#include "fake_dialogs.h"
#include "shell/child_view.h"
#include "shell/crop_bar.h"
#include "shell/main_frame.h"
#include "shell/my_split_wnd.h"
#include "shell/save_options_area.h"
#include "test_support.h"

using namespace fnw;
namespace test = fnw::test;
using namespace fnw::shell;

class TestBarsAndView : public QObject {
  Q_OBJECT

 private:
  settings::Settings settings_;
  std::unique_ptr<CMainFrame> frame_;

  CMainFrame& open(const std::string& fixtureName) {
    auto dialogs = std::make_unique<widget_test::FakeDialogs>();
    frame_ = std::make_unique<CMainFrame>(settings_, std::move(dialogs));
    frame_->sink().redirect([](const QString&) {});
    frame_->resize(1000, 700);
    frame_->show();
    if (!fixtureName.empty()) frame_->openPath(QString::fromStdString(test::fixture(fixtureName)));
    QCoreApplication::processEvents();
    return *frame_;
  }

  // A crop drag in the view from one window point to another.
  void drag(QPoint from, QPoint to) {
    QWidget* vp = frame_->view()->viewport();
    QTest::mouseMove(vp, from);
    QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(vp, (from + to) / 2);
    QTest::mouseMove(vp, to);
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, to);
    QCoreApplication::processEvents();
  }

 private Q_SLOTS:
  void init() {
    settings_ = settings::Settings{};
    settings_.InitScale = 1;
    settings_.InitCrop = 0;
    settings_.CropX[0] = 32;
    settings_.CropY[0] = 32;
    settings_.CropW[0] = 160;
    settings_.CropH[0] = 128;
  }
  void cleanup() { frame_.reset(); }

  // The bottom-right corner goes to any pixel; the top-left corner stays on
  // the 16-pixel MCU grid of a 4:2:0 picture. The bar's texts follow.
  void cropCornersDragWithAndWithoutSnapping() {
    CMainFrame& f = open("s2x2_320x240.jpg");
    QTest::keyClick(&f, Qt::Key_C, Qt::ControlModifier);
    const PixelRect& r = f.controller().state().crop;
    QCOMPARE(r.right, 192);
    QCOMPARE(r.bottom, 160);
    drag(QPoint(191, 159), QPoint(204, 166));
    QCOMPARE(r.right, 205);
    QCOMPARE(r.bottom, 167);
    drag(QPoint(32, 32), QPoint(45, 51));
    QCOMPARE(r.left, 48);
    QCOMPARE(r.top, 48);
    QCOMPARE(r.right, 205);
    QCOMPARE(f.cropBar()->model().text(CropField::Left), std::string("48"));
    QCOMPARE(f.cropBar()->model().text(CropField::Width), std::string("157"));
    QVERIFY(f.statusText().startsWith(QStringLiteral("X = ")));
  }

  // Typed digits apply once, after the pause; Enter applies at once.
  void cropBarTypingAppliesAfterThePause() {
    CMainFrame& f = open("s2x2_320x240.jpg");
    QTest::keyClick(&f, Qt::Key_C, Qt::ControlModifier);
    QComboBox* width = f.cropBar()->field(CropField::Width);
    QVERIFY(width->hasFocus());
    width->lineEdit()->selectAll();
    QTest::keyClicks(width->lineEdit(), QStringLiteral("128"));
    const PixelRect& r = f.controller().state().crop;
    QCOMPARE(r.width(), 160);  // not yet: the pause has not passed
    QTRY_COMPARE_WITH_TIMEOUT(r.width(), 128, 5000);
    QComboBox* left = f.cropBar()->field(CropField::Left);
    left->lineEdit()->selectAll();
    QTest::keyClicks(left->lineEdit(), QStringLiteral("300"));
    QTest::keyClick(left->lineEdit(), Qt::Key_Return);
    // The largest left that keeps the width, on the grid.
    QCOMPARE(r.left, 192);
    QCOMPARE(left->currentText(), QStringLiteral("192"));
  }

  void cropMaximumWithTheAspectLock() {
    CMainFrame& f = open("s2x2_320x240.jpg");
    QTest::keyClick(&f, Qt::Key_C, Qt::ControlModifier);
    f.cropBar()->showRect(0, 0, 160, 160);
    f.cropBar()->lockBox()->setChecked(true);
    QVERIFY(!f.cropBar()->field(CropField::Width)->isEnabled());
    f.cropBar()->maximumButton()->click();
    const PixelRect& r = f.controller().state().crop;
    QCOMPARE(r.width(), 240);
    QCOMPARE(r.height(), 240);
    // Centred on the grid: the 40-pixel margin rounds to 48.
    QCOMPARE(r.left, 48);
    f.cropBar()->lockBox()->setChecked(false);
    f.cropBar()->maximumButton()->click();
    QCOMPARE(r.left, 0);
    QCOMPARE(r.width(), 320);
  }

  // The options area starts from the file's own coding when the options are
  // not kept, and filters the image folder as it is typed.
  void saveOptionsAreaStartsFromTheFileAndFilters() {
    CMainFrame& f = open("s2x2_prog.jpg");
    const FrameState& s = f.controller().state();
    SaveSource source{&s.doc.image, "jpg", EditMode::Split, 1};
    SaveOptionsModel model(settings_, source);
    SaveOptionsArea area(model);
    QVERIFY(area.progressive->isChecked());
    QVERIFY(area.optimise->isChecked());
    QVERIFY(!area.restart->isChecked());
    QVERIFY(area.html->isEnabled());
    QVERIFY(!area.fixSize->isEnabled());
    QVERIFY(!area.comment->isEnabled());
    area.imgDir->clear();
    QTest::keyClicks(area.imgDir, QStringLiteral("a-b c_9"));
    QCOMPARE(area.imgDir->text(), QStringLiteral("abc_9"));
    QCOMPARE(area.imgDir->cursorPosition(), 5);
    area.progressive->setChecked(false);
    area.collect();
    model.CopyBack(settings_, "/tmp/out.jpeg");
    QCOMPARE(settings_.Progress, 0);
    QCOMPARE(settings_.Optimize, 1);
    QCOMPARE(settings_.ImgDir, std::string("abc_9"));
    QCOMPARE(settings_.JpegExt, std::string("jpeg"));
  }

  void fixedSizeBoxEnablesItsFields() {
    CMainFrame& f = open("s2x2_320x240.jpg");
    const FrameState& s = f.controller().state();
    SaveSource source{&s.doc.image, "jpg", EditMode::None, 0};
    SaveOptionsModel model(settings_, source);
    SaveOptionsArea area(model);
    QVERIFY(area.fixSize->isEnabled());
    QVERIFY(!area.fixedWidth->isEnabled());
    area.fixSize->setChecked(true);
    QVERIFY(area.fixedWidth->isEnabled());
    QVERIFY(area.swatch->isEnabled());
  }

  // A double-click on the bar turns the panes; the stored position is then
  // negative, the extent the click's y minus 4.
  void splitterDoubleClickStacksThePanes() {
    CMainFrame& f = open("");
    MySplitWnd* split = f.splitter();
    const QRect bar = split->barRect();
    QCOMPARE(bar.left(), 442);
    QTest::mouseDClick(split, Qt::LeftButton, Qt::NoModifier, QPoint(bar.left() + 3, 204));
    QVERIFY(split->model().stacked());
    QCOMPARE(split->storedPosition(), -200);
    f.storeGeometry();
    QCOMPARE(settings_.SpltPos, -200);
  }

  // The reset command reads the file again and drops every edit.
  void resetDropsTheEdits() {
    CMainFrame& f = open("s2x2_320x240.jpg");
    const std::vector<uint8_t> original = f.controller().state().doc.image.jpegBuffer;
    f.controller().rotateColour(1, ColourFlags::None);
    QCOMPARE(f.controller().state().width(), 240);
    QTest::keyClick(&f, Qt::Key_E, Qt::ControlModifier);
    QCOMPARE(f.controller().state().width(), 320);
    QVERIFY(f.controller().state().doc.image.jpegBuffer.size() >= original.size() - 2);
  }

  // A stored rectangle off the screen is pulled into the work area, 4 pixels
  // inside its edges.
  void startRectangleIsFittedIntoTheWorkArea() {
    settings_.MFLeft = -300;
    settings_.MFTop = -50;
    settings_.MFRight = 340;
    settings_.MFBottom = 410;
    frame_ = std::make_unique<CMainFrame>(settings_, std::make_unique<widget_test::FakeDialogs>());
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    QCOMPARE(frame_->geometry().left(), work.left() + 4);
    QCOMPARE(frame_->geometry().top(), work.top() + 4);
    QCOMPARE(frame_->geometry().width(), 640);
    QCOMPARE(frame_->geometry().height(), 460);
  }
};

QTEST_MAIN(TestBarsAndView)
#include "tst_bars_and_view.moc"
