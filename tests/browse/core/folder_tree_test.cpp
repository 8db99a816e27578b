// The folder tree's lazy listing on real folders made for each test: what is
// listed and with which data, link loops, unreadable folders, pruning of
// folders found empty, the walk of selectFolderPath and the order.
#include "browse/core/folder_tree.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "test_support.h"

namespace fs = std::filesystem;
using fnw::browse::FolderTree;
using fnw::browse::kHasJpegFiles;
using fnw::browse::probeFolder;
using Node = FolderTree::Node;

namespace {

// A fresh folder that an ordinary user may read as well.
std::string makeTop() {
  const std::string top = fnw::test::tempDir() + "/top";
  fs::create_directory(top);
  fs::permissions(fs::path(top).parent_path(), fs::perms(0755));
  return top;
}

// Folders ("a/b/") and empty files ("a/b/x.jpg") under `top`.
void make(const std::string& top, std::initializer_list<std::string> entries) {
  for (const std::string& e : entries) {
    const fs::path p = fs::path(top) / e;
    if (e.back() == '/') {
      fs::create_directories(p);
    } else {
      fs::create_directories(p.parent_path());
      std::ofstream(p).put('x');
    }
  }
}

std::vector<std::string> texts(const Node* node) {
  std::vector<std::string> out;
  for (const auto& c : node->children) out.push_back(c->text);
  return out;
}

Node* child(Node* node, const std::string& text) {
  for (const auto& c : node->children)
    if (c->text == text) return c.get();
  return nullptr;
}

// The single place of a tree made with it, expanded.
Node* expandedPlace(FolderTree& tree) {
  tree.expand(tree.root());
  if (tree.root()->children.size() != 1) return nullptr;
  Node* place = tree.root()->children[0].get();
  tree.expand(place);
  return place;
}

}  // namespace

