#include "ops/hole_list.h"

#include <cstdio>

#include "platform/file_io.h"
#include "res/string_table.h"

namespace fnw {

namespace {

// Longest line the reader takes in one piece; the rest of a longer line is
// read as the next line.
constexpr std::size_t kMaxLineChars = 254;

// The text as a text-mode read sees it: CR LF pairs become LF.
std::string textModeContents(std::string_view raw) {
  std::string text;
  text.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
    text.push_back(raw[i]);
  }
  return text;
}

// Takes the next line (up to and including its line feed, at most
// kMaxLineChars characters) from `text` at `pos`.
std::string_view nextLine(std::string_view text, std::size_t& pos) {
  const std::size_t start = pos;
  while (pos < text.size() && pos - start < kMaxLineChars) {
    if (text[pos++] == '\n') break;
  }
  return text.substr(start, pos - start);
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// A decimal integer as "%d" reads it: leading blanks skipped, an optional
// sign, at least one digit. A number too large for an int does not count.
bool readInt(std::string_view s, std::size_t& pos, int& value) {
  while (pos < s.size() && isBlank(s[pos])) ++pos;
  bool negative = false;
  if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) negative = s[pos++] == '-';
  if (pos >= s.size() || s[pos] < '0' || s[pos] > '9') return false;
  long long v = 0;
  while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
    v = v * 10 + (s[pos++] - '0');
    if (v > 2147483648LL) return false;
  }
  if (negative) v = -v;
  if (v > 2147483647LL || v < -2147483648LL) return false;
  value = static_cast<int>(v);
  return true;
}

// "y,x,size,size2": true only when all four numbers are there.
bool parseLine(std::string_view line, HoleListLine& out) {
  int values[4];
  std::size_t pos = 0;
  for (int i = 0; i < 4; ++i) {
    if (i > 0) {
      if (pos >= line.size() || line[pos] != ',') return false;
      ++pos;
    }
    if (!readInt(line, pos, values[i])) return false;
  }
  out = {values[0], values[1], values[2], values[3]};
  return true;
}

bool readListFile(const std::string& path, std::string& raw) {
  std::vector<uint8_t> bytes;
  if (platform::readWholeFile(path, bytes) != platform::ReadStatus::Ok) return false;
  raw.assign(bytes.begin(), bytes.end());
  return true;
}

HoleEntry entryOf(const HoleListLine& line) {
  HoleEntry e;
  e.x = line.x;
  e.y = line.y;
  e.size = line.size;
  e.size2 = line.size2;
  return e;
}

// The loading test: the square spanned by size across and size2 down.
bool lineFitsPicture(const HoleListLine& line, const PixelImage& picture) {
  const long long left = line.x - (line.size - 1) / 2;
  const long long top = line.y - (line.size2 - 1) / 2;
  return left >= 0 && top >= 0 && left + line.size <= picture.width &&
         top + line.size2 <= picture.height;
}

}  // namespace

bool parseHoleList(std::string_view raw, std::vector<HoleListLine>& lines) {
  lines.clear();
  const std::string text = textModeContents(raw);
  std::size_t pos = 0;
  const std::string_view header = nextLine(text, pos);
  if (header.size() != kHoleListHeader.size() + 1 || header.substr(0, kHoleListHeader.size()) != kHoleListHeader ||
      header.back() != '\n') {
    return false;
  }
  for (int n = 0; n < kHoleListCapacity && pos < text.size(); ++n) {
    HoleListLine line;
    if (!parseLine(nextLine(text, pos), line)) continue;
    // The ring table and the pixel square of an entry end at size 10; a
    // larger (or negative) size is no correction this program can make.
    if (line.size < 0 || line.size > kMaxHoleSize) continue;
    lines.push_back(line);
  }
  return true;
}

bool loadHoleList(const std::string& path, const PixelImage& picture,
                  std::vector<HoleEntry>& entries, MessageSink& sink) {
  std::string raw;
  if (!readListFile(path, raw)) {
    sink.report(literal::kHoleListReadError);
    return false;
  }
  std::vector<HoleListLine> lines;
  if (!parseHoleList(raw, lines)) {
    sink.report(literal::kHoleListUnsupported);
    return false;
  }
  entries.clear();
  for (const HoleListLine& line : lines) {
    if (!lineFitsPicture(line, picture)) continue;
    HoleEntry e = entryOf(line);
    if (e.size > 0) correctHole(picture, e);
    entries.push_back(std::move(e));
  }
  return true;
}

std::string formatHoleList(const std::vector<HoleEntry>& entries) {
  std::string text(kHoleListHeader);
  text += "\r\n";
  for (const HoleEntry& e : entries) {
    if (e.size <= 0) continue;
    char line[64];
    std::snprintf(line, sizeof line, "%d,%d,%d,%d\r\n", e.y, e.x, e.size, e.size);
    text += line;
  }
  return text;
}

bool saveHoleList(const std::string& path, const std::vector<HoleEntry>& entries,
                  MessageSink& sink) {
  const std::string text = formatHoleList(entries);
  if (!platform::writeFileAtomically(path, reinterpret_cast<const uint8_t*>(text.data()),
                                     text.size())) {
    sink.report(msg::kCannotWrite);
    return false;
  }
  return true;
}

std::vector<HoleEntry> readBatchHoleList(const std::string& path) {
  std::vector<HoleEntry> table;
  std::string raw;
  std::vector<HoleListLine> lines;
  if (!readListFile(path, raw) || !parseHoleList(raw, lines)) return table;
  for (const HoleListLine& line : lines) table.push_back(entryOf(line));
  return table;
}

std::vector<HoleEntry> batchHoleCorrections(const std::vector<HoleEntry>& table,
                                            const PixelImage& picture) {
  std::vector<HoleEntry> corrected;
  for (const HoleEntry& e : table) {
    if (e.size <= 0) break;
    HoleEntry c = e;
    if (correctHole(picture, c)) corrected.push_back(std::move(c));
  }
  return corrected;
}

}  // namespace fnw
