/*
 * Binds every field of the Settings record to a section and key of the INI document and moves
 * values both ways. bindKeys builds a table of pointers into one record. readSettings binds that
 * table twice, once to the record being filled and once to a defaults record, and visits each pair
 * with Reader, so each key's fallback is the matching default. storeSettings visits one table with
 * Formatter and sets every written key. LoadSettings and SaveSettings wrap these steps with the
 * file load and the error reporting.
 */
#include "settings/settings_store.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <variant>

#include "platform/program_path.h"
#include "res/string_table.h"
#include "settings/ini_file.h"

namespace fnw::settings {

namespace {

constexpr const char* kFnwy = "Fnwy";
constexpr const char* kUser = "User";
constexpr const char* kBatch = "Batch";

// These tag types let the same underlying field type be read and written differently: Flag folds
// any value to 0 or 1, and the colour tags choose the case of the hexadecimal digits.
struct Flag { int* field; };
struct UpperColour { Colour* field; };
struct LowerColour { Colour* field; };
using FieldRef = std::variant<int*, Flag, std::string*, UpperColour, LowerColour, ValueList*>;

struct KeyBinding {
  const char* section;
  const char* key;
  FieldRef field;
  // False only for a key that is read but never stored.
  bool written = true;
};

// Every key bound to the fields of one record, in the order in which the file
// is written. Reading has no side effects, so the same order serves for it.
std::vector<KeyBinding> bindKeys(Settings& s) {
  // The pointers stay valid only while `s` lives. readSettings pairs two tables index by index, so
  // each entry here must keep the same place in both.
  return {
      {kFnwy, "MFTop", &s.MFTop},
      {kFnwy, "MFLeft", &s.MFLeft},
      {kFnwy, "MFBottom", &s.MFBottom},
      {kFnwy, "MFRight", &s.MFRight},
      {kFnwy, "DTTop", &s.DTTop},
      {kFnwy, "DTLeft", &s.DTLeft},
      {kFnwy, "DTBottom", &s.DTBottom},
      {kFnwy, "DTRight", &s.DTRight},
      {kFnwy, "MFMaxim", Flag{&s.MFMaxim}},
      {kFnwy, "ToolPos", &s.ToolPos},
      {kFnwy, "SpltPos", &s.SpltPos},
      {kFnwy, "SrcDir", &s.SrcDir},
      {kFnwy, "DstDir", &s.DstDir},
      {kFnwy, "DirTree", &s.DirTree},
      {kFnwy, "HoleList", &s.HoleList},
      {kFnwy, "MCCb", &s.MCCb},
      {kFnwy, "MCCr", &s.MCCr},
      {kUser, "JpegExt", &s.JpegExt},
      {kUser, "HtmlExt", &s.HtmlExt},
      {kUser, "ImgDir", &s.ImgDir},
      {kUser, "Html", Flag{&s.Html}},
      {kUser, "Progress", Flag{&s.Progress}},
      {kUser, "Optimize", Flag{&s.Optimize}},
      {kUser, "LineRST", Flag{&s.LineRST}},
      {kUser, "FixSize", Flag{&s.FixSize}},
      {kUser, "FixedWidth", &s.FixedWidth},
      {kUser, "FixedHeight", &s.FixedHeight},
      {kUser, "MgnColor", UpperColour{&s.MgnColor}},
      {kUser, "FHTH", &s.FHTH},
      {kUser, "Comment", Flag{&s.Comment}},
      {kUser, "Exif", Flag{&s.Exif}},
      {kUser, "EtcMark", Flag{&s.EtcMark}},
      {kUser, "SaveOption", Flag{&s.SaveOption}},
      {kUser, "Successive", Flag{&s.Successive}},
      {kUser, "InsTrnBG", &s.InsTrnBG},
      {kBatch, "SrcDir", &s.Batch.SrcDir},
      {kBatch, "DstDir", &s.Batch.DstDir},
      {kBatch, "Suffix", &s.Batch.Suffix},
      {kBatch, "Option", &s.Batch.Option},
      {kUser, "Sorting", &s.Sorting},
      {kFnwy, "CropX", &s.CropX},
      {kFnwy, "CropY", &s.CropY},
      {kFnwy, "CropW", &s.CropW},
      {kFnwy, "CropH", &s.CropH},
      {kUser, "DateSize", &s.DateSize},
      {kUser, "DateOrigin", &s.DateOrigin},
      {kUser, "DateOffsetX", &s.DateOffsetX},
      {kUser, "DateOffsetY", &s.DateOffsetY},
      {kUser, "DateFrame", &s.DateFrame},
      {kUser, "DateFrmWidth", &s.DateFrmWidth},
      {kUser, "DateTall", Flag{&s.DateTall}},
      {kUser, "DateBold", Flag{&s.DateBold}},
      {kUser, "DatePercent", Flag{&s.DatePercent}},
      {kUser, "DateColor", LowerColour{&s.DateColor}},
      {kUser, "BGColor", UpperColour{&s.BGColor}},
      {kUser, "InitOper", &s.InitOper},
      {kUser, "InitScale", &s.InitScale},
      {kUser, "InitCrop", Flag{&s.InitCrop}},
      {kUser, "TrpPos", &s.TrpPos},
      {kUser, "ShowPopup", Flag{&s.ShowPopup}},
      {kUser, "AutoRotate", Flag{&s.AutoRotate}},
      {kUser, "ShowExtension", Flag{&s.ShowExtension}},
      // Only someone editing the file by hand can switch this off.
      {kUser, "TNUseRsInt", Flag{&s.TNUseRsInt}, false},
      {kUser, "ResetExifOrient", Flag{&s.ResetExifOrient}},
      {kUser, "KeepThumbnail", Flag{&s.KeepThumbnail}},
  };
}

// A colour key is read as text with the default written out, then scanned;
// text that does not scan leaves 0.
Colour readColour(const IniDocument& doc, const KeyBinding& b, Colour fallback, HexCase hexCase) {
  // The fallback goes in as text, so an absent key scans the formatted default back: with
  // 0x808080, the text "808080" returns 0x808080.
  return scanHex(doc.getString(b.section, b.key, formatColour(fallback, hexCase))).value_or(0);
}

// Integer reading of one key into the matching field; the default comes from
// the same field of `defaults`.
struct Reader {
  // `fallback` must hold the same alternative as the field being visited, or std::get throws
  // bad_variant_access. The two tables come from the same bindKeys, so they always match.
  const IniDocument& doc;
  const KeyBinding& binding;
  const FieldRef& fallback;

