// Split output: every piece that the split lines cut out is written as a
// JPEG file of its own (a lossless crop), and an HTML page puts the pieces
// back together as a borderless table.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "codec/message_sink.h"
#include "codec/open_image.h"
#include "codec/save_request.h"
#include "ops/split_lines.h"

namespace fnw {

// The split settings of the save dialog (Html, HtmlExt, ImgDir).
struct SplitPageOptions {
  bool html = true;
  std::string htmlExt = "htm";
  std::string imgDir = "img";  // sub-folder of the pieces; empty = beside the page
};

// What the shell (or the command-line tool) answers and shows during a save.
struct SplitHost {
  // Message 219 with its file name filled in; true for Yes. Without a
  // function every existing file is refused.
  std::function<bool(const std::string& question)> askOverwrite;
  // Status-line text; an empty text clears the line.
  std::function<void(std::string_view text)> showStatus;
  // Told the existing file's path when it is refused, for a caller that
  // reports the refusal in its own words (the command line).
  std::function<void(const std::string& name)> refused;
};

enum class SplitOutcome {
  Written,       // every piece, and the page when asked for
  PageRefused,   // every piece; the user kept the existing page
  Refused,       // the user kept an existing piece; the save stopped there
  Failed,        // a folder or a piece could not be written
};

// Writes the pieces of `lines` for the picture of `image` next to
// `outputPath` (folder, base name and extension are taken from it), with the
// save options of `options` (its op, path and rectangles are set per piece;
// fixed size does not apply). Messages go to `sink`.
SplitOutcome saveSplit(OpenImage& image, const SplitLines& lines, const std::string& outputPath,
                       const SaveRequest& options, const SplitPageOptions& page,
                       const SplitHost& host, MessageSink& sink);

// The page text with line feeds (the file stores each as CR LF). The base
// name and the folder name are written escaped and the image paths
// percent-encoded, so that no file name can change the markup.
std::string splitPageText(const std::string& baseName, const std::string& pieceExt,
                          const std::string& imgDir, const std::vector<PixelRect>& pieces);

// Message 219 with %1 replaced by `name`.
std::string overwriteQuestion(const std::string& name);

}  // namespace fnw
