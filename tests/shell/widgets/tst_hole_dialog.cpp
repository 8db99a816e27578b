// The hole dialog driven from the keyboard and mouse without a display: the
// search, the list, the size combo, the two previews as painted, the list
// file buttons, "実行" and Esc, and F1.
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QTreeWidget>
#include <fstream>

#include "dialog_driving.h"
#include "shell/help_window.h"
#include "shell/hole_dialog.h"
#include "test_support.h"

using namespace fnw;
using namespace fnw::shell;

namespace {

// Colours are written as 0xRRGGBB so they compare directly with painted(); both share the low
// bytes 0x64 and differ only in the top byte.
constexpr uint32_t kBackground = 0x646464;
constexpr uint32_t kHole = 0xC86464;

// Each row holds 3 bytes per pixel, and x is widened before the multiply; x = 10 starts at byte
// 30. The low byte goes first, so kHole is stored as 0x64, 0x64, 0xC8.
void setPixel(PixelImage& img, int x, int y, uint32_t rgb) {
  uint8_t* p = img.row(y) + static_cast<std::size_t>(x) * 3;
  p[0] = static_cast<uint8_t>(rgb);
  p[1] = static_cast<uint8_t>(rgb >> 8);
  p[2] = static_cast<uint8_t>(rgb >> 16);
}

// 48 x 40, flat, with bright holes at (10, 12) and (1, 30).
PixelImage picture() {
  // Every pixel is first set to the background, so the only bright pixels found are the two holes
  // set below.
  PixelImage img;
  img.allocate(48, 40);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 48; ++x) setPixel(img, x, y, kBackground);
  // Column 10, row 12. The dialog lists it first, as 12 "上から" and 10 "左から".
  setPixel(img, 10, 12, kHole);
  // Column 1 lies next to the left edge, so only small sizes fit around it; the refused-size test
  // relies on this.
  setPixel(img, 1, 30, kHole);
  return img;
}

// The widget is grabbed as it is painted and alpha is dropped, so the result is 0xRRGGBB. 0x808080
// is the grey shown where there is no picture.
uint32_t painted(QWidget* w, int x, int y) { return w->grab().toImage().pixel(x, y) & 0xFFFFFF; }

// It stands in for the file choosers with preset answers; each returns nullopt until a test sets
// it.
struct FakeChooser : HoleListFileChooser {
  std::optional<std::string> openAnswer, saveAnswer;
  std::optional<std::string> openList(const std::string&) override { return openAnswer; }
  std::optional<std::string> saveList(const std::string&) override { return saveAnswer; }
};

}  // namespace

// Each slot opens a dialog through open(); init() and cleanup() around every slot keep one test's
// settings, chooser answers and help windows out of the next.
class TestHoleDialog : public QObject {
  Q_OBJECT

 private:
  PixelImage picture_ = picture();
  settings::Settings settings_;
  FakeChooser chooser_;
  // A test may call open() twice; the new dialog replaces the old one here.
  std::unique_ptr<HoleDialog> dlg_;
  QStringList messages_;

  // The redirect comes before showing, so messages raised while opening are caught. The list is
  // then cleared so that only this dialog's messages are checked.
  HoleDialog& open() {
    dlg_ = std::make_unique<HoleDialog>(picture_, settings_, chooser_);
    dlg_->sink().redirect([this](const QString& m) { messages_ << m; });
    messages_.clear();
    widget_test::showActive(dlg_.get());
    return *dlg_;
  }

  // Keys go to whichever widget has focus, as they would for a person typing.
  void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { widget_test::keyAtFocus(k, m); }

 private Q_SLOTS:
  // Answers left from the previous slot would otherwise be seen by the next chooser call.
  void init() {
    settings_ = settings::Settings{};
    chooser_ = FakeChooser{};
  }
  // The dialog is destroyed before help windows are closed, so no window from this slot is left
  // open.
  void cleanup() {
    dlg_.reset();
    widget_test::closeHelpWindows();
  }