  void operator()(int* field) const { *field = doc.getInt(binding.section, binding.key, *std::get<int*>(fallback)); }
  void operator()(Flag f) const {
    *f.field = doc.getInt(binding.section, binding.key, *std::get<Flag>(fallback).field) != 0 ? 1 : 0;
  }
  void operator()(std::string* field) const {
    *field = doc.getString(binding.section, binding.key, *std::get<std::string*>(fallback));
  }
  void operator()(UpperColour c) const {
    *c.field = readColour(doc, binding, *std::get<UpperColour>(fallback).field, HexCase::Upper);
  }
  void operator()(LowerColour c) const {
    *c.field = readColour(doc, binding, *std::get<LowerColour>(fallback).field, HexCase::Lower);
  }
  void operator()(ValueList* list) const {
    *list = parseValueList(
        doc.getString(binding.section, binding.key, formatValueList(*std::get<ValueList*>(fallback))));
  }
};

struct Formatter {
  // Produces the file text of one bound field. A Flag prints its stored integer as it is.
  std::string operator()(int* field) const { return std::to_string(*field); }
  std::string operator()(Flag f) const { return std::to_string(*f.field); }
  std::string operator()(std::string* field) const { return *field; }
  std::string operator()(UpperColour c) const { return formatColour(*c.field, HexCase::Upper); }
  std::string operator()(LowerColour c) const { return formatColour(*c.field, HexCase::Lower); }
  std::string operator()(ValueList* list) const { return formatValueList(*list); }
};

bool inRange(int value, int low, int high) { return value >= low && value <= high; }

// `far` becomes at least `near` + `minimum`, computed without overflow.
void floorExtent(int near, int& far, int minimum) {
  // The sum is widened to 64 bits because `near` close to INT_MAX plus the minimum would overflow
  // int. Example: MFLeft 100, MFRight 200 and minimum 256 make MFRight 356.
  const int64_t wanted = static_cast<int64_t>(near) + minimum;
  if (static_cast<int64_t>(far) < wanted) {
    far = static_cast<int>(std::min<int64_t>(wanted, std::numeric_limits<int>::max()));
  }
}

int normaliseDateOffset(int value) {
  // Values above 10 were stored in sixteenths by older settings.
  if (value > 10) value /= 16;
  // Example: 48 becomes 3. 200 becomes 12, which is outside 0..10, so it gives 3; any negative
  // value also gives 3.
  return inRange(value, 0, 10) ? value : 3;
}

}  // namespace

// The file name is appended with no separator added between it and the folder.
std::string defaultIniPath() { return platform::programFolder() + "Fennaway.ini"; }

void normaliseSettings(Settings& s) {
  floorExtent(s.MFLeft, s.MFRight, 256);
  floorExtent(s.MFTop, s.MFBottom, 256);
  floorExtent(s.DTLeft, s.DTRight, 128);
  floorExtent(s.DTTop, s.DTBottom, 128);
  if (!inRange(s.ToolPos, 1, 4)) s.ToolPos = 1;
  if (!inRange(s.MCCb, -128, 127)) s.MCCb = 0;
  if (!inRange(s.MCCr, -128, 127)) s.MCCr = 0;
  if (!equalNoCase(s.JpegExt, "jpg") && !equalNoCase(s.JpegExt, "jpeg") && !equalNoCase(s.JpegExt, "jpe")) {
    s.JpegExt = "jpg";
  }
  if (!equalNoCase(s.HtmlExt, "htm") && !equalNoCase(s.HtmlExt, "html")) s.HtmlExt = "htm";
  if (!inRange(s.FixedWidth, 1, 30000)) s.FixedWidth = 1024;
  if (!inRange(s.FixedHeight, 1, 30000)) s.FixedHeight = 768;
  // Most colours keep only their low 24 bits. BGColor alone is reset to grey when out of range
  // instead of being masked.
  s.MgnColor &= 0xFFFFFF;
  if (!inRange(s.FHTH, 1, 255)) s.FHTH = 200;
  if (!inRange(s.DateSize, 1, 10)) s.DateSize = 3;
  s.DateOffsetX = normaliseDateOffset(s.DateOffsetX);
  s.DateOffsetY = normaliseDateOffset(s.DateOffsetY);
  s.DateOrigin &= 3;
  // The value is taken as unsigned before the modulo, so a negative value still lands in 0..2: -1
  // becomes 4294967295 % 3, which is 0.
  s.DateFrame = static_cast<int>(static_cast<uint32_t>(s.DateFrame) % 3u);
  // Only positive widths are folded into 0..2; zero and negative widths (an edge of k pixels) pass
  // unchanged.
  if (s.DateFrmWidth > 0) s.DateFrmWidth %= 3;
  s.DateColor &= 0xFFFFFF;
  if (s.BGColor > 0xFFFFFF) s.BGColor = 0x808080;
  if (!inRange(s.InitOper, 0, 5)) s.InitOper = 0;
  if (s.InitScale != 0 && s.InitScale != 1 && s.InitScale != 2 && s.InitScale != 4 && s.InitScale != 8) {
    s.InitScale = 0;
  }
  if (!inRange(s.TrpPos, 0, 3)) s.TrpPos = 0;
}

Settings readSettings(const IniDocument& doc, const std::string& startFolder) {
  Settings defaults;
  // The four folder keys get their default here, before the copy below, so both the fallbacks and
  // the starting values hold the start folder.
  defaults.SrcDir = defaults.DstDir = startFolder;
  defaults.Batch.SrcDir = defaults.Batch.DstDir = startFolder;
  Settings settings = defaults;
  const auto fields = bindKeys(settings);
  // A second binding of the defaults record supplies each key's fallback at the same index as its
  // field.
  const auto fallbacks = bindKeys(defaults);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    std::visit(Reader{doc, fields[i], fallbacks[i].field}, fields[i].field);
  }
  // Normalisation comes before the contrast colour is computed, so that colour is taken from a
  // BGColor already within range.
  normaliseSettings(settings);
  settings.contrastColour = ContrastColour(settings.BGColor);
  return settings;
}

