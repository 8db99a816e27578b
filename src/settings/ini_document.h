// The text of an INI file held in memory, read and changed the way the
// Windows private-profile calls read and change the file itself.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fnw::settings {

class IniDocument {
 public:
  // A new, empty document whose lines will end with `lineEnding`.
  explicit IniDocument(std::string lineEnding = "\r\n");

  // Takes the lines of a file. Either line ending is accepted; the first one
  // found is used for the whole text when it is written again.
  static IniDocument parse(std::string_view text);
  std::string text() const;

  // The raw value of the first key `key` in the first section `section`,
  // blanks around it removed; nothing when there is no such key. Names are
  // compared without regard to case, as on Windows.
  std::optional<std::string> rawValue(std::string_view section, std::string_view key) const;

  // GetPrivateProfileString: the value with a pair of enclosing quotes
  // removed, or `fallback` without its trailing blanks when the key is absent.
  std::string getString(std::string_view section, std::string_view key,
                        std::string_view fallback) const;

  // GetPrivateProfileInt: `fallback` when the key is absent or its value is
  // empty, else the leading integer of the value.
  int getInt(std::string_view section, std::string_view key, int fallback) const;

  // WritePrivateProfileString: replaces the key's value in place, or adds the
  // key at the end of its section, or adds the section at the end of the
  // text. Everything else keeps its text and order. Returns false, changing
  // nothing, when the names or the value cannot stand on one profile line
  // (a line break anywhere, '=' in the key, ']' in the section name, or
  // names that would not read back the same).
  bool setString(std::string_view section, std::string_view key, std::string_view value);

 private:
  std::vector<std::string> lines_;
  std::string lineEnding_;
  bool byteOrderMark_ = false;
};

}  // namespace fnw::settings
