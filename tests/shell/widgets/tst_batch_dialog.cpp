// The batch dialog driven from the keyboard, and its runs checked against
// `fennaway-cli batch` over the same folder with the same choices: the same
// files, byte for byte, and the same log. Also the overwrite question's
// answers, stopping a run, and the window's messages in the log.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QtWidgets>
#include <filesystem>
#include <fstream>

#include "res/string_table.h"
#include "settings/settings_store.h"
#include "shell/batch_dialog.h"
#include "shell/message_box_sink.h"
#include "shell/overwrite_dialog.h"
#include "test_support.h"

using namespace fnw;
using namespace fnw::shell;
namespace fs = std::filesystem;
using batch::OverwriteAnswer;

namespace {

struct Folders {
  std::string in = test::tempDir() + "/in";
  std::string out = test::tempDir() + "/out";
  Folders() { fs::create_directories(in); }
  void add(const std::string& fixtureName, const std::string& as) const {
    fs::copy_file(fixture(fixtureName), in + "/" + as);
  }
  static std::string fixture(const std::string& n) { return test::fixture(n); }
  // Stored settings that name these folders, with the option bits given.
  settings::Settings settings(uint32_t option = batch::option::kDefault) const {
    settings::Settings s;
    s.Batch.SrcDir = in;
    s.Batch.DstDir = out;
    s.Batch.Option = static_cast<int>(option);
    return s;
  }
};

// "p<i>.jpg", built in steps (GCC 12 warns wrongly about the one-line sum).
std::string numbered(int i) {
  std::string name = "p";
  name += std::to_string(i);
  name += ".jpg";
  return name;
}

// Everything written into a folder, by name.
std::map<std::string, std::vector<uint8_t>> contents(const std::string& folder) {
  std::map<std::string, std::vector<uint8_t>> files;
  for (const auto& e : fs::directory_iterator(folder)) {
    files[e.path().filename().string()] = test::readFile(e.path().string());
  }
  return files;
}

// Answers every question after a look at what a person would see.
struct Recorded {
  QStringList messages;
  QStringList folderTitles;
  QStringList folderStarts;
  int stopQuestions = 0;
};

BatchDialogHooks scripted(Recorded& r, bool stopAnswer = true) {
  BatchDialogHooks h = BatchDialogHooks::real();
  h.showMessage = [&r](QWidget*, const QString& m) { r.messages << m; };
  h.askStop = [&r, stopAnswer](QWidget*) {
    ++r.stopQuestions;
    return stopAnswer;
  };
  h.chooseFolder = [&r](QWidget*, const QString& title, const QString& start) {
    r.folderTitles << title;
    r.folderStarts << start;
    return QStringLiteral("/chosen");
  };
  return h;
}

template <typename W>
W* child(QWidget* d, const char* name) {
  W* w = d->findChild<W*>(QString::fromLatin1(name));
  if (!w) qFatal("no child %s", name);
  return w;
}

QCheckBox* box(QWidget* d, const QString& text) {
  for (QCheckBox* b : d->findChildren<QCheckBox*>()) {
    if (b->text() == text) return b;
  }
  qFatal("no box %s", qPrintable(text));
  return nullptr;
}

// Shortcuts act only in the active window.
bool showActive(QWidget& w) {
  w.show();
  w.activateWindow();
  return QTest::qWaitForWindowActive(&w);
}

// Alt and a box's letter; the click comes a moment after the key.
void altToggle(QWidget& d, Qt::Key key, const QString& boxText) {
  QCheckBox* c = nullptr;
  for (QCheckBox* b : d.findChildren<QCheckBox*>()) {
    if (b->text() == boxText) c = b;
  }
  QVERIFY(c);
  const bool before = c->isChecked();
  QTest::keyClick(&d, key, Qt::AltModifier);
  QTRY_VERIFY(c->isChecked() != before);
}

void typeInto(QLineEdit* e, const QString& text) {
  e->setFocus();
  e->selectAll();
  QTest::keyClicks(e, text);
}

// Presses `keys` in the next overwrite question that opens, as a person
// would; counts the questions.
class OverwriteAnswerer : public QObject {
 public:
  OverwriteAnswerer(Qt::Key key, Qt::KeyboardModifiers mods) : key_(key), mods_(mods) {
    connect(&timer_, &QTimer::timeout, this, [this] {
      auto* d = qobject_cast<OverwriteDialog*>(QApplication::activeModalWidget());
      if (!d || !d->isVisible()) return;
      if (d != last_) {
        last_ = d;
        ++asked;
        names << d->findChild<QLabel*>(QStringLiteral("fileName"))->text();
        ticks_ = 0;
      } else if (++ticks_ % 20 != 0) {
        // A key that reached the dialog before it could take it (shown but
        // not yet active on a busy machine) is sent again, not waited on
        // for ever.
        return;
      }
      QTest::keyClick(d, key_, mods_);
    });
    timer_.start(5);
  }
  int asked = 0;
  QStringList names;

