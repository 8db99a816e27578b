// INI files on disk: loading and storing an IniDocument, and the three
// private-profile calls that read or change one key of a file.
#pragma once

#include <cstddef>
#include <string>

#include "settings/ini_document.h"

namespace fnw::settings {

enum class IniLoad {
  Loaded,     // the file was read
  Missing,    // there is no file; `doc` is empty
  Unreadable, // the file exists but cannot be read (or is no regular file); `doc` is empty
  TooLarge    // the file is larger than kMaxIniBytes and was not read; `doc` is empty
};

// A settings file holds a few kilobytes. One far larger is not a settings
// file the program wrote, and reading it line by line would take seconds and
// gigabytes: it is refused, and left as it is.
inline constexpr std::size_t kMaxIniBytes = std::size_t{1} << 20;

IniLoad loadIniFile(const std::string& path, IniDocument& doc);

// Writes the document through a temporary file and a rename, so a failed
// write leaves the old file whole. False, with `error` set, on failure.
bool saveIniFile(const std::string& path, const IniDocument& doc, std::string* error = nullptr);

// GetPrivateProfileInt / GetPrivateProfileString: a file that cannot be read
// gives the defaults, as a missing one does.
int getPrivateProfileInt(const std::string& section, const std::string& key, int fallback,
                         const std::string& path);
std::string getPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& fallback, const std::string& path);

// WritePrivateProfileString: creates the file, section or key as needed and
// keeps the rest of the file. Unlike a silent failure, any reason the value
// did not reach the disk is returned as false with `error` set; an existing
// file that cannot be read (or is too large to read) is left alone rather
// than replaced by one key.
bool writePrivateProfileString(const std::string& section, const std::string& key,
                               const std::string& value, const std::string& path,
                               std::string* error = nullptr);

}  // namespace fnw::settings
