// The settings dialog driven without a display: its texts and lists, the
// colour list with the custom slot, "初期値に戻す" with and without Shift, the
// refused numbers, OK and Esc, Tab and F1.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include "dialog_driving.h"
#include "shell/help_window.h"
#include "shell/settings_dialog.h"

using namespace fnw;
using namespace fnw::shell;

namespace {

QStringList items(QComboBox* box) {
  QStringList out;
  for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
  return out;
}

// The colour at the middle of a colour entry's swatch.
uint32_t swatchColour(QComboBox* box, int index) {
  // The icon is drawn at the combo's icon size and its centre is read, with alpha masked off to
  // compare against 0xRRGGBB values.
  const QImage img = box->itemIcon(index).pixmap(box->iconSize()).toImage();
  return img.pixel(img.width() / 2, img.height() / 2) & 0xFFFFFF;
}

}  // namespace

class TestSettingsDialog : public QObject {
  Q_OBJECT

 private:
  settings::Settings settings_;
  std::unique_ptr<SettingsDialog> dlg_;
  QStringList messages_;
  // Each colour the dialog hands to chooseColour as the starting point, in call order.
  QList<uint32_t> colourAsked_;
  // The stub chooser's answer; empty stands for a cancelled colour dialog.
  std::optional<uint32_t> colourAnswer_;

  SettingsDialog& open() {
    // A fresh dialog reads settings_ as it stands, so a test may set fields first; messages and
    // colour requests go to the fixture's lists.
    dlg_ = std::make_unique<SettingsDialog>(settings_);
    dlg_->sink().redirect([this](const QString& m) { messages_ << m; });
    dlg_->chooseColour = [this](uint32_t current) {
      colourAsked_ << current;
      return colourAnswer_;
    };
    messages_.clear();
    colourAsked_.clear();
    widget_test::showActive(dlg_.get());
    return *dlg_;
  }

  void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { widget_test::keyAtFocus(k, m); }

 private Q_SLOTS:
  void init() {
    // Each test starts from default settings and a cancelling colour chooser.
    settings_ = settings::Settings{};
    colourAnswer_.reset();
  }
  void cleanup() {
    dlg_.reset();
    // Help windows are separate windows that can outlive the dialog, so they are closed after each
    // test.
    widget_test::closeHelpWindows();
  }

  void textsListsAndDefaults() {
    SettingsDialog& d = open();
    QCOMPARE(d.windowTitle(), QStringLiteral("設定"));
    QCOMPARE(items(d.command), QStringList({"なし", "回転/色", "明るさ", "分割", "切り抜き", "穴埋め"}));
    QCOMPARE(items(d.scale), QStringList({"自動", "1/1", "1/2", "1/4", "1/8"}));
    QCOMPARE(items(d.transparent), QStringList({"左上", "右上", "左下", "右下"}));
    QCOMPARE(items(d.background), QStringList({"白", "黒", "灰色"}));
    QCOMPARE(items(d.frame), QStringList({"なし", "黒", "白"}));
    QCOMPARE(items(d.frameWidth), QStringList({"細", "中", "太"}));
    QCOMPARE(items(d.originX), QStringList({"左から", "右から"}));
    QCOMPARE(items(d.originY), QStringList({"上から", "下から"}));
    QCOMPARE(d.initCrop->text(), QStringLiteral("範囲を初期化する"));
    QCOMPARE(d.showPopup->text(), QStringLiteral("詳細を表示する"));
    QCOMPARE(d.autoRotate->text(), QStringLiteral("自動回転する"));
    QCOMPARE(d.showExtension->text(), QStringLiteral("拡張子を表示する"));
    QCOMPARE(d.percent->text(), QStringLiteral("％指定"));
    QCOMPARE(d.tall->text(), QStringLiteral("長体"));
    QCOMPARE(d.bold->text(), QStringLiteral("太字"));
    QCOMPARE(d.resetDate->text(), QStringLiteral("初期値に戻す"));
    QCOMPARE(d.resetExifOrient->text(), QStringLiteral("回転情報をリセット"));
    QCOMPARE(d.okButton->text(), QStringLiteral("OK"));
    QCOMPARE(d.cancelButton->text(), QStringLiteral("ｷｬﾝｾﾙ"));
    QVERIFY(d.okButton->isDefault());
    QStringList groups, labels;
    for (QGroupBox* g : d.findChildren<QGroupBox*>()) groups << g->title();
    for (QLabel* l : d.findChildren<QLabel*>()) labels << l->text();
    for (const char* g : {"ファイルを開いた時", "貼り込み", "ウインドウ", "切り抜き", "サムネイルリスト",
                          "日付貼り込み", "保存"})
      QVERIFY2(groups.contains(QString::fromUtf8(g)), g);
    for (const char* l : {"コマンド", "縮小率", "透過色", "背景色", "色", "大きさ ( 1～10 )", "縁",
                          "位置 ( 0～10 )"})
      QVERIFY2(labels.contains(QString::fromUtf8(l)), l);

    // The defaults as shown.
    QCOMPARE(d.background->currentText(), QStringLiteral("灰色"));
    QCOMPARE(d.originX->currentText(), QStringLiteral("右から"));
    QCOMPARE(d.originY->currentText(), QStringLiteral("下から"));
    QCOMPARE(d.size->text(), QStringLiteral("3"));
    QVERIFY(d.percent->isChecked());
    QVERIFY(d.frameWidth->isEnabled());
    // Nine entries: eight fixed colours and a last custom slot; the default date colour is entry
    // 0, 0xFFCC00.
    QCOMPARE(d.colour->count(), 9);
    const uint32_t colours[] = {0xFFCC00, 0xFFFF00, 0x00FFFF, 0x00FF00, 0xFF00FF,
                                0xFF0000, 0x0000FF, 0xFFFFFF, 0x000000};
    for (int i = 0; i < 9; ++i) QCOMPARE(swatchColour(d.colour, i), colours[i]);
    QCOMPARE(d.colour->currentIndex(), 0);
  }