void storeSettings(const Settings& settings, IniDocument& doc, std::vector<std::string>* rejected) {
  Settings copy = settings;  // the bindings point into a record they may change
  for (const auto& binding : bindKeys(copy)) {
    if (!binding.written) continue;
    // setString refuses a value that cannot stand on one line. That key keeps its old text in
    // `doc` and is named, and the remaining keys are still set.
    if (!doc.setString(binding.section, binding.key, std::visit(Formatter{}, binding.field)) && rejected) {
      rejected->push_back(std::string("[") + binding.section + "] " + binding.key);
    }
  }
}

bool LoadSettings(Settings& settings, const std::string& iniPath, const std::string& startFolder,
                  std::string* problem) {
  IniDocument doc;
  const IniLoad load = loadIniFile(iniPath, doc);
  // The record is read whatever the load gave, so a failed load still yields a full, normalised
  // record of defaults.
  settings = readSettings(doc, startFolder);
  // A missing or unreadable file counts as success here; only TooLarge is reported.
  if (load != IniLoad::TooLarge) return true;
  if (problem) {
    *problem = std::string(literal::kTooLargeToRead) + "\n" + iniPath + ": over " +
               std::to_string(kMaxIniBytes >> 20) +
               " MB, not a settings file; the defaults are used and the file is left as it is";
  }
  return false;
}

