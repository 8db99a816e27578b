/*
 * Writes the pieces cut by split lines as separate files and, when asked, an HTML page that puts
 * them together again as a table. saveSplit names each piece from the output path, asks once for
 * all pieces before overwriting, and runs one crop save pass per piece on a copy of the caller's
 * options; splitPageText turns the piece rectangles into a grid of column and row boundaries.
 * Missing host callbacks are skipped, and a missing overwrite question counts as a refusal.
 */
#include "ops/split_output.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <system_error>

#include "ops/output_folder.h"
#include "ops/transform_dispatch.h"
#include "platform/file_io.h"
#include "res/string_table.h"

namespace fnw {

namespace fs = std::filesystem;

namespace {

// Used for the title; UTF-8 passes through byte for byte, since none of its multi-byte sequences
// contain the replaced characters.
std::string escapeHtml(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// One path segment of a URL: the unreserved characters stay, every other
// byte (UTF-8 included) becomes %XX, so that the browser finds the file by
// its exact name and nothing in it can end the attribute.
std::string percentEncode(const std::string& segment) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : segment) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// A relative folder path: each part encoded, the separators kept, so that
// a nested image folder is still found.
std::string percentEncodePath(const std::string& path) {
  std::string out;
  std::size_t start = 0;
  while (true) {
    // Only '/' separates parts. Example: img/a b gives img/a%20b; a trailing slash leaves an empty
    // last part, so the slash stays.
    const std::size_t slash = path.find('/', start);
    out += percentEncode(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
    if (slash == std::string::npos) return out;
    out += '/';
    start = slash + 1;
  }
}

std::string format(std::string_view pattern, int a, int b) {
  char buf[256];
  std::snprintf(buf, sizeof buf, std::string(pattern).c_str(), a, b);
  return buf;
}

std::string stripTrailingSeparators(std::string s) {
  while (!s.empty() && (s.back() == '/' || s.back() == '\\')) s.pop_back();
  return s;
}

std::string join(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

bool exists(const std::string& path) {
  // The error_code overload reports a failed check as false rather than throwing, so a path that
  // cannot be checked counts as absent.
  std::error_code ec;
  return fs::exists(fs::path(path), ec);
}

void status(const SplitHost& host, std::string_view text) {
  if (host.showStatus) host.showStatus(text);
}

// `name` is what the question shows (the pieces as one wildcard name);
// `file` the existing file that raised it, for the refusal.
bool ask(const SplitHost& host, const std::string& name, const std::string& file) {
  // With no question callback the answer is no; the refusal callback still hears of the file.
  if (host.askOverwrite && host.askOverwrite(overwriteQuestion(name))) return true;
  if (host.refused) host.refused(file);
  return false;
}

}  // namespace

std::string overwriteQuestion(const std::string& name) {
  std::string text(stringText(msg::kAlreadyExists));
  const auto at = text.find("%1");
  if (at != std::string::npos) text.replace(at, 2, name);
  return text;
}

std::string splitPageText(const std::string& baseName, const std::string& pieceExt,
                          const std::string& imgDir, const std::vector<PixelRect>& pieces) {
  const int count = static_cast<int>(pieces.size());
  // Every piece edge becomes a grid line; the sets keep them sorted and unique, so indexOf finds
  // edges by binary search.
  std::set<int> xSet;
  std::set<int> ySet;
  for (const PixelRect& r : pieces) {
    xSet.insert(r.left);
    xSet.insert(r.right);
    ySet.insert(r.top);
    ySet.insert(r.bottom);
  }
  const std::vector<int> xs(xSet.begin(), xSet.end());
  const std::vector<int> ys(ySet.begin(), ySet.end());
  auto indexOf = [](const std::vector<int>& v, int value) {
    auto it = std::lower_bound(v.begin(), v.end(), value);
    return it != v.end() && *it == value ? static_cast<int>(it - v.begin()) : -1;
  };

  // The page is UTF-8 (its title holds the name and "分割"); a browser that
  // does not guess the encoding needs to be told, before the title.
  std::string page = "<html>\n<head>\n"
                     "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">\n"
                     "<title>" + escapeHtml(baseName) + " (" + std::to_string(count) +
                     "分割)</title>\n</head>\n<body>\n";
  page += "<table border=\"0\" cellspacing=\"0\" cellpadding=\"0\">\n";
  page += "<tr>\n";
  // The first row fixes the column widths: an empty corner cell, then one cell per gap between
  // neighbouring x boundaries.
  page += "<td></td>\n";
  for (std::size_t i = 1; i < xs.size(); ++i) {
    page += "\t<td width=\"" + std::to_string(xs[i] - xs[i - 1]) + "\"></td>\n";
  }
  const std::string srcFolder = imgDir.empty() ? std::string() : percentEncodePath(imgDir) + "/";
  int previousTop = -1;
  for (int n = 0; n < count; ++n) {
    const PixelRect& r = pieces[static_cast<std::size_t>(n)];
    const int left = indexOf(xs, r.left);
    const int right = indexOf(xs, r.right);
    const int top = indexOf(ys, r.top);
    const int bottom = indexOf(ys, r.bottom);
    if (left < 0 || right < 0 || top < 0 || bottom < 0) {
      page += "<br><b>HTML作成中にエラーが生じました。</b><br>\n";
      return page;
    }
    // Pieces arrive sorted by top, so a new top index opens a row whose leading cell sets its
    // height to the gap up to the next y boundary.
    if (top != previousTop) {
      page += "</tr>\n<tr>\n";
      const int height = top + 1 < static_cast<int>(ys.size()) ? ys[static_cast<std::size_t>(top) + 1] - ys[static_cast<std::size_t>(top)] : 0;
      page += "\t<td height=\"" + std::to_string(height) + "\"></td>\n";
      previousTop = top;
    }
    page += "\t<td";
    // Example: pieces 0,0-50,40, 50,0-100,100 and 0,40-50,100 give ys 0,40,100; the second spans y
    // indexes 0 to 2, so rowspan=2, and the third opens a row 60 high.
    if (right - left > 1) page += " colspan=\"" + std::to_string(right - left) + "\"";
    if (bottom - top > 1) page += " rowspan=\"" + std::to_string(bottom - top) + "\"";
    page += "><img src=\"";
    page += srcFolder;
    // The bare base name is used because src is relative to the page in the output folder, with
    // imgDir in front when pieces go there.
    page += percentEncode(pieceName(baseName, n + 1, count, pieceExt));
    page += "\"></td>\n";
  }
  page += "</tr>\n</table>\n</body>\n</html>\n";
  return page;
}

SplitOutcome saveSplit(OpenImage& image, const SplitLines& lines, const std::string& outputPath,
                       const SaveRequest& options, const SplitPageOptions& page,
                       const SplitHost& host, MessageSink& sink) {
  const fs::path out(outputPath);
  const std::string folder = out.parent_path().string();
  const std::string base = out.stem().string();
  std::string ext = out.extension().string();
  if (!ext.empty()) ext.erase(0, 1);
  if (ext.empty()) ext = "jpg";  // a piece without an extension would not open as a picture

  std::string prefix = join(folder, base);
  const std::string imgDir = stripTrailingSeparators(page.imgDir);
  if (!imgDir.empty()) {
    const std::string pieceFolder = join(folder, imgDir);
    // The folder is prepared before any piece is written, so a failure here leaves no piece
    // written.
    if (const int code = prepareOutputFolder(pieceFolder); code != 0) {
      sink.report(code);
      return SplitOutcome::Failed;
    }
    prefix = join(pieceFolder, base);
  }

  const std::vector<PixelRect> pieces = lines.pieces();
  const int count = static_cast<int>(pieces.size());
  bool agreed = false;
  for (int n = 0; n < count; ++n) {
    const std::string name = pieceName(prefix, n + 1, count, ext);
    // Only the first existing name raises the question, shown as one wildcard name; once agreed,
    // later pieces are overwritten without asking.
    if (!agreed && exists(name)) {
      if (!ask(host, prefix + "～." + ext, name)) {
        status(host, "");
        return SplitOutcome::Refused;
      }
      agreed = true;
    }
    status(host, format(stringText(msg::kWritingProgress), n + 1, count));
    // Each piece gets a fresh copy of the caller's options, made into a crop of exactly its
    // rectangle with fixed size off.
    SaveRequest request = options;
    request.image = &image;
    request.op = EditOp::CropWrite;
    request.path = name;
    request.rectangles = {pieces[static_cast<std::size_t>(n)]};
    request.fixedSize = false;
    request.keepTrailer = false;  // a piece is not the file the trailer belongs to
    // A failed piece stops the split; pieces written before it stay, as nothing here removes them.
    if (!runSavePass(request, sink)) {
      status(host, "");
      return SplitOutcome::Failed;
    }
  }
  status(host, "");
  if (!page.html) return SplitOutcome::Written;

  const std::string pagePath = join(folder, base + "." + page.htmlExt);
  // Refusing only the page keeps every piece and returns PageRefused rather than Refused.
  if (exists(pagePath) && !ask(host, pagePath, pagePath)) return SplitOutcome::PageRefused;
  const std::string text = splitPageText(base, ext, imgDir, pieces);
  // Stored with CR LF line ends, as a text file of the platform the pages
  // are made for.
  std::string crlf;
  // One extra byte per 16 is a guess at the line breaks to add; the string grows past it if
  // needed.
  crlf.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  if (!platform::writeFileAtomically(pagePath, reinterpret_cast<const uint8_t*>(crlf.data()),
                                     crlf.size())) {
    sink.report(msg::kCannotWrite);
    return SplitOutcome::Failed;
  }
  return SplitOutcome::Written;
}

}  // namespace fnw