  void aColourOutsideTheListTakesTheCustomSlot() {
    // 0x2468AC matches no fixed entry, so it goes into the custom slot, index 8.
    settings_.DateColor = 0x2468AC;
    SettingsDialog& d = open();
    QCOMPARE(d.colour->currentIndex(), 8);
    QCOMPARE(swatchColour(d.colour, 8), 0x2468ACu);
    // Choosing the slot again asks for a colour starting from it; pure red.
    colourAnswer_ = 0xFF0000;
    d.colour->setFocus();
    // Up then Down leaves slot 8 and enters it again, and entering it asks for a colour starting
    // from the slot's own colour.
    key(Qt::Key_Up);
    key(Qt::Key_Down);
    QCOMPARE(colourAsked_, QList<uint32_t>({0x2468AC}));
    QCOMPARE(swatchColour(d.colour, 8), 0xFF0000u);
    // A cancelled colour dialog keeps the slot's colour.
    colourAnswer_.reset();
    // The second request starts from red, and the cancelled answer leaves red in the slot.
    key(Qt::Key_Up);
    key(Qt::Key_Down);
    QCOMPARE(colourAsked_.size(), 2);
    QCOMPARE(colourAsked_[1], 0xFF0000u);
    QCOMPARE(swatchColour(d.colour, 8), 0xFF0000u);
    QTest::mouseClick(d.okButton, Qt::LeftButton);
    QCOMPARE(d.result(), int(QDialog::Accepted));
    // OK stores the custom slot's colour as DateColor.
    QCOMPARE(settings_.DateColor, 0xFF0000u);
  }