  void opensWithItsControlsAndEnableRules() {
    // The stored sensitivity appears in the field as typed text.
    settings_.FHTH = 180;
    HoleDialog& d = open();
    QCOMPARE(d.windowTitle(), QStringLiteral("穴埋め"));
    QCOMPARE(d.sensitivity->text(), QStringLiteral("180"));
    QCOMPARE(d.findButton->text(), QStringLiteral("さがす"));
    QCOMPARE(d.loadButton->text(), QStringLiteral("リスト読込"));
    QCOMPARE(d.saveButton->text(), QStringLiteral("リスト保存"));
    QCOMPARE(d.autoButton->text(), QStringLiteral("自動"));
    QCOMPARE(d.runButton->text(), QStringLiteral("実行"));
    QVERIFY(d.runButton->isDefault());
    QStringList headers;
    for (int c = 0; c < 4; ++c) headers << d.list->headerItem()->text(c);
    QCOMPARE(headers, QStringList({"No", "上から", "左から", "補正"}));
    // The size choices are 0 to 10, which makes 11 items.
    QCOMPARE(d.size->count(), 11);
    QCOMPARE(d.size->itemText(0), QStringLiteral("0"));
    QCOMPARE(d.size->itemText(10), QStringLiteral("10"));
    // Nothing found yet: no size to set; no list file: nothing to load.
    QVERIFY(!d.size->isEnabled());
    QVERIFY(!d.autoButton->isEnabled());
    QCOMPARE(d.list->topLevelItemCount(), 0);
    // Both previews grey.
    QCOMPARE(painted(d.leftPreview, 128, 128), 0x808080u);
    QCOMPARE(painted(d.rightPreview, 10, 250), 0x808080u);
  }

  void findListsAndTheSizeRecomputesThePreviews() {
    HoleDialog& d = open();
    QTest::mouseClick(d.findButton, Qt::LeftButton);
    QCOMPARE(d.list->topLevelItemCount(), 2);
    QTreeWidgetItem* first = d.list->topLevelItem(0);
    QCOMPARE(first->text(0), QStringLiteral("  1"));
    QCOMPARE(first->text(1), QStringLiteral("12"));
    QCOMPARE(first->text(2), QStringLiteral("10"));
    QCOMPARE(first->text(3), QString());
    QCOMPARE(d.list->currentItem(), first);
    QVERIFY(d.size->isEnabled());
    QCOMPARE(d.size->currentText(), QStringLiteral("0"));

    // The hole at the centre of both previews, the picture around it.
    QCOMPARE(painted(d.leftPreview, 128, 128), kHole);
    QCOMPARE(painted(d.leftPreview, 127, 128), kBackground);
    QCOMPARE(painted(d.leftPreview, 128 - 11, 128), 0x808080u);  // column -1
    // The right preview draws each picture pixel 8 wide, so 128 to 135 is the hole and 136 and 127
    // are its neighbours.
    QCOMPARE(painted(d.rightPreview, 128, 128), kHole);
    QCOMPARE(painted(d.rightPreview, 135, 135), kHole);
    QCOMPARE(painted(d.rightPreview, 136, 128), kBackground);
    QCOMPARE(painted(d.rightPreview, 127, 128), kBackground);

    // Size 1 from the keyboard: the correction shows at once in the list
    // and in both previews.
    d.size->setFocus();
    key(Qt::Key_Down);
    QCOMPARE(d.size->currentText(), QStringLiteral("1"));
    QCOMPARE(first->text(3), QStringLiteral("1"));
    QCOMPARE(painted(d.leftPreview, 128, 128), kBackground);
    QCOMPARE(painted(d.rightPreview, 130, 130), kBackground);
    QCOMPARE(d.model().entries()[0].size, 1);

    // The second row: its own size (none) and its own previews.
    d.list->setFocus();
    key(Qt::Key_Down);
    QCOMPARE(d.model().selected(), 1);
    QCOMPARE(d.size->currentText(), QStringLiteral("0"));
    QCOMPARE(painted(d.leftPreview, 128, 128), kHole);
    QCOMPARE(painted(d.leftPreview, 128 - 2, 128), 0x808080u);  // left of column 0
    QVERIFY(messages_.isEmpty());
  }

