#include "browse/core/folder_tree.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "browse/core/names.h"
#include "shell/core/file_name.h"

namespace fnw::browse {

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kCountMask = 0xFFFF;

// The canonical paths of a folder and of the folders above it. A subfolder
// that resolves to one of them is a way back up (a link to "." or ".." or
// further up) and would make the branch endless.
using Lineage = std::vector<std::string>;

bool inLineage(const Lineage& lineage, const std::string& canonical) {
  return std::find(lineage.begin(), lineage.end(), canonical) != lineage.end();
}

// "/a/b/" and "/a/b" are one place; "/" stays itself.
std::string withoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string canonicalOr(const std::string& path) {
  std::error_code ec;
  fs::path c = fs::canonical(path, ec);
  return ec ? path : c.string();
}

// A place (or a folder probed on its own) starts its lineage with the
// folders that hold it in the file system: a link to any of them leads back
// to the place itself, however it is reached.
Lineage lineageOfPlace(const std::string& path) {
  const std::string canonical = canonicalOr(path);
  Lineage lineage{"/"};
  for (std::size_t slash = canonical.find('/', 1); slash != std::string::npos;
       slash = canonical.find('/', slash + 1))
    lineage.push_back(canonical.substr(0, slash));
  if (canonical != "/") lineage.push_back(canonical);
  return lineage;
}

// Reads `path` (whose canonical path is `canonical`, the last entry of
// `lineage`) once: `onFolder(name, canonicalOfSubfolder)` for each subfolder
// that does not lead back into the lineage, until it returns false. Only
// symbolic links are resolved; a plain subfolder's canonical path is its
// parent's plus its name. Returns whether a JPEG file was seen; an
// unreadable folder gives nothing and false.
template <class OnFolder>
bool readFolder(const std::string& path, const std::string canonical, const Lineage& lineage,
                OnFolder&& onFolder) {
  // `canonical` is a copy: onFolder may grow the lineage it came from.
  std::error_code ec;
  fs::directory_iterator it(path, fs::directory_options::skip_permission_denied, ec);
  bool jpeg = false;
  bool wantFolders = true;
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const fs::directory_entry& entry = *it;
    std::string name = entry.path().filename().string();
    std::error_code typeError;
    const bool link = entry.is_symlink(typeError);
    const bool folder = !typeError && entry.is_directory(typeError);
    if (typeError) continue;  // a dangling link or an entry gone meanwhile
    if (!folder) {
      if (!jpeg && shell::isJpegName(name)) jpeg = true;
      continue;
    }
    if (!wantFolders) continue;
    std::string real;
    if (link) {
      fs::path target = fs::canonical(entry.path(), typeError);
      if (typeError) continue;
      real = target.string();
    } else {
      real = joinPath(canonical, name);
    }
    if (inLineage(lineage, real)) continue;
    wantFolders = onFolder(std::move(name), std::move(real));
  }
  return jpeg;
}

// The probe of a folder whose lineage (ending with its own canonical path)
// is known.
std::uint32_t probeWithin(const std::string& path, const Lineage& lineage) {
  std::uint32_t count = 0;
  const bool jpeg = readFolder(path, lineage.back(), lineage, [&count](std::string, std::string) {
    return ++count < kCountMask;
  });
  return count | (jpeg ? kHasJpegFiles : 0);
}

void sortByText(std::vector<std::unique_ptr<FolderTree::Node>>& nodes) {
  std::sort(nodes.begin(), nodes.end(), [](const auto& a, const auto& b) { return nameLess(a->text, b->text); });
}

std::string homeFolder() {
  if (const char* home = std::getenv("HOME"); home && home[0] == '/') return withoutTrailingSlash(home);
  struct passwd entry {};
  struct passwd* found = nullptr;
  std::vector<char> buffer(16384);
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
    return withoutTrailingSlash(found->pw_dir);
  return {};
}

std::string userName() {
  struct passwd entry {};
  struct passwd* found = nullptr;
  std::vector<char> buffer(16384);
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
    return found->pw_name;
  if (const char* user = std::getenv("USER")) return user;
  return {};
}

// The subfolders of `folder` that are mount points: another device than the
// folder itself.
void addMountPoints(const std::string& folder, std::vector<std::string>& out) {
  struct stat parent {};
  if (::stat(folder.c_str(), &parent) != 0) return;
  std::error_code ec;
  fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const std::string path = it->path().string();
    struct stat child {};
    if (::stat(path.c_str(), &child) != 0 || !S_ISDIR(child.st_mode)) continue;
    if (child.st_dev != parent.st_dev) out.push_back(path);
  }
}

}  // namespace

std::uint32_t probeFolder(const std::string& path) {
  return probeWithin(path, lineageOfPlace(path));
}

std::vector<std::string> defaultPlaces() {
  std::vector<std::string> candidates;
  if (std::string home = homeFolder(); !home.empty()) candidates.push_back(home);
  candidates.push_back("/");
  std::vector<std::string> media;
  if (std::string user = userName(); !user.empty()) {
    addMountPoints("/media/" + user, media);
    addMountPoints("/run/media/" + user, media);
  }
  addMountPoints("/media", media);
  std::sort(media.begin(), media.end());
  candidates.insert(candidates.end(), media.begin(), media.end());

  std::vector<std::string> places;
  for (std::string& p : candidates) {
    if (std::find(places.begin(), places.end(), p) == places.end()) places.push_back(std::move(p));
  }
  return places;
}

