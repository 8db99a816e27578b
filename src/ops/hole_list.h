// Hole-list files (".aul"): a sensor's dead pixels with their correction
// sizes, kept so that later pictures of the same camera can be mended alone
// or in a batch. A text file: the header line "FNWY-ANA-100", then one line
// "y,x,size,size" per corrected hole, every line ending in CR LF on disk.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "codec/message_sink.h"
#include "codec/pixel_image.h"
#include "ops/hole_finder.h"

namespace fnw {

inline constexpr std::string_view kHoleListHeader = "FNWY-ANA-100";
inline constexpr std::string_view kHoleListExtension = "aul";

namespace literal {
inline constexpr std::string_view kHoleListReadError = "リストファイル読み出しエラー";
inline constexpr std::string_view kHoleListUnsupported = "このファイルには対応していません";
inline constexpr std::string_view kHoleListFilter = "穴埋めリストファイル(*.aul)|*.aul||";
}  // namespace literal

// One parsed line of a list: row, column and the two sizes.
struct HoleListLine {
  int y = 0;
  int x = 0;
  int size = 0;
  int size2 = 0;
};

// Reads the lines of a list file's contents: false when the first line is not
// the header followed by a line feed. A carriage return before a line feed is
// dropped; a line is at most 254 characters (a longer one reads as several);
// at most 100 lines after the header are looked at, and a line counts only
// when it holds four numbers separated by commas and its size is 0..10.
bool parseHoleList(std::string_view text, std::vector<HoleListLine>& lines);

// Loads a list for the picture: every line whose square lies inside the
// picture becomes the next entry and is corrected at once. An unreadable file
// ("リストファイル読み出しエラー") or a wrong header ("このファイルには対応して
// いません") is reported and leaves `entries` as it was.
bool loadHoleList(const std::string& path, const PixelImage& picture,
                  std::vector<HoleEntry>& entries, MessageSink& sink);

// The file's bytes for the entries with a size, in order.
std::string formatHoleList(const std::vector<HoleEntry>& entries);

// Writes the list; a file that cannot be written is reported and not left
// half-written.
bool saveHoleList(const std::string& path, const std::vector<HoleEntry>& entries,
                  MessageSink& sink);

// The batch's reading of a list, once per run: the parsed lines in order as
// entries without pixels. A missing file or a wrong header gives an empty
// list, silently.
std::vector<HoleEntry> readBatchHoleList(const std::string& path);

// The batch's corrections for one picture: the entries in order up to the
// first one without a size, each corrected on the picture; those whose square
// leaves the picture are left out.
std::vector<HoleEntry> batchHoleCorrections(const std::vector<HoleEntry>& table,
                                            const PixelImage& picture);

}  // namespace fnw