  void aSizeLeavingThePictureIsRefusedAndTheComboGoesBack() {
    HoleDialog& d = open();
    QTest::mouseClick(d.findButton, Qt::LeftButton);
    d.list->setCurrentItem(d.list->topLevelItem(1));  // the hole in column 1
    d.size->setFocus();
    // With the hole at column 1, sizes up to 4 stay inside the picture.
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    key(Qt::Key_Down);  // 3 fits (columns 0..2)
    QCOMPARE(d.size->currentText(), QStringLiteral("3"));
    QVERIFY(messages_.isEmpty());
    key(Qt::Key_Down);  // 4 fits too (columns 0..3)
    // Size 5 is refused with one message, and the combo and the list's correction stay at 4.
    key(Qt::Key_Down);  // 5 would take column -1
    QCOMPARE(messages_.size(), 1);
    QCOMPARE(messages_[0], QString::fromUtf8(HoleDialogModel::kSquareOutside.data()));
    QCOMPARE(d.size->currentText(), QStringLiteral("4"));
    QCOMPARE(d.list->topLevelItem(1)->text(3), QStringLiteral("4"));
  }

  void enterRunsEscCancels() {
    const std::string dir = test::tempDir();
    // The list file holds only its header line, so it gives the dialog no holes.
    std::ofstream(dir + "/l.aul") << "FNWY-ANA-100\r\n";
    settings_.HoleList = dir + "/l.aul";
    HoleDialog& d = open();
    QTest::mouseClick(d.findButton, Qt::LeftButton);
    d.size->setCurrentIndex(0);
    d.size->setFocus();
    key(Qt::Key_Down);
    key(Qt::Key_Down);  // size 2 for the first hole
    widget_test::retype(d.sensitivity, QStringLiteral("150"));
    key(Qt::Key_Return);
    QCOMPARE(d.result(), int(QDialog::Accepted));
    // Only the first hole has a correction, so the result holds one entry, sized 2 with a
    // 2-pixel-wide patch.
    QVERIFY(d.fillList());
    QCOMPARE(d.fillList()->size(), size_t(1));
    QCOMPARE(d.fillList()->front().size, 2);
    QCOMPARE(d.fillList()->front().pixels.width, 2);
    QCOMPARE(settings_.FHTH, 150);
    QCOMPARE(settings_.HoleList, dir + "/l.aul");

    // Esc: the list file goes back, the sensitivity does not.
    settings_.FHTH = 90;
    settings_.HoleList = dir + "/l.aul";
    HoleDialog& e = open();
    widget_test::retype(e.sensitivity, QStringLiteral("30"));
    settings_.HoleList = "changed";
    key(Qt::Key_Escape);
    QCOMPARE(e.result(), int(QDialog::Rejected));
    QVERIFY(!e.fillList());
    QCOMPARE(settings_.FHTH, 90);
    QCOMPARE(settings_.HoleList, dir + "/l.aul");
  }

  void aSensitivityOutOfRangeKeepsTheDialogAndTheText() {
    HoleDialog& d = open();
    // 300 is outside 1 to 255. The text stays in the field for correcting, and 200 is what fresh
    // settings hold.
    widget_test::retype(d.sensitivity, QStringLiteral("300"));
    key(Qt::Key_Return);
    QVERIFY(d.isVisible());
    QCOMPARE(messages_, QStringList({"1 から 255 までの整数を入力して下さい。"}));
    QCOMPARE(d.sensitivity->text(), QStringLiteral("300"));
    QCOMPARE(QApplication::focusWidget(), d.sensitivity);
    QCOMPARE(settings_.FHTH, 200);
    // "さがす" refuses it the same way.
    QTest::mouseClick(d.findButton, Qt::LeftButton);
    QCOMPARE(messages_.size(), 2);
    QCOMPARE(d.list->topLevelItemCount(), 0);
  }