bool SaveSettings(const Settings& settings, const std::string& iniPath, std::string* error) {
  IniDocument doc;
  const IniLoad load = loadIniFile(iniPath, doc);
  if (load == IniLoad::Unreadable || load == IniLoad::TooLarge) {
    // Writing now would replace whatever else the file holds.
    if (error) *error = "cannot read " + iniPath + "; settings not saved";
    return false;
  }
  std::vector<std::string> rejected;
  storeSettings(settings, doc, &rejected);
  // The file is written even when some keys were rejected; the false return below then reports the
  // partial save.
  if (!saveIniFile(iniPath, doc, error)) return false;
  if (!rejected.empty()) {
    if (error) {
      *error = "settings saved without";
      for (const auto& key : rejected) *error += " " + key;
      *error += " (value holds a line break)";
    }
    return false;
  }
  return true;
}

Colour ContrastColour(Colour colour) {
  const uint32_t red = colour & 0xFF;
  const uint32_t green = (colour >> 8) & 0xFF;
  const uint32_t blue = (colour >> 16) & 0xFF;
  // Weights of 30, 59 and 11 per hundred, with red taken from the low byte as Colour stores it.
  // Example: 0x808080 gives luma 128, so the result is white; 0xE0E0E0 gives 224, so the result is
  // black.
  const uint32_t luma = (green * 59 + blue * 11 + red * 30) / 100;
  return luma > 200 ? 0x000000 : 0xFFFFFF;
}

}  // namespace fnw::settings