  void okCopiesBackAndEscChangesNothing() {
    // 0x123456 is none of white, black or grey, so the list shows white and OK writes 0xFFFFFF.
    settings_.BGColor = 0x123456;  // none of the three: shown as white
    SettingsDialog& d = open();
    QCOMPARE(d.background->currentText(), QStringLiteral("白"));
    d.command->setCurrentIndex(5);
    d.scale->setCurrentIndex(4);
    d.transparent->setCurrentIndex(3);
    d.initCrop->setChecked(false);
    d.showExtension->setChecked(false);
    d.frame->setCurrentIndex(2);
    d.frameWidth->setCurrentIndex(1);
    d.originX->setCurrentIndex(0);
    widget_test::retype(d.offsetX, QStringLiteral("10"));
    widget_test::retype(d.size, QStringLiteral("7"));
    d.bold->setChecked(true);
    d.resetExifOrient->setChecked(true);
    key(Qt::Key_Return);
    QCOMPARE(d.result(), int(QDialog::Accepted));
    // Indices are stored as values: command 5 becomes InitOper 5, scale index 4 ("1/8") becomes
    // InitScale 8, and the two origin lists become the single DateOrigin.
    QCOMPARE(settings_.InitOper, 5);
    QCOMPARE(settings_.InitScale, 8);
    QCOMPARE(settings_.TrpPos, 3);
    QCOMPARE(settings_.BGColor, 0xFFFFFFu);
    // Choosing white also sets contrastColour to black.
    QCOMPARE(settings_.contrastColour, 0x000000u);
    QCOMPARE(settings_.InitCrop, 0);
    QCOMPARE(settings_.ShowExtension, 0);
    // ShowPopup was left at its default, so it is still 1.
    QCOMPARE(settings_.ShowPopup, 1);
    QCOMPARE(settings_.DateFrame, 2);
    QCOMPARE(settings_.DateFrmWidth, 1);
    QCOMPARE(settings_.DateOrigin, 2);
    QCOMPARE(settings_.DateOffsetX, 10);
    QCOMPARE(settings_.DateSize, 7);
    QCOMPARE(settings_.DateBold, 1);
    QCOMPARE(settings_.ResetExifOrient, 1);

    // A second dialog opens from what the first wrote; Esc must leave it all alone.
    const settings::Settings before = settings_;
    SettingsDialog& e = open();
    e.background->setCurrentIndex(1);
    widget_test::retype(e.size, QStringLiteral("2"));
    key(Qt::Key_Escape);
    QCOMPARE(e.result(), int(QDialog::Rejected));
    QCOMPARE(settings_.BGColor, before.BGColor);
    QCOMPARE(settings_.DateSize, before.DateSize);
  }

  void resetDateWithAndWithoutShift() {
    // A negative DateFrmWidth cannot be one of the three list entries, so the list is disabled and
    // shows its first entry.
    settings_.DateFrmWidth = -3;  // a pixel edge from the file: the list is off
    settings_.DateSize = 8;
    settings_.DateColor = 0x00FF00;
    settings_.DateTall = 1;
    SettingsDialog& d = open();
    QVERIFY(!d.frameWidth->isEnabled());
    QCOMPARE(d.frameWidth->currentText(), QStringLiteral("細"));
    // The command list sits outside the date group, so neither reset touches it.
    d.command->setCurrentIndex(2);  // outside the date group: kept

    // Shift+click and a plain click give two different sets of date values; both turn the
    // frame-width list back on.
    QTest::mouseClick(d.resetDate, Qt::LeftButton, Qt::ShiftModifier);
    QCOMPARE(d.size->text(), QStringLiteral("1"));
    QCOMPARE(d.offsetX->text(), QStringLiteral("2"));
    QCOMPARE(d.offsetY->text(), QStringLiteral("2"));
    QVERIFY(!d.percent->isChecked());
    QVERIFY(!d.tall->isChecked());
    QCOMPARE(d.colour->currentIndex(), 0);
    QCOMPARE(d.originX->currentText(), QStringLiteral("右から"));
    QVERIFY(d.frameWidth->isEnabled());
    QCOMPARE(d.command->currentIndex(), 2);

    QTest::mouseClick(d.resetDate, Qt::LeftButton);
    QCOMPARE(d.size->text(), QStringLiteral("3"));
    QCOMPARE(d.offsetX->text(), QStringLiteral("3"));
    QVERIFY(d.percent->isChecked());
    QTest::mouseClick(d.okButton, Qt::LeftButton);
    QCOMPARE(d.result(), int(QDialog::Accepted));
    // After a reset, OK writes the list's value 0 in place of -3, and the first colour, 0xFFCC00.
    QCOMPARE(settings_.DateFrmWidth, 0);
    QCOMPARE(settings_.DateColor, 0xFFCC00u);
    QCOMPARE(settings_.InitOper, 2);
  }

