// The rotate/colour dialog and the CbCr colour dialog driven from the keyboard
// and the mouse: their texts, enable rules, defaults, copy-back, the painted
// preview against the walk, the picker and the paused text field.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <algorithm>
#include <functional>

#include "ops/colour_ops.h"
#include "ops/rotate_preview.h"
#include "shell/cbcr_dialog.h"
#include "shell/core/test_pictures.h"
#include "shell/help_window.h"
#include "shell/rotate_colour_dialog.h"

using namespace fnw;
using namespace fnw::shell;

namespace {

// Only size, a square MCU of side mcu, the colour type and a patterned bitmap (seed 77) are filled
// in, so each test picks how the picture's edges fall on the MCU grid.
FrameState pictureState(int w, int h, int mcu, ColourType type = ColourType::YCbCr) {
  FrameState st;
  st.doc.image.jpegBuffer = {0xFF, 0xD8};  // the dialog reads only the facts below
  st.doc.image.width = w;
  st.doc.image.height = h;
  st.doc.image.mcu.mcuWidth = mcu;
  st.doc.image.mcu.mcuHeight = mcu;
  st.doc.image.colourType = type;
  st.doc.image.bitmap = shell::testing::patterned(w, h, 77);
  return st;
}

void key(QWidget* fallback, int k, Qt::KeyboardModifiers m = Qt::NoModifier) {
  // Keys go to the focused widget, as a user's keystroke would, so mnemonics and Tab travel
  // naturally; the given widget is used only when nothing has focus.
  QWidget* to = QApplication::focusWidget();
  QTest::keyClick(to ? to : fallback, static_cast<Qt::Key>(k), m);
}

void showActive(QWidget& w) {
  // Waits until the window is active, because the focus and Tab checks see no focus widget on an
  // inactive window.
  w.show();
  QApplication::setActiveWindow(&w);
  QVERIFY(QTest::qWaitForWindowActive(&w));
}

// Runs `body` on the modal dialog of type D once it is up.
template <typename D>
void whenModal(std::function<void(D*)> body) {
  // A zero-delay timer fires only once control is back in an event loop; called right before the
  // call that opens a modal dialog, it runs inside that dialog's exec(), where activeModalWidget
  // is the dialog.
  QTimer::singleShot(0, [body] {
    auto* d = qobject_cast<D*>(QApplication::activeModalWidget());
    QVERIFY(d);
    QApplication::setActiveWindow(d);
    body(d);
  });
}

// Pixels of a painted picture at (ox, oy) that differ from `expected`.
int mismatches(const QImage& painted, int ox, int oy, const QImage& expected) {
  // Compares expected against the window of painted that starts at (ox, oy); painted must reach ox
  // + width and oy + height, or QImage::pixel returns 0 and counts as a mismatch.
  int bad = 0;
  for (int y = 0; y < expected.height(); ++y)
    for (int x = 0; x < expected.width(); ++x)
      if (painted.pixel(ox + x, oy + y) != expected.pixel(x, y)) ++bad;
  return bad;
}

QImage asQImage(const PixelImage& p) {
  // PixelImage rows hold three bytes per pixel in B, G, R order, so s[2] is red; the QImage lets a
  // preview from the ops code be compared with a grab.
  QImage img(p.width, p.height, QImage::Format_RGB32);
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const uint8_t* s = p.row(y) + 3 * x;
      img.setPixel(x, y, qRgb(s[2], s[1], s[0]));
    }
  return img;
}

HelpWindow* helpOf(QWidget* dialog) {
  const auto found = dialog->findChildren<HelpWindow*>();
  // The last HelpWindow child is the newest, so repeated F1 presses are checked by their latest
  // window; nullptr when F1 made none.
  return found.isEmpty() ? nullptr : found.back();
}

}  // namespace

