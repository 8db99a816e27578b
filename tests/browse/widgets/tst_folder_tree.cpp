// The folder tree window driven without a display, on a folder made for
// each test as its only place: its title and root, expanding and collapsing
// by keys, the folder chosen by the selection and by a stored path, items
// of a folder found empty, the rectangle from and into the settings, Esc.
#include <QApplication>
#include <QFile>
#include <QScreen>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <memory>

#include "browse/folder_tree_window.h"
#include "shell/widgets/dialog_driving.h"
#include "test_support.h"

using namespace fnw;
using fnw::browse::FolderTreeWindow;
namespace fs = std::filesystem;

namespace {

QStringList childTexts(const QTreeWidgetItem* item) {
  QStringList out;
  for (int i = 0; i < item->childCount(); ++i) out << item->child(i)->text(0);
  return out;
}

QTreeWidgetItem* childNamed(const QTreeWidgetItem* item, const QString& text) {
  for (int i = 0; i < item->childCount(); ++i)
    if (item->child(i)->text(0) == text) return item->child(i);
  return nullptr;
}

}  // namespace

class TestFolderTree : public QObject {
  Q_OBJECT

 private:
  settings::Settings settings_;
  std::string top_;
  std::unique_ptr<FolderTreeWindow> win_;
  std::vector<std::string> chosen_;

  FolderTreeWindow& open() {
    win_ = std::make_unique<FolderTreeWindow>(settings_, nullptr, std::vector<std::string>{top_});
    connect(win_.get(), &FolderTreeWindow::folderChosen, this,
            [this](const std::string& folder) { chosen_.push_back(folder); });
    return *win_;
  }

  QTreeWidgetItem* root() { return win_->tree()->topLevelItem(0); }
  QTreeWidgetItem* place() { return root()->child(0); }
  void key(Qt::Key k) { shell::widget_test::keyAtFocus(k); }

  void make(std::initializer_list<std::string> files) {
    for (const std::string& f : files) {
      fs::create_directories(fs::path(top_ + "/" + f).parent_path());
      std::ofstream(top_ + "/" + f).put('x');
    }
  }

 private Q_SLOTS:
  void init() {
    settings_ = settings::Settings{};
    top_ = test::tempDir();
    // a/p.jpg; b/c/q.jpg; d/e/g/h.jpg (a chain to prune); "empty" leads to
    // nothing.
    make({"a/p.jpg", "b/c/q.jpg", "d/e/g/h.jpg"});
    fs::create_directory(top_ + "/empty");
    chosen_.clear();
  }
  void cleanup() { win_.reset(); }