  void aPixelEdgeIsLeftAloneByOk() {
    // Without a reset the list stays disabled and OK keeps the pixel edge -2.
    settings_.DateFrmWidth = -2;
    SettingsDialog& d = open();
    QTest::mouseClick(d.okButton, Qt::LeftButton);
    QCOMPARE(settings_.DateFrmWidth, -2);
  }

  void numbersOutOfRangeKeepTheDialogOpen() {
    const struct {
      const char* field;
      const char* typed;
      const char* message;
    } cases[] = {
        {"size", "11", "1 から 10 までの整数を入力して下さい。"},
        {"size", "", "1 から 10 までの整数を入力して下さい。"},
        {"offsetX", "-1", "0 から 10 までの整数を入力して下さい。"},
        {"offsetY", "abc", "0 から 10 までの整数を入力して下さい。"},
    };
    for (const auto& c : cases) {
      SettingsDialog& d = open();
      QLineEdit* field = QByteArray(c.field) == "size"      ? d.size
                         : QByteArray(c.field) == "offsetX" ? d.offsetX
                                                            : d.offsetY;
      // Switching the background to white makes any write visible: BGColor must stay at the
      // default 0x808080.
      d.background->setCurrentIndex(0);
      widget_test::retype(field, QString::fromUtf8(c.typed));
      // The empty case clears the field explicitly.
      if (QByteArray(c.typed).isEmpty()) field->clear();
      key(Qt::Key_Return);
      QVERIFY2(d.isVisible(), c.typed);
      QCOMPARE(d.result(), int(QDialog::Rejected));
      // A refused number gives exactly one message, keeps the typed text and puts the focus back
      // on that field.
      QCOMPARE(messages_, QStringList({QString::fromUtf8(c.message)}));
      QCOMPARE(field->text(), QString::fromUtf8(c.typed));
      QCOMPARE(QApplication::focusWidget(), field);
      QCOMPARE(settings_.BGColor, 0x808080u);  // nothing written
    }
  }

  void tabOrderAndHelp() {
    SettingsDialog& d = open();
    d.command->setFocus();
    QList<QWidget*> order;
    // Focus is recorded before each of the 23 Tabs, from the command list through Cancel.
    for (int i = 0; i < 23; ++i) {
      order << QApplication::focusWidget();
      key(Qt::Key_Tab);
    }
    const QList<QWidget*> want = {
        d.command, d.scale, d.transparent, d.background, d.initCrop, d.showPopup,
        d.autoRotate, d.showExtension, d.colour, d.size, d.frame, d.frameWidth,
        d.originX, d.offsetX, d.originY, d.offsetY, d.percent, d.tall,
        d.bold, d.resetDate, d.resetExifOrient, d.okButton, d.cancelButton};
    QCOMPARE(order, want);

    d.offsetY->setFocus();
    // F1 from any field opens settings.html.
    key(Qt::Key_F1);
    HelpWindow* help = widget_test::openHelpWindow();
    QVERIFY(help);
    QVERIFY(help->browser()->source().toString().endsWith(QStringLiteral("settings.html")));
    QVERIFY(help->browser()->toPlainText().contains(QStringLiteral("初期値に戻す")));
  }

  void runSettingsDialogReportsOk() {
    // The timer fires inside runSettingsDialog's modal loop; choosing white and Enter make it
    // return true with the settings written, and the second run's Esc makes it return false.
    QTimer::singleShot(0, [] {
      if (auto* d = qobject_cast<SettingsDialog*>(QApplication::activeModalWidget())) {
        d->background->setCurrentIndex(0);
        QTest::keyClick(d, Qt::Key_Return);
      }
    });
    QVERIFY(runSettingsDialog(nullptr, settings_));
    QCOMPARE(settings_.BGColor, 0xFFFFFFu);
    QCOMPARE(settings_.contrastColour, 0x000000u);
    QTimer::singleShot(0, [] {
      if (QWidget* w = QApplication::activeModalWidget()) QTest::keyClick(w, Qt::Key_Escape);
    });
    QVERIFY(!runSettingsDialog(nullptr, settings_));
  }
};

QTEST_MAIN(TestSettingsDialog)
#include "tst_settings_dialog.moc"