TEST(FolderTree, ProbeCountsSubfoldersAndSeesJpegNames) {
  const std::string top = makeTop();
  make(top, {"text/readme.txt", "text/e", "text/d.jpg.txt", "upper/A.JPG", "long/b.jpeg", "mixed/c.Jpe",
             "album.jpg/inner/", "two/x/", "two/y/z.jpg", "both/p.jpg", "both/sub/"});
  fs::create_symlink(top + "/upper/A.JPG", top + "/linked.jpg");
  fs::create_symlink(top + "/missing", top + "/dangling.jpg");
  struct Case {
    const char* folder;
    std::uint32_t data;
  } cases[] = {
      {"text", 0},
      {"upper", kHasJpegFiles},
      {"long", kHasJpegFiles},
      {"mixed", kHasJpegFiles},
      {"album.jpg", 1},  // a folder named like a JPEG file is no JPEG file
      {"two", 2},
      {"both", 1 | kHasJpegFiles},
      {"nonexistent", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(probeFolder(top + "/" + c.folder), c.data) << c.folder;

  // Listing in the tree: only what leads to something, with its probe; a
  // folder holding JPEG files only has no button. The link to a JPEG file
  // counts as one; a dangling one does not matter.
  make(top, {"alone/"});
  FolderTree tree({top}, true);
  Node* place = expandedPlace(tree);
  ASSERT_NE(place, nullptr);
  EXPECT_EQ(texts(place), (std::vector<std::string>{"album.jpg", "both", "long", "mixed", "two", "upper"}));
  EXPECT_EQ(place->data, 6 | kHasJpegFiles);
  EXPECT_FALSE(child(place, "upper")->hasButton());
  EXPECT_TRUE(child(place, "two")->hasButton());
  EXPECT_EQ(child(place, "two")->path, top + "/two");
  EXPECT_EQ(child(place, "two")->parent, place);

  // Folders are read when expanded, and read again after a collapse.
  Node* two = child(place, "two");
  tree.expand(two);
  EXPECT_EQ(texts(two), std::vector<std::string>{"y"}) << "x holds nothing to show";
  EXPECT_EQ(two->data, 1u);
  tree.collapse(place);
  EXPECT_TRUE(place->children.empty());
  EXPECT_FALSE(place->expanded);
  make(top, {"later/q.jpg"});
  tree.expand(place);
  EXPECT_NE(child(place, "later"), nullptr);
}

TEST(FolderTree, RootListsPlacesThatLeadToSomething) {
  const std::string top = makeTop();
  make(top, {"full/a.jpg", "empty/", "text/t.txt"});
  // "/" is listed whatever it holds; a trailing slash names the same place.
  FolderTree tree({top + "/empty", top + "/full/", "/", top + "/text"}, false);
  tree.expand(tree.root());
  EXPECT_EQ(tree.root()->text, "★");
  EXPECT_EQ(texts(tree.root()), (std::vector<std::string>{top + "/full", "/"}));
  Node* full = tree.root()->children[0].get();
  EXPECT_EQ(full->path, top + "/full");
  EXPECT_EQ(full->data, kHasJpegFiles);

  // Under "/" the children's paths do not double the slash.
  Node* slash = tree.root()->children[1].get();
  tree.expand(slash);
  Node* tmp = child(slash, fs::path(top).parent_path().parent_path().filename().string());
  ASSERT_NE(tmp, nullptr);
  EXPECT_EQ(tmp->path, fs::path(top).parent_path().parent_path().string());
}

TEST(FolderTree, LinksAreFollowedButNeverBackUp) {
  const std::string top = makeTop();
  make(top, {"a/", "b/photo.jpg", "c/y.jpg"});
  fs::create_directory_symlink("..", top + "/a/loop");
  fs::create_directory_symlink("../c", top + "/a/sib");
  fs::create_directory_symlink(".", top + "/b/self");
  fs::create_directory_symlink("../a", top + "/c/up");

  EXPECT_EQ(probeFolder(top + "/b"), kHasJpegFiles) << "b/self is b itself";
  EXPECT_EQ(probeFolder(top + "/a"), 1u) << "a/loop leads up to top, a/sib to c";

  FolderTree tree({top}, true);
  Node* place = expandedPlace(tree);
  ASSERT_NE(place, nullptr);
  EXPECT_EQ(texts(place), (std::vector<std::string>{"a", "b", "c"}));

  // Through the link a/sib into c: c/up leads back to a, an ancestor now.
  Node* a = child(place, "a");
  tree.expand(a);
  ASSERT_EQ(texts(a), std::vector<std::string>{"sib"});
  Node* sib = a->children[0].get();
  EXPECT_EQ(sib->path, top + "/a/sib");
  EXPECT_EQ(sib->data, kHasJpegFiles);

  // From c, c/up is a, listed by its probe; but everything under that a
  // leads back up (a/loop to top, a/sib to c), so it leads to nothing.
  Node* c = child(place, "c");
  EXPECT_EQ(c->data, 1 | kHasJpegFiles);
  tree.expand(c);
  EXPECT_TRUE(c->children.empty());
  EXPECT_EQ(c->data, kHasJpegFiles);
}

TEST(FolderTree, UnreadableFolderIsSkippedSilently) {
  const std::string top = makeTop();
  make(top, {"open/x.jpg", "closed/y.jpg", "closed/inner/z.jpg"});
  fs::permissions(top, fs::perms(0755));
  fs::permissions(top + "/open", fs::perms(0755));
  fs::permissions(top + "/closed", fs::perms::none);
  // Root reads everything, so the reading is done as an ordinary user.
  const int status = fnw::test::runAsOrdinaryUser([&top] {
    if (probeFolder(top + "/closed") != 0) return 1;
    FolderTree tree({top}, true);
    Node* place = expandedPlace(tree);
    if (!place) return 2;
    if (texts(place) != std::vector<std::string>{"open"}) return 3;
    if (place->data != 1) return 4;
    // A stored path through it stops above it.
    if (tree.selectFolderPath(top + "/closed/inner") != place) return 5;
    return 0;
  });
  fs::permissions(top + "/closed", fs::perms(0755));
  EXPECT_EQ(status, 0);
}

TEST(FolderTree, FolderFoundEmptyOnExpandIsPrunedWithAncestorsLeftEmpty) {
  // top/keep holds a photo; top/p1/p2/p3/last is the chain. p2 holding a
  // photo of its own stops the pruning there; without one it reaches p1,
  // and top (listing keep as well) only loses one from its count.
  struct Case {
    bool p2HasPhoto;
    const char* removed;
    const char* survivor;  // the node left above the removed one
    std::uint32_t survivorData;
  } cases[] = {
      {true, "p3", "p2", kHasJpegFiles},
      {false, "p1", "top", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.removed);
    const std::string top = makeTop();
    make(top, {"keep/k.jpg", "p1/p2/p3/last/l.jpg"});
    if (c.p2HasPhoto) make(top, {"p1/p2/own.jpg"});
    FolderTree tree({top}, true);
    Node* place = expandedPlace(tree);
    ASSERT_NE(place, nullptr);
    Node* p1 = child(place, "p1");
    tree.expand(p1);
    Node* p2 = child(p1, "p2");
    tree.expand(p2);
    Node* p3 = child(p2, "p3");
    ASSERT_NE(p3, nullptr);
    EXPECT_EQ(p3->data, 1u);

    fs::remove_all(top + "/p1/p2/p3/last");
    const FolderTree::ExpandResult r = tree.expand(p3);
    ASSERT_NE(r.removed, nullptr);
    EXPECT_EQ(r.removed->text, c.removed);
    Node* survivor = r.removed->parent;
    EXPECT_EQ(fs::path(survivor->path).filename(), c.survivor);
    EXPECT_EQ(survivor->data, c.survivorData);
    EXPECT_EQ(child(survivor, c.removed), nullptr);
    EXPECT_EQ(texts(place), c.p2HasPhoto ? (std::vector<std::string>{"keep", "p1"})
                                         : std::vector<std::string>{"keep"});
  }
}

TEST(FolderTree, SelectFolderPathWalksFromTheLongestPlaceByExactNames) {
  const std::string top = makeTop();
  make(top, {"Photos/2024/trip/t.jpg", "Photos/2024/home/h.jpg", "Photos/x.jpg", "caf\xe9/c.jpg",
             "\xff\xfe/d.jpg"});
  struct Case {
    std::string path;
    std::string found;  // "" for the root
    std::string place;  // the place the node hangs under
  } cases[] = {
      {top + "/Photos/2024/trip", top + "/Photos/2024/trip", top + "/Photos"},
      {top + "/Photos/2024/trip/", top + "/Photos/2024/trip", top + "/Photos"},
      {top + "/Photos/2024/TRIP", top + "/Photos/2024", top + "/Photos"},
      {top + "/photos/2024/trip", top, top},
      {top + "/Photo", top, top},  // no place prefix but on a boundary
      {top + "/Photos", top + "/Photos", top + "/Photos"},
      {top + "/caf\xe9", top + "/caf\xe9", top},  // Latin-1 bytes, kept as they are
      {top + "/\xff\xfe", top + "/\xff\xfe", top},
      {"/no/such/folder/anywhere", "", ""},
      {"Photos/2024", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    FolderTree tree({top, top + "/Photos"}, true);
    Node* found = tree.selectFolderPath(c.path);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->path, c.found);
    const Node* place = found;
    while (place->parent && place->parent != tree.root()) place = place->parent;
    EXPECT_EQ(place->path, c.place);
  }
  // The folder found is not read until its item is expanded.
  FolderTree walked({top}, true);
  Node* trip = walked.selectFolderPath(top + "/Photos/2024/trip");
  ASSERT_NE(trip, nullptr);
  EXPECT_FALSE(trip->expanded);
  EXPECT_TRUE(trip->parent->expanded);

  FolderTree tree({top}, true);
  EXPECT_EQ(tree.selectFolderPath(""), nullptr);
  EXPECT_FALSE(tree.root()->expanded) << "an empty path selects nothing";
}

TEST(FolderTree, SelectFolderPathThroughAFolderFoundEmptyStopsAboveIt) {
  const std::string top = makeTop();
  make(top, {"keep/k.jpg", "gone/sub/s.jpg"});
  FolderTree tree({top}, true);
  Node* place = expandedPlace(tree);
  ASSERT_NE(place, nullptr);
  fs::remove_all(top + "/gone/sub");
  EXPECT_EQ(tree.selectFolderPath(top + "/gone/sub"), place);
  EXPECT_EQ(texts(place), std::vector<std::string>{"keep"});
}

TEST(FolderTree, SortsByTextWithoutCaseOnlyWhenAsked) {
  const std::string top = makeTop();
  const std::vector<std::string> names = {"beta", "Alpha", "alpha", "Gamma", "_x", "delta", "Beta2"};
  for (const std::string& n : names) make(top, {n + "/p.jpg"});

  FolderTree sorted({top}, true);
  Node* place = expandedPlace(sorted);
  ASSERT_NE(place, nullptr);
  EXPECT_EQ(texts(place), (std::vector<std::string>{"_x", "Alpha", "alpha", "beta", "Beta2", "delta", "Gamma"}));

  // Unsorted: as the file system gives them.
  std::vector<std::string> enumerated;
  for (const auto& e : fs::directory_iterator(top)) enumerated.push_back(e.path().filename().string());
  FolderTree unsorted({top}, false);
  place = expandedPlace(unsorted);
  ASSERT_NE(place, nullptr);
  EXPECT_EQ(texts(place), enumerated);

  // The places themselves too.
  make(top, {"b/p.jpg", "a/p.jpg"});
  FolderTree places({top + "/b", top + "/a"}, true);
  places.expand(places.root());
  EXPECT_EQ(texts(places.root()), (std::vector<std::string>{top + "/a", top + "/b"}));
  FolderTree asGiven({top + "/b", top + "/a"}, false);
  asGiven.expand(asGiven.root());
  EXPECT_EQ(texts(asGiven.root()), (std::vector<std::string>{top + "/b", top + "/a"}));
}
