// Reading the settings record from "Fennaway.ini" and writing it back.
#pragma once

#include <string>
#include <vector>

#include "settings/ini_document.h"
#include "settings/settings.h"

namespace fnw::settings {

// "Fennaway.ini" in the program's folder; in the current folder when the
// program's own path cannot be found out.
std::string defaultIniPath();

// Every key of the record from `doc`, missing keys at their defaults, then
// normalised. `startFolder` is the default of the four folder keys.
Settings readSettings(const IniDocument& doc, const std::string& startFolder);

// Repairs out-of-range values as the reader does after reading.
void normaliseSettings(Settings& settings);

// Sets every key except TNUseRsInt in `doc`, in the order in which the file
// is written. Keys whose value cannot be stored on one line (a folder name
// holding a line break) are left as they were and named in `rejected`.
void storeSettings(const Settings& settings, IniDocument& doc,
                   std::vector<std::string>* rejected = nullptr);

// Reads the file at `iniPath`; a missing or unreadable file gives defaults
// without a word. Also computes the contrast colour. A file too large to be a
// settings file is not read either: the defaults apply, and the result is
// false with `problem` set to the message for the user (SaveSettings will
// leave that file as it is).
bool LoadSettings(Settings& settings, const std::string& iniPath, const std::string& startFolder,
                  std::string* problem = nullptr);

// Writes every key into the file at `iniPath`, keeping its other contents.
// Returns false with `error` set when the file could not be written (a
// read-only one included), when the existing file could not be read or is
// too large (it is then left untouched), or when a key had to be left out.
bool SaveSettings(const Settings& settings, const std::string& iniPath, std::string* error = nullptr);

}  // namespace fnw::settings