FolderTree::FolderTree(std::vector<std::string> places, bool sorting)
    : root_(std::make_unique<Node>()), sorting_(sorting), home_(homeFolder()) {
  root_->text = "★";
  root_->data = 1;  // the root always offers its places
  for (std::string& p : places) places_.push_back(withoutTrailingSlash(std::move(p)));
}

bool FolderTree::alwaysListed(const Node* node) const {
  return node->parent == root_.get() && (node->path == "/" || node->path == home_);
}

void FolderTree::expandRoot() {
  Node* root = root_.get();
  for (const std::string& place : places_) {
    const std::uint32_t data = probeWithin(place, lineageOfPlace(place));
    auto node = std::make_unique<Node>();
    node->text = place;
    node->path = place;
    node->data = data;
    node->parent = root;
    if (data == 0 && !alwaysListed(node.get())) continue;
    root->children.push_back(std::move(node));
  }
  if (sorting_) sortByText(root->children);
  root->expanded = true;
}

FolderTree::ExpandResult FolderTree::expand(Node* node) {
  removed_.reset();
  if (!node || node->expanded) return {};
  if (node == root_.get()) {
    expandRoot();
    return {};
  }

  // The lineage from the top down: the place's, then each folder below it
  // down to the node (links on the way make their real paths differ from
  // the shown ones).
  std::vector<const Node*> chain;
  for (const Node* n = node; n->parent != root_.get(); n = n->parent) chain.push_back(n);
  Lineage lineage = lineageOfPlace(chain.empty() ? node->path : chain.back()->parent->path);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) lineage.push_back(canonicalOr((*it)->path));

  std::vector<std::unique_ptr<Node>> children;
  const bool jpeg = readFolder(node->path, lineage.back(), lineage, [&](std::string name, std::string real) {
    std::string path = joinPath(node->path, name);
    lineage.push_back(std::move(real));
    const std::uint32_t data = probeWithin(path, lineage);
    lineage.pop_back();
    if (data != 0) {
      auto child = std::make_unique<Node>();
      child->text = std::move(name);
      child->path = std::move(path);
      child->data = data;
      child->parent = node;
      children.push_back(std::move(child));
    }
    return true;
  });
  if (sorting_) sortByText(children);
  node->children = std::move(children);
  node->expanded = true;
  // The folder has just been read, so whether it holds JPEG files is taken
  // from this reading rather than from the older probe.
  node->data = static_cast<std::uint32_t>(std::min<std::size_t>(node->children.size(), kCountMask)) |
               (jpeg ? kHasJpegFiles : 0);
  if (node->data != 0 || alwaysListed(node)) return {};
  return {prune(node)};
}

FolderTree::Node* FolderTree::prune(Node* node) {
  // The folder leads to nothing any more; its parent lists one folder less,
  // and a parent that listed only this one and holds no JPEG file (data
  // exactly 1) goes as well, up to the places.
  Node* gone = node;
  for (Node* parent = node->parent; parent && parent != root_.get(); parent = parent->parent) {
    const std::uint32_t before = parent->data;
    if ((parent->data & kCountMask) != 0) --parent->data;
    if (before != 1 || alwaysListed(parent)) break;
    gone = parent;
  }
  auto& siblings = gone->parent->children;
  auto it = std::find_if(siblings.begin(), siblings.end(), [gone](const auto& n) { return n.get() == gone; });
  removed_ = std::move(*it);
  siblings.erase(it);
  return gone;
}

void FolderTree::collapse(Node* node) {
  removed_.reset();
  if (!node) return;
  node->children.clear();
  node->expanded = false;
}

FolderTree::Node* FolderTree::selectFolderPath(const std::string& path) {
  if (path.empty()) return nullptr;
  Node* root = root_.get();
  if (!root->expanded) expand(root);

  // The place whose path is the longest prefix of `path`, ending at a
  // component boundary ("/home/ann" is no prefix of "/home/anna").
  Node* place = nullptr;
  for (const auto& child : root->children) {
    const std::string& p = child->path;
    const bool prefix = path.compare(0, p.size(), p) == 0 &&
                        (path.size() == p.size() || p.back() == '/' || path[p.size()] == '/');
    if (prefix && (!place || p.size() > place->path.size())) place = child.get();
  }
  if (!place) return root;

  Node* node = place;
  std::size_t pos = place->path.size();
  for (;;) {
    while (pos < path.size() && path[pos] == '/') ++pos;
    if (pos >= path.size()) break;
    const std::size_t end = std::min(path.find('/', pos), path.size());
    const std::string_view name(path.data() + pos, end - pos);
    pos = end;
    if (!node->expanded) {
      // Reading the folder may show it leads to nothing after all: what is
      // left above it is the deepest match.
      if (Node* gone = expand(node).removed) return gone->parent;
    }
    Node* next = nullptr;
    for (const auto& child : node->children) {
      if (child->text == name) {
        next = child.get();
        break;
      }
    }
    if (!next) return node;
    node = next;
  }
  return node;
}

}  // namespace fnw::browse