class TestRotateColourDialog : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void textsDefaultsAndTheKeptChoice() {
    const FrameState st = pictureState(37, 21, 16);
    settings::Settings s;
    // The stored tint is drawn at picker point (MCCb + 128, MCCr + 128): 10 + 128 = 138 and -20 +
    // 128 = 108.
    s.MCCb = 10;
    s.MCCr = -20;
    // Choice 5 with Invert and Tint: single colour is on, so grey is both unchecked and disabled.
    RotateColourDialog d(st, s, {5, ColourFlags::Invert | ColourFlags::Tint});
    showActive(d);
    QCOMPARE(d.windowTitle(), QStringLiteral("回転/色"));
    QCOMPARE(d.invert->text(), QStringLiteral("反転(&A)"));
    QCOMPARE(d.grey->text(), QStringLiteral("白黒(&S)"));
    QCOMPARE(d.single->text(), QStringLiteral("単色(&D)"));
    QVERIFY(d.pictures[5]->isChecked());
    QVERIFY(d.invert->isChecked());
    QVERIFY(d.single->isChecked());
    QVERIFY(!d.grey->isChecked());
    QVERIFY(!d.grey->isEnabled());
    // 37 x 21 with 16-pixel MCUs leaves part-MCUs on both edges (37 = 2 * 16 + 5, 21 = 16 + 5), so
    // choice 5 trims right and bottom.
    QCOMPARE(d.edgeNote->text(), QStringLiteral("原画の右端と下端が切り取られます"));
    // The swatch shows the stored tint in the picker's colours.
    const QImage sw = d.swatch->icon().pixmap(QSize(40, 16)).toImage();
    const Rgb c = pickerColour(10 + 128, -20 + 128);
    QCOMPARE(QColor(sw.pixel(20, 8)), QColor(c.r, c.g, c.b));
    // Every picture differs from the others.
    for (int i = 0; i < 8; ++i)
      for (int j = i + 1; j < 8; ++j)
        QVERIFY(d.pictures[i]->icon().pixmap(40, 40).toImage() !=
                d.pictures[j]->icon().pixmap(40, 40).toImage());
  }

  void keyboardAloneReachesEveryControlInOrder() {
    const FrameState st = pictureState(37, 21, 16);
    RotateColourDialog d(st, settings::Settings{}, {2, ColourFlags::None});
    showActive(d);
    // The picture of the given choice (2) takes the focus at opening.
    QCOMPARE(QApplication::focusWidget(), d.pictures[2]);
    // The arrows move between the pictures and the note follows.
    key(&d, Qt::Key_Right);
    QVERIFY(d.pictures[3]->isChecked());
    QCOMPARE(d.model().choice(), 3);
    QCOMPARE(d.edgeNote->text(), QStringLiteral("原画の右端が切り取られます"));
    key(&d, Qt::Key_Left);
    key(&d, Qt::Key_Left);
    key(&d, Qt::Key_Left);
    QCOMPARE(d.model().choice(), 0);
    QCOMPARE(d.edgeNote->text(), QString());

    // The picture group is one Tab stop: after the boxes, swatch, OK and Cancel, Tab comes back to
    // the checked picture 0.
    QWidget* expected[] = {d.invert, d.grey, d.single, d.swatch, d.ok, d.cancel};
    for (QWidget* w : expected) {
      key(&d, Qt::Key_Tab);
      QCOMPARE(QApplication::focusWidget(), w);
    }
    key(&d, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), d.pictures[0]);

    // Mnemonics, and the exclusion on screen.
    // (A mnemonic clicks its button a moment later, as a click shows.)
    key(&d, Qt::Key_A, Qt::AltModifier);
    QTRY_VERIFY(d.invert->isChecked());
    key(&d, Qt::Key_S, Qt::AltModifier);
    QTRY_VERIFY(d.grey->isChecked());
    // Grey and single colour exclude each other on screen: checking one disables the other, so
    // Alt+D while grey is on does nothing.
    QVERIFY(!d.single->isEnabled());
    key(&d, Qt::Key_D, Qt::AltModifier);  // disabled: nothing
    key(&d, Qt::Key_S, Qt::AltModifier);
    QTRY_VERIFY(!d.grey->isChecked());
    QVERIFY(!d.single->isChecked());
    key(&d, Qt::Key_D, Qt::AltModifier);
    QTRY_VERIFY(d.single->isChecked());
    QVERIFY(!d.grey->isEnabled());
    QCOMPARE(d.model().flags(), ColourFlags::Invert | ColourFlags::Tint);

    // Alt+C opens the colour choice.
    int asked = 0;
    // The stub counts calls and answers (3, 4); the tint must become whatever the chooser returns.
    d.setColourChooser([&asked](QWidget*, CbCr) -> std::optional<CbCr> {
      ++asked;
      return CbCr{3, 4};
    });
    key(&d, Qt::Key_C, Qt::AltModifier);
    QTRY_COMPARE(asked, 1);
    QCOMPARE(d.model().tint(), (CbCr{3, 4}));
  }

  void noColourOptionsWhereThePassCannotMakeThem() {
    // For RGB and CMYK pictures grey, single colour and the swatch are disabled and a remembered
    // Grey flag is dropped; invert stays usable.
    for (ColourType type : {ColourType::RGB, ColourType::CMYK}) {
      const FrameState st = pictureState(16, 16, 8, type);
      RotateColourDialog d(st, settings::Settings{}, {0, ColourFlags::Grey});
      QVERIFY(!d.grey->isEnabled());
      QVERIFY(!d.grey->isChecked());
      QVERIFY(!d.single->isEnabled());
      QVERIFY(!d.swatch->isEnabled());
      QVERIFY(d.invert->isEnabled());
    }
  }

  void swatchTurnsSingleColourOnAndTakesTheCbCrDialogsChoice() {
    const FrameState st = pictureState(16, 16, 8);
    RotateColourDialog d(st, settings::Settings{}, {0, ColourFlags::Grey});
    showActive(d);
    QVERIFY(d.grey->isChecked());
    // The real CbCr dialog: pure red typed as a hash and six hex digits.
    whenModal<CbCrDialog>([](CbCrDialog* c) {
      QCOMPARE(c->label->text(), QStringLiteral("Cb= 0  Cr= 0"));
      QTest::keyClicks(c->text, QStringLiteral("#ff0000"));
      // Typed #ff0000 becomes Cb -43, Cr 127; the label changes only after the typing pause, hence
      // QTRY.
      QTRY_COMPARE(c->label->text(), QStringLiteral("Cb= -43  Cr= 127"));
      QTest::keyClick(c->text, Qt::Key_Return);
    });
    QTest::mouseClick(d.swatch, Qt::LeftButton);
    // Accepting a colour turns single colour on and grey off.
    QVERIFY(d.single->isChecked());
    QVERIFY(!d.grey->isChecked());
    QCOMPARE(d.model().tint(), (CbCr{-43, 127}));
    // Cancelled: the tint stays, single colour stays on.
    whenModal<CbCrDialog>([](CbCrDialog* c) {
      // A new point is picked and then Esc: the dialog is rejected and neither the tint nor the
      // single-colour box changes.
      QTest::mouseClick(c->picker, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
      QTest::keyClick(c, Qt::Key_Escape);
    });
    QTest::mouseClick(d.swatch, Qt::LeftButton);
    QCOMPARE(d.model().tint(), (CbCr{-43, 127}));
    QVERIFY(d.single->isChecked());
  }

  void previewIsTheWalkOfEachPictureWithTheColoursLive() {
    // Partial MCUs on both sides: 45 x 27 with 16-pixel MCUs.
    const FrameState st = pictureState(45, 27, 16);
    RotateColourDialog d(st, settings::Settings{}, {0, ColourFlags::None});
    showActive(d);
    for (int choice = 0; choice < 8; ++choice) {
      for (ColourFlags colour : {ColourFlags::None, ColourFlags::Invert | ColourFlags::Grey}) {
        d.pictures[choice]->click();
        d.invert->setChecked(hasFlag(colour, ColourFlags::Invert));
        d.grey->setChecked(hasFlag(colour, ColourFlags::Grey));
        // The reference is built with the ops code itself: the choice's orientation code walked
        // with 16 x 16 MCUs, then the flags applied, with zeros for the last two arguments.
        PixelImage walked = walkPreview(st.doc.image.bitmap, kOrientationCodes[choice], 16, 16);
        applyPreviewColours(walked, colour, 0, 0);
        const QImage expected = asQImage(walked);
        // Centred in the box (to the pixel, either way of rounding a half).
        const QImage painted = d.preview->grab().toImage();
        // When the box's leftover space is odd, halving may round either way, so offsets cx..cx+1
        // and cy..cy+1 are tried; best starts at the pixel count, the worst score, and must reach
        // 0.
        const int cx = (painted.width() - expected.width()) / 2;
        const int cy = (painted.height() - expected.height()) / 2;
        int best = expected.width() * expected.height();
        for (int oy = cy; oy <= cy + 1; ++oy)
          for (int ox = cx; ox <= cx + 1; ++ox)
            best = std::min(best, mismatches(painted, ox, oy, expected));
        QCOMPARE(best, 0);
      }
    }
  }

  void okStoresTheTintCancelKeepsTheChoiceForNextTime() {
    const FrameState st = pictureState(37, 21, 16);
    settings::Settings s;
    s.MCCb = 5;
    s.MCCr = 6;
    // last carries the choice between runs; runRotateColourDialog opens from it and writes it
    // back.
    RotateColourChoice last;

    // Right from choice 0 selects 1, Alt+A adds invert, the tint is set through the model, and
    // Enter accepts.
    whenModal<RotateColourDialog>([](RotateColourDialog* d) {
      key(d, Qt::Key_Right);
      key(d, Qt::Key_A, Qt::AltModifier);
      QTRY_VERIFY(d->invert->isChecked());
      d->model().setTint({10, -20});
      key(d, Qt::Key_Return);
    });
    std::optional<RotateColourChoice> r = runRotateColourDialog(nullptr, st, s, last);
    QVERIFY(r);
    QCOMPARE(r->choice, 1);
    QCOMPARE(r->colour, ColourFlags::Invert);
    // OK writes the dialog's tint into MCCb and MCCr and the choice into last.
    QCOMPARE(s.MCCb, 10);
    QCOMPARE(s.MCCr, -20);
    QVERIFY(last == *r);

    // The second run opens on last's choice 1 with invert, moves to 2, adds grey and changes the
    // tint, then cancels.
    whenModal<RotateColourDialog>([](RotateColourDialog* d) {
      QVERIFY(d->pictures[1]->isChecked());
      QVERIFY(d->invert->isChecked());
      key(d, Qt::Key_Right);
      key(d, Qt::Key_S, Qt::AltModifier);
      QTRY_VERIFY(d->grey->isChecked());
      d->model().setTint({99, 99});
      key(d, Qt::Key_Escape);
    });
    r = runRotateColourDialog(nullptr, st, s, last);
    QVERIFY(!r);
    QCOMPARE(s.MCCb, 10);  // Cancel stores nothing
    QCOMPARE(s.MCCr, -20);
    // Cancel still records picture and flags in last, but the tint 99, 99 goes nowhere.
    QVERIFY((last == RotateColourChoice{2, ColourFlags::Invert | ColourFlags::Grey}));

    whenModal<RotateColourDialog>([](RotateColourDialog* d) {
      QVERIFY(d->pictures[2]->isChecked());
      QVERIFY(d->grey->isChecked());
      // The third run shows the tint from the settings (10, -20), not the cancelled one.
      QCOMPARE(d->model().tint(), (CbCr{10, -20}));
      key(d, Qt::Key_Escape);
    });
    QVERIFY(!runRotateColourDialog(nullptr, st, s, last));
  }

  void pickerShowsThePaletteAndPicksWithMouseShiftAndArrows() {
    // Opening at (7, -9) draws the ring at (7 + 128, -9 + 128) = (135, 119).
    CbCrDialog d({7, -9});
    showActive(d);
    QCOMPARE(d.label->text(), QStringLiteral("Cb= 7  Cr= -9"));
    const QImage painted = d.picker->grab().toImage();
    QCOMPARE(painted.size(), QSize(256, 256));
    int bad = 0;
    // Every fifth pixel is checked against pickerColour(x, y), skipping a 15 x 15 area around the
    // ring and the one-pixel border.
    for (int y = 0; y < 256; y += 5)
      for (int x = 0; x < 256; x += 5) {
        if (std::abs(x - 135) < 8 && std::abs(y - 119) < 8) continue;  // the ring
        if (x == 0 || y == 0 || x == 255 || y == 255) continue;        // the focus frame
        const Rgb c = pickerColour(x, y);
        if (QColor(painted.pixel(x, y)) != QColor(c.r, c.g, c.b)) ++bad;
      }
    QCOMPARE(bad, 0);

    // Point (10, 200) gives Cb = 10 - 128 = -118 and Cr = 200 - 128 = 72.
    QTest::mouseClick(d.picker, Qt::LeftButton, Qt::NoModifier, QPoint(10, 200));
    QCOMPARE(d.label->text(), QStringLiteral("Cb= -118  Cr= 72"));
    // A Shift-click resets the colour to (0, 0) wherever it lands.
    QTest::mouseClick(d.picker, Qt::LeftButton, Qt::ShiftModifier, QPoint(30, 30));
    QCOMPARE(d.label->text(), QStringLiteral("Cb= 0  Cr= 0"));
    d.picker->setFocus();
    QTest::keyClick(d.picker, Qt::Key_Right);
    // Right adds 1 to Cb and Ctrl+Down adds 16 to Cr: (0, 0) becomes (1, 16).
    QTest::keyClick(d.picker, Qt::Key_Down, Qt::ControlModifier);
    QCOMPARE(d.model().choice(), (CbCr{1, 16}));
    // Esc goes back to the colour at opening.
    QTest::keyClick(d.picker, Qt::Key_Escape);
    QCOMPARE(d.result(), int(QDialog::Rejected));
    QCOMPARE(d.chosen(), (CbCr{7, -9}));
  }

  void textWaitsForThePauseAndARefusedTextHoldsOk() {
    CbCrDialog d({1, 2});
    showActive(d);
    // The text field opens empty; it is not filled from the starting colour.
    QCOMPARE(d.text->text(), QString());
    d.text->setFocus();
    QTest::keyClicks(d.text, QStringLiteral("300 0 0"));
    // Nothing is read while typing; the text is read only after a pause.
    QCOMPARE(d.label->text(), QStringLiteral("Cb= 1  Cr= 2"));  // nothing read while typing
    // After the pause "300 0 0" is refused: the label empties, a message appears and the text
    // stays for mending.
    QTRY_COMPARE(d.label->text(), QString());
    QVERIFY(!d.message->text().isEmpty());
    QCOMPARE(d.text->text(), QStringLiteral("300 0 0"));
    // Enter on a refused text keeps the dialog open and the colour unchanged.
    key(&d, Qt::Key_Return);
    QVERIFY(d.isVisible());  // refused: OK waits for a mended text
    QCOMPARE(d.model().choice(), (CbCr{1, 2}));

    // Enter before the pause reads the text at once.
    d.text->selectAll();
    QTest::keyClicks(d.text, QStringLiteral("-43 127"));
    key(&d, Qt::Key_Return);
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QCOMPARE(d.chosen(), (CbCr{-43, 127}));
    QVERIFY(d.message->text().isEmpty());
  }

  void f1OpensEachDialogsHelp() {
    const FrameState st = pictureState(16, 16, 8);
    // Both dialogs open rotate.html from F1: the rotate dialog's help must carry the edge note,
    // the CbCr dialog's the #ff0000 example.
    RotateColourDialog d(st, settings::Settings{}, {});
    showActive(d);
    QTest::keyClick(&d, Qt::Key_F1);
    HelpWindow* h = helpOf(&d);
    QVERIFY(h);
    QCOMPARE(h->browser()->source().fileName(), QStringLiteral("rotate.html"));
    QVERIFY(h->browser()->toPlainText().contains(QStringLiteral("原画の右端と下端が切り取られます")));

    CbCrDialog c({0, 0});
    showActive(c);
    QTest::keyClick(&c, Qt::Key_F1);
    h = helpOf(&c);
    QVERIFY(h);
    QCOMPARE(h->browser()->source().fileName(), QStringLiteral("rotate.html"));
    QVERIFY(h->browser()->toPlainText().contains(QStringLiteral("#ff0000")));
  }
};

QTEST_MAIN(TestRotateColourDialog)
#include "tst_rotate_colour_dialog.moc"