  void listFileButtons() {
    const std::string dir = test::tempDir();
    // A list file that does not exist is not taken up, so "自動" stays disabled.
    settings_.HoleList = dir + "/missing.aul";  // a list that is gone
    HoleDialog& d = open();
    QCOMPARE(d.model().listFile(), std::string());
    QVERIFY(!d.autoButton->isEnabled());

    QTest::mouseClick(d.findButton, Qt::LeftButton);
    d.size->setCurrentIndex(0);
    d.size->setFocus();
    key(Qt::Key_Down);
    // The chosen name "cam" is saved as "cam.aul": the header, then one line per hole with a
    // correction, here row 12 and column 10.
    chooser_.saveAnswer = dir + "/cam";
    QTest::mouseClick(d.saveButton, Qt::LeftButton);
    QVERIFY(d.autoButton->isEnabled());
    std::ifstream in(dir + "/cam.aul", std::ios::binary);
    const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    QCOMPARE(saved, std::string("FNWY-ANA-100\r\n12,10,1,1\r\n"));

    // A list of another picture: one hole inside, one past the right edge.
    std::ofstream(dir + "/other.aul", std::ios::binary) << "FNWY-ANA-100\r\n5,5,3,3\r\n5,60,1,1\r\n";
    chooser_.openAnswer = dir + "/other.aul";
    QTest::mouseClick(d.loadButton, Qt::LeftButton);
    // Loading only chooses the file; "自動" reads it, keeps the hole inside the picture and reports
    // that one was left out.
    QCOMPARE(d.list->topLevelItemCount(), 2);  // chosen, not yet read
    QTest::mouseClick(d.autoButton, Qt::LeftButton);
    QCOMPARE(d.list->topLevelItemCount(), 1);
    QCOMPARE(d.list->topLevelItem(0)->text(3), QStringLiteral("3"));
    QCOMPARE(d.size->currentText(), QStringLiteral("3"));
    QCOMPARE(messages_,
             QStringList({QString::fromStdString(holesOutsideMessage(1))}));
    // This time Esc keeps the newly loaded list file in the settings.
    key(Qt::Key_Escape);
    QCOMPARE(settings_.HoleList, dir + "/other.aul");
  }

  void tabOrderAndHelp() {
    const std::string dir = test::tempDir();
    std::ofstream(dir + "/l.aul") << "FNWY-ANA-100\r\n";
    settings_.HoleList = dir + "/l.aul";
    HoleDialog& d = open();
    QTest::mouseClick(d.findButton, Qt::LeftButton);
    d.sensitivity->setFocus();
    QList<QWidget*> order;
    // Nine Tabs from the sensitivity field record each control that focus reaches.
    for (int i = 0; i < 9; ++i) {
      order << QApplication::focusWidget();
      key(Qt::Key_Tab);
    }
    const QList<QWidget*> want = {d.sensitivity, d.findButton, d.list, d.size, d.loadButton,
                                  d.saveButton, d.autoButton, d.runButton, d.cancelButton};
    QCOMPARE(order, want);

    d.size->setFocus();
    // F1 opens the holes page while the dialog stays open.
    key(Qt::Key_F1);
    HelpWindow* help = widget_test::openHelpWindow();
    QVERIFY(help);
    QVERIFY(help->browser()->source().toString().endsWith(QStringLiteral("holes.html")));
    QVERIFY(help->browser()->toPlainText().contains(QStringLiteral("補正値")));
    QVERIFY(d.isVisible());
  }

  void runHoleDialogReturnsNothingOnCancel() {
    FrameState state;
    state.doc.image.bitmap = picture_;
    settings_.HoleList = "/no/such/list.aul";
    // The timer fires once the dialog's own event loop is running, and sends Esc to it.
    QTimer::singleShot(0, [] {
      if (QWidget* w = QApplication::activeModalWidget()) QTest::keyClick(w, Qt::Key_Escape);
    });
    QVERIFY(!runHoleDialog(nullptr, state, settings_));
    // A list path that does not exist is cleared from the settings.
    QCOMPARE(settings_.HoleList, std::string());
  }
};

// This builds the application object and runs every private slot in order.
QTEST_MAIN(TestHoleDialog)
#include "tst_hole_dialog.moc"
