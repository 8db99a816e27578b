// The folder tree's items and their lazy filling: the root "★", the places a
// Linux user starts from (home, "/", mounted removable media) and, under
// them, only folders that lead to something (subfolders or JPEG files).
// Folders are read when their item is expanded and forgotten when it is
// collapsed. The Qt window mirrors these nodes; it decides nothing itself.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace fnw::browse {

// Item data: bits 0-15 the number of listed subfolders, 0x10000 the folder
// holds at least one JPEG file. 0 means nothing to show.
inline constexpr std::uint32_t kHasJpegFiles = 0x10000;

class FolderTree {
 public:
  struct Node {
    std::string text;  // shown: the folder's name, a place's path, "★"
    std::string path;  // full path ("" for the root)
    std::uint32_t data = 0;
    Node* parent = nullptr;
    std::vector<std::unique_ptr<Node>> children;
    bool expanded = false;  // children are listed
    bool hasButton() const { return (data & 0xFFFF) != 0; }
  };

  // `places`: absolute folder paths listed under the root (see
  // defaultPlaces); `sorting`: the Sorting setting.
  FolderTree(std::vector<std::string> places, bool sorting);

  Node* root() { return root_.get(); }

  struct ExpandResult {
    // The highest node removed because it turned out to lead to nothing
    // (the expanded node itself, and the ancestors it left empty); null when
    // the node stays. A removed node is gone from its parent's children.
    Node* removed = nullptr;
    // Removed nodes are kept alive until the next call so that the window
    // can find their items.
  };
  // Lists the node's children (the root: the places).
  ExpandResult expand(Node* node);
  // Forgets the node's children.
  void collapse(Node* node);
  // Expands along `path` from the root and returns the deepest node reached
  // (the root when nothing matches; null for an empty path).
  Node* selectFolderPath(const std::string& path);

 private:
  void expandRoot();
  // Removes `node` and the ancestors it leaves empty; returns the highest.
  Node* prune(Node* node);
  // Home and "/" stay under the root even when they show nothing.
  bool alwaysListed(const Node* node) const;

  std::unique_ptr<Node> root_;
  std::vector<std::string> places_;
  bool sorting_;
  std::string home_;
  std::unique_ptr<Node> removed_;  // the last removal, kept for the window
};

// Probes a folder: its subfolders counted (up to 0xFFFF) plus kHasJpegFiles
// when it holds a JPEG file; 0 when it cannot be read or holds neither.
std::uint32_t probeFolder(const std::string& path);

// Home, "/", and the folders under /media/USER and /run/media/USER (or
// directly under /media) that are mount points, in that order, without
// duplicates.
std::vector<std::string> defaultPlaces();

}  // namespace fnw::browse