 private:
  QTimer timer_;
  Qt::Key key_;
  Qt::KeyboardModifiers mods_;
  QPointer<OverwriteDialog> last_;
  int ticks_ = 0;
};

}  // namespace

class TestBatchDialog : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void controlsReadAsQuotedAndMnemonicsWork() {
    settings::Settings s;
    Recorded r;
    BatchDialog d(nullptr, s, QStringLiteral("/thumbs"), scripted(r));
    QVERIFY(showActive(d));
    QCOMPARE(d.windowTitle(), QStringLiteral("一括処理"));
    QCOMPARE(d.runButton()->text(), QStringLiteral("実　行"));
    QCOMPARE(d.closeButton()->text(), QStringLiteral("閉じる"));
    QVERIFY(d.runButton()->isDefault());
    // Every quoted box, each reached with Alt and its letter.
    const struct {
      const char* text;
      Qt::Key key;
    } boxes[] = {{"反転(&A)", Qt::Key_A},        {"白黒(&S)", Qt::Key_S},
                 {"単色(&D)", Qt::Key_D},        {"プログレッシブ(&P)", Qt::Key_P},
                 {"最適化(&O)", Qt::Key_O},      {"リスタートマーカ－(&R)", Qt::Key_R},
                 {"撮影データ(&E)", Qt::Key_E},  {"コメント(&C)", Qt::Key_C},
                 {"その他のデータ(&M)", Qt::Key_M}, {"切り抜き(&K)", Qt::Key_K},
                 {"切り落とし(&Q)", Qt::Key_Q},  {"ブロック単位(&B)", Qt::Key_B},
                 {"自動回転(&Z)", Qt::Key_Z},    {"日付(&H)", Qt::Key_H},
                 {"サイズ指定(&F)", Qt::Key_F},  {"サムネイルリストから入力(&L)", Qt::Key_L}};
    for (const auto& b : boxes) {
      QCheckBox* c = box(&d, QString::fromUtf8(b.text));
      const bool before = c->isChecked();
      QTest::keyClick(&d, b.key, Qt::AltModifier);
      QTRY_VERIFY2(c->isChecked() != before, b.text);  // a mnemonic clicks after a short press
      QVERIFY2(c->hasFocus(), b.text);
      // And back, so that no exclusion hides the next box.
      QTest::keyClick(&d, b.key, Qt::AltModifier);
      QTRY_VERIFY2(c->isChecked() == before, b.text);
    }
    QVERIFY(box(&d, QStringLiteral("穴埋め(&U)")));
    auto* ratio = child<QComboBox>(&d, "ratio");
    QCOMPARE(ratio->count(), 8);
    QCOMPARE(ratio->itemText(0), QStringLiteral("Ｌサイズ"));
    QCOMPARE(ratio->itemText(7), QStringLiteral("その他"));
    QVERIFY(d.findChild<QLabel*>() != nullptr);
    bool suffixLabel = false;
    for (QLabel* l : d.findChildren<QLabel*>()) suffixLabel |= l->text() == QStringLiteral("出力ファイル名に追加する文字");
    QVERIFY(suffixLabel);
  }

  void exclusionsAndEnablesFollowTheBoxes() {
    settings::Settings s;
    s.Batch.SrcDir = "/typed";
    Recorded r;
    BatchDialog d(nullptr, s, QStringLiteral("/thumbs"), scripted(r));
    QVERIFY(showActive(d));
    auto* left = child<QComboBox>(&d, "cropLeft");
    auto* width = child<QComboBox>(&d, "cropWidth");
    auto* ratio = child<QComboBox>(&d, "ratio");
    QVERIFY(!left->isEnabled() && !ratio->isEnabled());
    altToggle(d, Qt::Key_K, QStringLiteral("切り抜き(&K)"));  // crop
    QVERIFY(left->isEnabled() && width->isEnabled());
    QCOMPARE(left->count(), 5);
    altToggle(d, Qt::Key_Q, QStringLiteral("切り落とし(&Q)"));  // cut-off clears crop
    QVERIFY(!box(&d, QStringLiteral("切り抜き(&K)"))->isChecked());
    QVERIFY(ratio->isEnabled() && !left->isEnabled() && !width->isEnabled());
    ratio->setCurrentIndex(7);  // "その他": width and height are the ratio
    QVERIFY(width->isEnabled() && !left->isEnabled());

    altToggle(d, Qt::Key_S, QStringLiteral("白黒(&S)"));  // grey
    QVERIFY(!box(&d, QStringLiteral("単色(&D)"))->isEnabled());
    altToggle(d, Qt::Key_S, QStringLiteral("白黒(&S)"));
    QVERIFY(box(&d, QStringLiteral("単色(&D)"))->isEnabled());

    auto* input = child<QLineEdit>(&d, "inputFolder");
    QCOMPARE(input->text(), QStringLiteral("/typed"));
    altToggle(d, Qt::Key_L, QStringLiteral("サムネイルリストから入力(&L)"));
    QCOMPARE(input->text(), QStringLiteral("/thumbs"));
    QVERIFY(!input->isEnabled() && !child<QPushButton>(&d, "inputButton")->isEnabled());
    altToggle(d, Qt::Key_L, QStringLiteral("サムネイルリストから入力(&L)"));
    QCOMPARE(input->text(), QStringLiteral("/typed"));
    QVERIFY(input->isEnabled());

    // The folder choosers: their titles, and where they start.
    const QString existing = QString::fromStdString(test::tempDir());
    typeInto(child<QLineEdit>(&d, "outputFolder"), existing);
    QTest::mouseClick(child<QPushButton>(&d, "inputButton"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(&d, "outputButton"), Qt::LeftButton);
    QCOMPARE(r.folderTitles, QStringList({QStringLiteral("データのある場所を指定して下さい"),
                                          QStringLiteral("出力先を指定して下さい")}));
    QCOMPARE(r.folderStarts, QStringList({QDir::currentPath(), existing}));  // "/typed" does not exist
    QCOMPARE(input->text(), QStringLiteral("/chosen"));
    QCOMPARE(child<QLineEdit>(&d, "outputFolder")->text(), QStringLiteral("/chosen"));
  }

  // Message 283 with the focus on the refused field, the typed text kept,
  // nothing started; Enter is "実　行".
  void refusedCropStartFocusesItsField() {
    Folders f;
    settings::Settings s = f.settings();
    Recorded r;
    BatchDialog d(nullptr, s, QString(), scripted(r));
    QVERIFY(showActive(d));
    altToggle(d, Qt::Key_K, QStringLiteral("切り抜き(&K)"));
    auto* top = child<QComboBox>(&d, "cropTop");
    top->setFocus();
    top->lineEdit()->selectAll();
    QTest::keyClicks(top->lineEdit(), QStringLiteral("20"));
    QTest::keyClick(top->lineEdit(), Qt::Key_Return);
    QCOMPARE(r.messages, QStringList{QString::fromUtf8(stringText(msg::kCropStart).data())});
    QVERIFY(top->lineEdit()->hasFocus());
    QCOMPARE(top->currentText(), QStringLiteral("20"));
    QVERIFY(!d.running() && !d.model().ran());
    QVERIFY(!fs::exists(f.out));

    // A size that is not a number: its own message, its own field.
    altToggle(d, Qt::Key_F, QStringLiteral("サイズ指定(&F)"));
    top->setEditText(QStringLiteral("0"));
    typeInto(child<QLineEdit>(&d, "fixedHeight"), QStringLiteral("abc"));
    QTest::mouseClick(d.runButton(), Qt::LeftButton);
    QCOMPARE(r.messages.size(), 2);
    QVERIFY(child<QLineEdit>(&d, "fixedHeight")->hasFocus());
    QCOMPARE(child<QLineEdit>(&d, "fixedHeight")->text(), QStringLiteral("abc"));

    // Esc closes when idle; the settings are untouched without a run.
    const settings::Settings before = s;
    QTest::keyClick(&d, Qt::Key_Escape);
    QVERIFY(!d.isVisible());
    QCOMPARE(s.Batch.Option, before.Batch.Option);
    QCOMPARE(s.CropY, before.CropY);
  }

  // The oracle: the dialog and `fennaway-cli batch` over one folder with the
  // same stored choices write the same files and the same log. Then the
  // settings take the dialog's values.
  void runEqualsTheCommandLineTool() {
    Folders f;
    f.add("s2x2_320x240.jpg", "a.jpg");
    f.add("exif_o6_date.jpg", "B.JPG");
    f.add("s2x2_127x93.jpg", "c.jpeg");
    std::ofstream(f.in + "/broken.jpe") << "not a picture";
    settings::Settings stored;
    stored.Batch.Option = static_cast<int>(batch::option::kDefault | batch::option::kAutoRotate |
                                           batch::option::kProgressive | batch::option::kCrop | 1);
    stored.CropX = {8, 0, 32, 64, 96};
    stored.CropW = {64, 768, 640, 800, 1024};
    stored.CropH = {48, 512, 480, 600, 768};
    stored.Batch.Suffix = "_s";
    const std::string ini = test::tempDir() + "/batch.ini";
    QVERIFY(settings::SaveSettings(stored, ini));

    const std::string cliOut = test::tempDir() + "/cli_out";
    std::string cliLog;
    test::run(std::string(FNW_CLI_PATH) + " batch " + f.in + " " + cliOut + " --ini " + ini, &cliLog);
    QVERIFY(cliLog.find("--- 終了 ---") != std::string::npos);

    settings::Settings s;
    QVERIFY(settings::LoadSettings(s, ini, test::tempDir()));
    Recorded r;
    BatchDialog d(nullptr, s, QString(), scripted(r));
    d.show();
    typeInto(child<QLineEdit>(&d, "inputFolder"), QString::fromStdString(f.in));
    typeInto(child<QLineEdit>(&d, "outputFolder"), QString::fromStdString(f.out));
    QSignalSpy finished(&d, &BatchDialog::runFinished);
    QTest::keyClick(&d, Qt::Key_Return);
    QVERIFY(d.running());
    QCOMPARE(d.runButton()->text(), QStringLiteral("中　止"));
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 60000);
    QCOMPARE(d.runButton()->text(), QStringLiteral("実　行"));
    QCOMPARE(d.logBox()->toPlainText().toStdString(), cliLog);
    QVERIFY(contents(f.out) == contents(cliOut));
    QCOMPARE(contents(f.out).size(), std::size_t{3});
    QVERIFY(r.messages.isEmpty());
    // The run's save options are the window's now; the rest waits for close.
    QCOMPARE(s.Progress, 1);
    QCOMPARE(s.Batch.DstDir, std::string());

    child<QComboBox>(&d, "cropLeft")->setEditText(QStringLiteral("24"));  // after the run: not stored
    QTest::mouseClick(d.closeButton(), Qt::LeftButton);
    QVERIFY(!d.isVisible());
    QCOMPARE(s.Batch.Option, stored.Batch.Option);
    QCOMPARE(s.Batch.SrcDir, f.in);
    QCOMPARE(s.Batch.DstDir, f.out);
    QCOMPARE(s.Batch.Suffix, std::string("_s"));
    QCOMPARE(s.CropX, (settings::ValueList{8, 0, 32, 64, 96}));
  }

  void overwriteAllAsksOnceAndEscCancelsTheRest() {
    Folders f;
    for (const char* n : {"a.jpg", "b.jpg", "c.jpg"}) f.add("s2x2_320x240.jpg", n);
    fs::create_directories(f.out);
    for (const char* n : {"a.jpg", "b.jpg"}) std::ofstream(f.out + "/" + n) << "old";
    settings::Settings s = f.settings(batch::option::kDefault | 2);
    Recorded r;
    BatchDialogHooks hooks = scripted(r);
    hooks.askOverwrite = [](QWidget* p, const QString& n) { return askOverwriteFile(p, n); };
    BatchDialog d(nullptr, s, QString(), hooks);
    d.show();
    QSignalSpy finished(&d, &BatchDialog::runFinished);
    {
      OverwriteAnswerer answer(Qt::Key_A, Qt::AltModifier);  // "すべて上書き(&A)"
      QTest::mouseClick(d.runButton(), Qt::LeftButton);
      QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 60000);
      QCOMPARE(answer.asked, 1);
      QCOMPARE(answer.names, QStringList{QStringLiteral("a.jpg")});
    }
    {
      QCOMPARE(d.logBox()->toPlainText(), QStringLiteral("1. a.jpg  \n2. b.jpg  \n3. c.jpg  \n--- 終了 ---\n"));
      for (const char* n : {"a.jpg", "b.jpg"}) QVERIFY(test::readFile(f.out + "/" + n).size() > 100);

      // Again: every output exists. Esc is "ｷｬﾝｾﾙ": that file is logged as
      // cancelled and the run ends as finished, not stopped.
      OverwriteAnswerer escape(Qt::Key_Escape, Qt::NoModifier);
      QTest::mouseClick(d.runButton(), Qt::LeftButton);
      QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, 60000);
      QCOMPARE(escape.asked, 1);
      QCOMPARE(d.logBox()->toPlainText(), QStringLiteral("1. a.jpg  (ｷｬﾝｾﾙ)\n \n--- 終了 ---\n"));
    }
  }

  void overwriteDialogForms() {
    OverwriteDialog* file = OverwriteDialog::forFile(nullptr, QStringLiteral("IMG_s.JPG"));
    QCOMPARE(file->windowTitle(), QStringLiteral("ファイルの上書きの確認"));
    QCOMPARE(file->findChild<QLabel*>(QStringLiteral("fileName"))->text(), QStringLiteral("IMG_s.JPG"));
    const struct {
      OverwriteAnswer a;
      const char* text;
    } buttons[] = {{OverwriteAnswer::Yes, "はい(&Y)"},
                   {OverwriteAnswer::All, "すべて上書き(&A)"},
                   {OverwriteAnswer::No, "いいえ(&N)"},
                   {OverwriteAnswer::Cancel, "ｷｬﾝｾﾙ"}};
    for (const auto& b : buttons) QCOMPARE(file->button(b.a)->text(), QString::fromUtf8(b.text));
    bool fixedText = false;
    for (QLabel* l : file->findChildren<QLabel*>()) fixedText |= l->text() == QStringLiteral("は、すでに存在します。上書きしますか？");
    QVERIFY(fixedText);
    delete file;

    // Each key and the answer it gives, in both forms.
    const struct {
      bool split;
      Qt::Key key;
      Qt::KeyboardModifiers mods;
      OverwriteAnswer expected;
    } keys[] = {
        {false, Qt::Key_Return, Qt::NoModifier, OverwriteAnswer::Yes},
        {false, Qt::Key_Y, Qt::AltModifier, OverwriteAnswer::Yes},
        {false, Qt::Key_A, Qt::AltModifier, OverwriteAnswer::All},
        {false, Qt::Key_N, Qt::AltModifier, OverwriteAnswer::No},
        {false, Qt::Key_Escape, Qt::NoModifier, OverwriteAnswer::Cancel},
        {true, Qt::Key_Return, Qt::NoModifier, OverwriteAnswer::No},
        {true, Qt::Key_Escape, Qt::NoModifier, OverwriteAnswer::No},
        {true, Qt::Key_Y, Qt::AltModifier, OverwriteAnswer::Yes},
    };
    for (const auto& k : keys) {
      const QString question = QString::fromUtf8(stringText(msg::kAlreadyExists).data()).replace("%1", "p～.jpg");
      OverwriteDialog* d = k.split ? OverwriteDialog::forQuestion(nullptr, question)
                                   : OverwriteDialog::forFile(nullptr, QStringLiteral("x.jpg"));
      if (k.split) QVERIFY(!d->button(OverwriteAnswer::All));
      QTimer::singleShot(0, d, [d, k] {
        d->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(d));
        QTest::keyClick(d, k.key, k.mods);
      });
      // A key that did nothing fails the comparison below instead of hanging.
      QTimer::singleShot(20000, d, [d] { d->done(-1); });
      d->exec();
      QCOMPARE(d->answer(), k.expected);
      delete d;
    }
  }

  // "中　止" asks "中止しますか？"; Yes ends the run at its next check, the
  // file in hand is not written, and the log closes with "--- 中止 ---".
  void stopDuringARun() {
    Folders f;
    for (int i = 0; i < 6; ++i) f.add("s2x2_320x240.jpg", numbered(i));
    fs::create_directories(f.out);
    std::ofstream(f.out + "/p0.jpg") << "old";
    settings::Settings s = f.settings(batch::option::kDefault | 1);
    Recorded r;
    BatchDialogHooks hooks = scripted(r);
    BatchDialog* dialog = nullptr;
    // The first file's question holds the run; while it is open, the user
    // has pressed "中　止" and "閉じる" (both ask; the dialog stays).
    hooks.askOverwrite = [&dialog](QWidget*, const QString&) {
      QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
      QTest::mouseClick(dialog->runButton(), Qt::LeftButton);
      return OverwriteAnswer::Yes;
    };
    BatchDialog d(nullptr, s, QString(), hooks, 2);
    dialog = &d;
    d.show();
    QSignalSpy finished(&d, &BatchDialog::runFinished);
    QTest::mouseClick(d.runButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 60000);
    QCOMPARE(r.stopQuestions, 2);
    QVERIFY(d.isVisible());
    QCOMPARE(d.logBox()->toPlainText(), QStringLiteral("1. p0.jpg  \n--- 中止 ---\n"));
    QCOMPARE(test::readFile(f.out + "/p0.jpg").size(), std::size_t{3});
    QCOMPARE(contents(f.out).size(), std::size_t{1});
  }

  // Answering No to "中止しますか？" lets the run go on; closing during a run
  // never closes.
  void noToStopLetsTheRunFinish() {
    Folders f;
    for (int i = 0; i < 3; ++i) f.add("s2x2_320x240.jpg", numbered(i));
    settings::Settings s = f.settings();
    Recorded r;
    BatchDialog d(nullptr, s, QString(), scripted(r, false));
    QVERIFY(showActive(d));
    QSignalSpy finished(&d, &BatchDialog::runFinished);
    QTest::mouseClick(d.runButton(), Qt::LeftButton);
    QTest::keyClick(&d, Qt::Key_Escape);
    QVERIFY(d.isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 60000);
    QVERIFY(d.logBox()->toPlainText().endsWith(QStringLiteral("--- 終了 ---\n")));
    QCOMPARE(contents(f.out).size(), std::size_t{3});
  }

  // While the dialog is open the window's messages go into its log, at its
  // end; afterwards the sink is as it was.
  void windowMessagesGoToTheLogWhileOpen() {
    QWidget frame;
    MessageBoxSink sink(&frame);
    QStringList boxes;
    sink.redirect([&boxes](const QString& m) { boxes << m; });
    settings::Settings s;
    QString logged;
    QTimer::singleShot(0, &frame, [&] {
      auto* d = qobject_cast<BatchDialog*>(QApplication::activeModalWidget());
      QVERIFY(d);
      QCOMPARE(sink.mode(), MessageSink::BatchLog);
      sink.report(msg::kNoFolder);
      sink.report(std::string_view("Exifデータの異常を無視しました。"));
      logged = d->logBox()->toPlainText();
      d->closeButton()->click();
    });
    runBatchDialog(&frame, s, QString(), sink);
    QCOMPARE(logged, QString::fromUtf8(stringText(msg::kNoFolder).data()) + QStringLiteral("Exifデータの異常を無視しました。"));
    QVERIFY(boxes.isEmpty());
    QCOMPARE(sink.mode(), MessageSink::MessageBox);
    sink.report(std::string_view("after"));
    QCOMPARE(boxes, QStringList{QStringLiteral("after")});
  }
};

QTEST_MAIN(TestBatchDialog)
#include "tst_batch_dialog.moc"
