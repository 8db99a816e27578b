/*
 * Loads and saves an IniDocument on disk and builds the three private-profile calls on top of it.
 * Each call loads the whole file into a fresh document and reads or changes one key; a write then
 * saves the whole document again. loadIniFile resets `doc` first, so any result other than Loaded
 * leaves an empty document that answers every query with its fallback.
 */
#include "settings/ini_file.h"

#include <cstdint>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/file_io.h"

namespace fnw::settings {

IniLoad loadIniFile(const std::string& path, IniDocument& doc) {
  // Reset before reading, so that Missing, Unreadable and TooLarge all leave `doc` empty.
  doc = IniDocument();
  std::vector<uint8_t> bytes;
  const platform::ReadStatus read = platform::readWholeFile(path, bytes, 0, kMaxIniBytes);
  if (read == platform::ReadStatus::TooLarge) return IniLoad::TooLarge;
  if (read != platform::ReadStatus::Ok) {
    std::error_code ec;
    const bool exists = std::filesystem::exists(path, ec);
    // A failed read is sorted by a second check. If the file exists, or the existence check itself
    // fails, the result is Unreadable; only a confirmed absence is Missing.
    return exists || ec ? IniLoad::Unreadable : IniLoad::Missing;
  }
  doc = IniDocument::parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  return IniLoad::Loaded;
}

bool saveIniFile(const std::string& path, const IniDocument& doc, std::string* error) {
  const std::string text = doc.text();
  return platform::writeFileAtomically(path, reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                                       error);
}

int getPrivateProfileInt(const std::string& section, const std::string& key, int fallback,
                         const std::string& path) {
  IniDocument doc;
  // The load result is not needed here: every failure leaves an empty document, which returns the
  // fallback.
  loadIniFile(path, doc);
  return doc.getInt(section, key, fallback);
}

std::string getPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& fallback, const std::string& path) {
  IniDocument doc;
  loadIniFile(path, doc);
  return doc.getString(section, key, fallback);
}

bool writePrivateProfileString(const std::string& section, const std::string& key,
                               const std::string& value, const std::string& path, std::string* error) {
  IniDocument doc;
  const IniLoad load = loadIniFile(path, doc);
  // Missing is let through, so the write creates the file; the other two failures stop before an
  // empty document could replace the existing file.
  if (load == IniLoad::Unreadable || load == IniLoad::TooLarge) {
    if (error) *error = "cannot read " + path;
    return false;
  }
  if (!doc.setString(section, key, value)) {
    if (error) *error = "cannot store [" + section + "] " + key + " on one line";
    return false;
  }
  return saveIniFile(path, doc, error);
}

}  // namespace fnw::settings