  void titleRootAndPlaces() {
    FolderTreeWindow& w = open();
    QCOMPARE(w.windowTitle(), QStringLiteral("フォルダーツリー"));
    QCOMPARE(w.accessibleName(), w.windowTitle());
    QVERIFY(w.windowFlags().testFlag(Qt::Tool));
    QVERIFY(w.tree()->isHeaderHidden());
    QCOMPARE(w.tree()->topLevelItemCount(), 1);
    QCOMPARE(root()->text(0), QStringLiteral("★"));
    // No stored folder: nothing is chosen, the places are shown.
    QVERIFY(root()->isExpanded());
    QCOMPARE(childTexts(root()), QStringList{QFile::decodeName(top_.c_str())});
    QCOMPARE(place()->childCount(), 0);
    QCOMPARE(place()->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    QVERIFY(chosen_.empty());
    const QPalette p = w.tree()->palette();
    QCOMPARE(p.color(QPalette::Base), p.color(QPalette::ToolTipBase));
    QCOMPARE(p.color(QPalette::Text), p.color(QPalette::ToolTipText));
  }

  void keysExpandCollapseAndChoose() {
    FolderTreeWindow& w = open();
    shell::widget_test::showActive(&w);
    w.tree()->setFocus();
    w.tree()->setCurrentItem(root());
    QCOMPARE(chosen_, std::vector<std::string>{""});

    key(Qt::Key_Down);
    QCOMPARE(chosen_.back(), top_);
    key(Qt::Key_Plus);
    QVERIFY(place()->isExpanded());
    QCOMPARE(childTexts(place()), QStringList({"a", "b", "d"}));
    QCOMPARE(place()->child(0)->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicatorWhenChildless);

    key(Qt::Key_Down);
    QCOMPARE(chosen_.back(), top_ + "/a");
    key(Qt::Key_Down);
    QCOMPARE(chosen_.back(), top_ + "/b");
    key(Qt::Key_Right);
    QCOMPARE(childTexts(place()->child(1)), QStringList{"c"});
    key(Qt::Key_Down);
    QCOMPARE(chosen_.back(), top_ + "/b/c");

    // Collapsing the place forgets what was read under it; a folder made
    // meanwhile shows on the next expansion.
    w.tree()->setCurrentItem(place());
    key(Qt::Key_Minus);
    QVERIFY(!place()->isExpanded());
    QCOMPARE(place()->childCount(), 0);
    browse::FolderTree::Node* node = w.model().root()->children[0].get();
    QVERIFY(!node->expanded);
    QVERIFY(node->children.empty());
    make({"later/l.jpg"});
    key(Qt::Key_Plus);
    QCOMPARE(childTexts(place()), QStringList({"a", "b", "d", "later"}));

    key(Qt::Key_Up);
    QCOMPARE(chosen_.back(), std::string());
  }

  void storedFolderIsSelectedAtStart() {
    struct Case {
      std::string dirTree;
      QString current;  // "" for none
    } cases[] = {
        {top_ + "/b/c", "c"},
        {top_ + "/B/c", QFile::decodeName(top_.c_str())},  // stops at the last exact name
        {"/elsewhere/entirely", "★"},
        {"", ""},
    };
    for (const Case& c : cases) {
      settings_.DirTree = c.dirTree;
      FolderTreeWindow& w = open();
      QTreeWidgetItem* current = w.tree()->currentItem();
      QCOMPARE(current ? current->text(0) : QString(), c.current);
      QVERIFY(root()->isExpanded());
      // The window leaves DirTree to the list that shows the folder.
      QCOMPARE(settings_.DirTree, c.dirTree);
    }
  }

  void selectFolderPathChoosesTheFolder() {
    FolderTreeWindow& w = open();
    w.selectFolderPath(top_ + "/b/c");
    QCOMPARE(chosen_, std::vector<std::string>{top_ + "/b/c"});
    QCOMPARE(w.tree()->currentItem()->text(0), QStringLiteral("c"));
    QVERIFY(place()->isExpanded());
    QVERIFY(childNamed(place(), "b")->isExpanded());
    // Again with the same folder (a file was dropped into it): chosen again.
    w.selectFolderPath(top_ + "/b/c");
    QCOMPARE(chosen_.size(), std::size_t{2});
    w.selectFolderPath("");
    QCOMPARE(chosen_.size(), std::size_t{2});
  }

  void itemsOfAFolderFoundEmptyGo() {
    FolderTreeWindow& w = open();
    shell::widget_test::showActive(&w);
    w.selectFolderPath(top_ + "/d/e");
    QTreeWidgetItem* e = w.tree()->currentItem();
    QCOMPARE(e->text(0), QStringLiteral("e"));
    QCOMPARE(e->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);

    // d/e/g vanished after e was probed: e, then d (which listed only e),
    // go; the place keeps a and b, and is chosen instead of e.
    fs::remove_all(top_ + "/d/e/g");
    w.tree()->setFocus();
    chosen_.clear();
    key(Qt::Key_Right);
    QCOMPARE(childTexts(place()), QStringList({"a", "b"}));
    QCOMPARE(w.tree()->currentItem(), place());
    QCOMPARE(chosen_, std::vector<std::string>{top_});
    QCOMPARE(w.model().root()->children[0]->data, 2u);
  }

  void rectangleFromAndIntoTheSettings() {
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
      const char* what;
      int left, top, right, bottom;
      QRect expected;
    } cases[] = {
        {"inside", work.left() + 50, work.top() + 60, work.left() + 250, work.top() + 210,
         QRect(work.left() + 50, work.top() + 60, 200, 150)},
        {"past the right edge", work.right() + 100, work.top() + 10, work.right() + 300, work.top() + 110,
         QRect(work.right() + 1 - 4 - 200, work.top() + 10, 200, 100)},
        {"no size", 0, 0, 0, 0, QRect(work.left() + 40, work.top() + 40, 300, 400)},
    };
    for (const Case& c : cases) {
      settings_.DTLeft = c.left;
      settings_.DTTop = c.top;
      settings_.DTRight = c.right;
      settings_.DTBottom = c.bottom;
      QCOMPARE(open().geometry(), c.expected);
    }
    // Going stores the rectangle, as storeGeometry does.
    win_->setGeometry(work.left() + 70, work.top() + 80, 220, 260);
    win_.reset();
    QCOMPARE(settings_.DTLeft, work.left() + 70);
    QCOMPARE(settings_.DTTop, work.top() + 80);
    QCOMPARE(settings_.DTRight, work.left() + 290);
    QCOMPARE(settings_.DTBottom, work.top() + 340);
  }

  void escHidesAndStoresTheRectangle() {
    FolderTreeWindow& w = open();
    shell::widget_test::showActive(&w);
    w.tree()->setFocus();
    const QRect g(w.geometry().left() + 10, w.geometry().top() + 10, 240, 280);
    w.setGeometry(g);
    QCoreApplication::processEvents();
    key(Qt::Key_Escape);
    QVERIFY(!w.isVisible());
    QCOMPARE(QRect(settings_.DTLeft, settings_.DTTop, settings_.DTRight - settings_.DTLeft,
                   settings_.DTBottom - settings_.DTTop),
             w.geometry());
  }
};

QTEST_MAIN(TestFolderTree)
#include "tst_folder_tree.moc"
