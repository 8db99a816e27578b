/*
 * Keeps an INI file as its lines of text, so values can be read and set while comments, blank
 * lines, key spelling, a UTF-8 byte order mark and the line ending all come back unchanged from
 * text(). parse splits the text into lines. rawValue and setString classify every line again on
 * each call instead of keeping an index. Section and key names are compared without regard to
 * case.
 */
#include "settings/ini_document.h"

#include "settings/profile_text.h"

namespace fnw::settings {

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// What one line of the file is. A line that starts with '[' and holds a ']'
// opens a section; any other non-blank line is a key, with an empty value
// when it has no '='.
struct LineInfo {
  enum Kind { Blank, Section, Key } kind = Blank;
  std::string_view name;
  std::string_view value;
};

LineInfo classify(std::string_view line) {
  LineInfo info;
  std::string_view text = trimProfileBlanks(line);
  if (text.empty()) return info;
  if (text.front() == '[') {
    // The last ']' closes the header, so "[a]b]" names section "a]b". A line starting with '['
    // that has no ']' is read as a key.
    auto close = text.rfind(']');
    if (close != std::string_view::npos) {
      info.kind = LineInfo::Section;
      info.name = trimProfileBlanks(text.substr(1, close - 1));
      return info;
    }
  }
  info.kind = LineInfo::Key;
  auto eq = text.find('=');
  if (eq == std::string_view::npos) {
    info.name = text;
  } else {
    info.name = trimProfileBlanks(text.substr(0, eq));
    info.value = trimProfileBlanks(text.substr(eq + 1));
  }
  return info;
}

bool hasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

}  // namespace

IniDocument::IniDocument(std::string lineEnding) : lineEnding_(std::move(lineEnding)) {}

IniDocument IniDocument::parse(std::string_view text) {
  IniDocument doc;
  // The mark is remembered so that text() writes it back.
  if (text.substr(0, kUtf8Bom.size()) == kUtf8Bom) {
    doc.byteOrderMark_ = true;
    text.remove_prefix(kUtf8Bom.size());
  }
  auto firstBreak = text.find('\n');
  // The first line break decides the ending that text() writes: a bare '\n' sets "\n", otherwise
  // the document's default ending stays.
  if (firstBreak != std::string_view::npos && (firstBreak == 0 || text[firstBreak - 1] != '\r')) {
    doc.lineEnding_ = "\n";
  }
  while (!text.empty()) {
    auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // The '\r' before each '\n' is dropped, so the stored lines hold no line-ending characters.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    doc.lines_.emplace_back(line);
    // Text ending in '\n' adds no empty last line. Because text() writes an ending after every
    // line, "a=1\nb=2" comes back as "a=1\nb=2\n".
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return doc;
}

std::string IniDocument::text() const {
  std::string out;
  if (byteOrderMark_) out += kUtf8Bom;
  for (const auto& line : lines_) {
    out += line;
    out += lineEnding_;
  }
  return out;
}

std::optional<std::string> IniDocument::rawValue(std::string_view section, std::string_view key) const {
  bool inSection = false;
  for (const auto& line : lines_) {
    LineInfo info = classify(line);
    if (info.kind == LineInfo::Section) {
      // Only the first section of a name counts, as with the platform calls.
      if (inSection) return std::nullopt;
      inSection = equalNoCase(info.name, section);
    } else if (inSection && info.kind == LineInfo::Key && equalNoCase(info.name, key)) {
      return std::string(info.value);
    }
  }
  return std::nullopt;
}

std::string IniDocument::getString(std::string_view section, std::string_view key,
                                   std::string_view fallback) const {
  if (auto value = rawValue(section, key)) return unquoteProfileValue(*value);
  while (!fallback.empty() && fallback.back() == ' ') fallback.remove_suffix(1);
  return std::string(fallback);
}

int IniDocument::getInt(std::string_view section, std::string_view key, int fallback) const {
  std::string value = getString(section, key, "");
  // Only an empty or missing value gives the fallback. Any other text goes to profileInteger, so a
  // value that is not a number gives whatever profileInteger makes of it.
  if (value.empty()) return fallback;
  return profileInteger(value);
}

bool IniDocument::setString(std::string_view section, std::string_view key, std::string_view value) {
  // Refuses input that would not read back the same: a line break would split the line, a ']'
  // would end a section header early, and a key with '=', a leading '[' or outer blanks would be
  // parsed differently.
  if (hasLineBreak(section) || hasLineBreak(key) || hasLineBreak(value)) return false;
  if (section.find(']') != std::string_view::npos || section != trimProfileBlanks(section)) return false;
  if (key.empty() || key.find('=') != std::string_view::npos || key.front() == '[' ||
      key != trimProfileBlanks(key)) {
    return false;
  }

  // Only the first section of the name is changed, which is the one rawValue reads.
  std::size_t sectionLine = lines_.size();
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    LineInfo info = classify(lines_[i]);
    if (info.kind == LineInfo::Section && equalNoCase(info.name, section)) {
      sectionLine = i;
      break;
    }
  }
  if (sectionLine == lines_.size()) {
    // A missing section is added at the end together with the key.
    lines_.push_back("[" + std::string(section) + "]");
    lines_.push_back(std::string(key) + "=" + std::string(value));
    return true;
  }

  // New keys go after the section's last non-blank line, so blank lines that
  // separate it from the next section stay where they are.
  std::size_t insertAt = sectionLine + 1;
  for (std::size_t i = sectionLine + 1; i < lines_.size(); ++i) {
    LineInfo info = classify(lines_[i]);
    if (info.kind == LineInfo::Section) break;
    if (info.kind == LineInfo::Blank) continue;
    // A key line without '=' matches too, and is rewritten with one.
    if (equalNoCase(info.name, key)) {
      // The key keeps the spelling it has in the file.
      lines_[i] = std::string(info.name) + "=" + std::string(value);
      return true;
    }
    insertAt = i + 1;
  }
  // With lines "[s]", "a=1", "" and "[t]", a new key goes in at index 2, before the blank line.
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insertAt),
                std::string(key) + "=" + std::string(value));
  return true;
}

}  // namespace fnw::settings
