/*
 * Tests the INI text model and the path-based calls built on it. IniDocument::parse turns text
 * into a document that getInt and getString read with a default, setString edits in place, and
 * text() renders back. setString returns false and leaves the text unchanged when a name or value
 * would not read back as written. getPrivateProfileInt, getPrivateProfileString,
 * writePrivateProfileString and loadIniFile work on a file path: a missing file reads as defaults
 * and is created by the first write, while a path that cannot be read as a file is reported and
 * kept.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "settings/ini_document.h"
#include "settings/ini_file.h"
#include "test_support.h"

namespace fnw::settings {
namespace {

// Each value is trimmed and unquoted, then its leading integer is read. "12px" gives 12 and "abc"
// gives 0, because no digit leads. An empty value and a line without '=' both fall back to the
// default 9.
TEST(IniDocument, IntegerReadingAsGetPrivateProfileInt) {
  auto doc = IniDocument::parse(
      "[S]\r\n"
      "Plain=100\r\n"
      "Trailing=12px\r\n"
      "Negative=-40\r\n"
      "Word=abc\r\n"
      "Empty=\r\n"
      "Spaced  =   77   \r\n"
      "Quoted=\"15\"\r\n"
      "NoEquals\r\n");
  EXPECT_EQ(doc.getInt("S", "Plain", 9), 100);
  EXPECT_EQ(doc.getInt("S", "Trailing", 9), 12);
  EXPECT_EQ(doc.getInt("S", "Negative", 9), -40);
  EXPECT_EQ(doc.getInt("S", "Word", 9), 0);
  // An empty value counts as absent for the integer call.
  EXPECT_EQ(doc.getInt("S", "Empty", 9), 9);
  EXPECT_EQ(doc.getInt("S", "NoEquals", 9), 9);
  // Blanks around both the key and the value are dropped before the name is matched and the number
  // read.
  EXPECT_EQ(doc.getInt("S", "Spaced", 9), 77);
  EXPECT_EQ(doc.getInt("S", "Quoted", 9), 15);
  EXPECT_EQ(doc.getInt("S", "Missing", -3), -3);
  EXPECT_EQ(doc.getInt("Other", "Plain", 9), 9);
}

// Quotes are stripped only after trimming and only as a matching pair, so "\" padded \"" keeps its
// inner blanks while "\"x" and a lone "\"" come back unchanged.
TEST(IniDocument, StringReadingTrimsAndUnquotes) {
  auto doc = IniDocument::parse(
      "[S]\n"
      "  Path =  C:\\a b\\c  \n"
      "Empty=\n"
      "Dq=\" padded \"\n"
      "Sq='x'\n"
      "Unbalanced=\"x\n"
      "Lone=\"\n"
      "Eq=a=b\n");
  EXPECT_EQ(doc.getString("S", "Path", "d"), "C:\\a b\\c");
  // Found but empty gives "", not the default (unlike the integer call).
  EXPECT_EQ(doc.getString("S", "Empty", "d"), "");
  EXPECT_EQ(doc.getString("S", "Dq", "d"), " padded ");
  EXPECT_EQ(doc.getString("S", "Sq", "d"), "x");
  EXPECT_EQ(doc.getString("S", "Unbalanced", "d"), "\"x");
  EXPECT_EQ(doc.getString("S", "Lone", "d"), "\"");
  // Only the first '=' splits key from value, so "Eq=a=b" yields "a=b".
  EXPECT_EQ(doc.getString("S", "Eq", "d"), "a=b");
  // The default is trimmed too: "dflt  " comes back as "dflt".
  EXPECT_EQ(doc.getString("S", "Missing", "dflt  "), "dflt");
}

// Section names match without case and with blanks inside the brackets trimmed, so "[ fnwy ]" is
// "Fnwy". A later section of the same name is not read.
TEST(IniDocument, NamesIgnoreCaseAndOnlyTheFirstSectionOfANameCounts) {
  auto doc = IniDocument::parse(
      "Loose=1\n"
      "[ fnwy ]\n"
      "mfleft=5\n"
      "[USER]\n"
      "Late=3\n"
      "[Fnwy]\n"
      "Second=2\n");
  EXPECT_EQ(doc.getInt("Fnwy", "MFLeft", 0), 5);
  EXPECT_EQ(doc.getInt("user", "LATE", 0), 3);
  EXPECT_EQ(doc.getInt("Fnwy", "Second", -1), -1);
  // Keys before the first section belong to no section.
  EXPECT_EQ(doc.getInt("Fnwy", "Loose", -1), -1);

  // An existing key keeps the spelling it has in the file ("mfleft=9"). A new key goes into the
  // first section of that name, even though the later "[Fnwy]" already holds "Second".
  ASSERT_TRUE(doc.setString("FNWY", "MFLEFT", "9"));
  ASSERT_TRUE(doc.setString("FNWY", "Second", "8"));
  EXPECT_EQ(doc.text(),
            "Loose=1\n[ fnwy ]\nmfleft=9\nSecond=8\n[USER]\nLate=3\n[Fnwy]\nSecond=2\n");
}

TEST(IniDocument, WritingKeepsEverythingElseInPlace) {
  auto doc = IniDocument::parse(
      "; written by hand\r\n"
      "[Fnwy]\r\n"
      "MFTop=1\r\n"
      "Custom = keep me \r\n"
      "MFLeft=2\r\n"
      "\r\n"
      "[Other]\r\n"
      "X=y\r\n");
  // The changed key is rewritten in its own line, and a new key goes after the section's last key
  // line, before the blank line. A new section is added at the end. Comments and "Custom = keep me
  // " stay byte for byte.
  ASSERT_TRUE(doc.setString("Fnwy", "MFLeft", "300"));
  ASSERT_TRUE(doc.setString("Fnwy", "MFRight", "640"));
  ASSERT_TRUE(doc.setString("Other", "Z", ""));
  ASSERT_TRUE(doc.setString("User", "JpegExt", "jpg"));
  EXPECT_EQ(doc.text(),
            "; written by hand\r\n"
            "[Fnwy]\r\n"
            "MFTop=1\r\n"
            "Custom = keep me \r\n"
            "MFLeft=300\r\n"
            "MFRight=640\r\n"
            "\r\n"
            "[Other]\r\n"
            "X=y\r\n"
            "Z=\r\n"
            "[User]\r\n"
            "JpegExt=jpg\r\n");
}

TEST(IniDocument, KeepsLineEndingAndByteOrderMark) {
  // A file using "\n" keeps "\n", and the unterminated last line gets one when rewritten.
  auto unix = IniDocument::parse("[A]\nk=1");
  ASSERT_TRUE(unix.setString("A", "k", "2"));
  EXPECT_EQ(unix.text(), "[A]\nk=2\n");

  // The byte order mark is skipped when matching "[A]" and kept in text().
  auto bom = IniDocument::parse("\xEF\xBB\xBF[A]\r\nk=1\r\n");
  EXPECT_EQ(bom.getInt("A", "k", 0), 1);
  EXPECT_EQ(bom.text(), "\xEF\xBB\xBF[A]\r\nk=1\r\n");

  // An empty document writes "\r\n" line ends.
  IniDocument fresh;
  ASSERT_TRUE(fresh.setString("A", "k", "1"));
  EXPECT_EQ(fresh.text(), "[A]\r\nk=1\r\n");
}

// Refused here: a value holding a line break, a key that is empty, holds '=' or starts with '[',
// and a section holding ']'. Each would change what is read back. The text is compared afterwards
// to show that no refusal leaves a partial edit.
TEST(IniDocument, RefusesWhatWouldNotReadBackAndChangesNothing) {
  auto doc = IniDocument::parse("[A]\r\nk=1\r\n");
  const std::string before = doc.text();
  EXPECT_FALSE(doc.setString("A", "k", "x\r\n[A]\r\nk=evil"));
  EXPECT_FALSE(doc.setString("A", "k", "x\ny"));
  EXPECT_FALSE(doc.setString("A", "a=b", "1"));
  EXPECT_FALSE(doc.setString("A", "", "1"));
  EXPECT_FALSE(doc.setString("A", "[k", "1"));
  EXPECT_FALSE(doc.setString("A]", "k", "1"));
  EXPECT_EQ(doc.text(), before);
}

// For a missing file the readers return their defaults and loadIniFile says Missing. The third
// write matches "fnwy/mfbottom" without case, so the file keeps one "MFBottom" line, spelled as
// first written.
TEST(IniFile, MissingFileGivesDefaultsAndWritingCreatesIt) {
  const std::string path = test::tempDir() + "/new.ini";
  EXPECT_EQ(getPrivateProfileInt("Fnwy", "MFBottom", 460, path), 460);
  EXPECT_EQ(getPrivateProfileString("User", "JpegExt", "jpg", path), "jpg");
  IniDocument doc;
  EXPECT_EQ(loadIniFile(path, doc), IniLoad::Missing);

  std::string error;
  ASSERT_TRUE(writePrivateProfileString("Fnwy", "MFBottom", "500", path, &error)) << error;
  ASSERT_TRUE(writePrivateProfileString("User", "JpegExt", "jpeg", path, &error)) << error;
  ASSERT_TRUE(writePrivateProfileString("fnwy", "mfbottom", "510", path, &error)) << error;
  EXPECT_EQ(getPrivateProfileInt("Fnwy", "MFBottom", 460, path), 510);
  const auto bytes = test::readFile(path);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "[Fnwy]\r\nMFBottom=510\r\n[User]\r\nJpegExt=jpeg\r\n");
}

TEST(IniFile, WriteFailuresAreReported) {
  const std::string dir = test::tempDir();
  std::string error;
  EXPECT_FALSE(writePrivateProfileString("A", "k", "1", dir + "/no/such/folder.ini", &error));
  EXPECT_FALSE(error.empty());

  // A path that exists but cannot be read as a file is neither replaced nor
  // taken for an empty file.
  std::filesystem::create_directory(dir + "/taken.ini");
  IniDocument doc;
  EXPECT_EQ(loadIniFile(dir + "/taken.ini", doc), IniLoad::Unreadable);
  error.clear();
  EXPECT_FALSE(writePrivateProfileString("A", "k", "1", dir + "/taken.ini", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(std::filesystem::is_directory(dir + "/taken.ini"));
}

}  // namespace
}  // namespace fnw::settings
