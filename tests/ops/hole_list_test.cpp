// Hole-list files: the bytes on disk, reading them back, the reading rules
// and the batch's use of a list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec/message_sink.h"
#include "ops/hole_list.h"
#include "ops/pixel_pictures.h"
#include "test_support.h"

namespace fnw {
namespace {

using test::readFile;
using test::tempDir;

std::string readText(const std::string& path) {
  const std::vector<uint8_t> b = readFile(path);
  return std::string(b.begin(), b.end());
}

void writeText(const std::string& path, const std::string& text) {
  test::writeFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

using test::flatPicture;

HoleEntry entry(int x, int y, int size) {
  HoleEntry e;
  e.x = x;
  e.y = y;
  e.size = e.size2 = size;
  return e;
}

struct Xys {
  int x, y, size;
  bool operator==(const Xys&) const = default;
};
std::vector<Xys> summary(const std::vector<HoleEntry>& entries) {
  std::vector<Xys> out;
  for (const HoleEntry& e : entries) out.push_back({e.x, e.y, e.size});
  return out;
}
std::ostream& operator<<(std::ostream& os, const Xys& v) {
  return os << "(" << v.x << "," << v.y << " size " << v.size << ")";
}

std::vector<HoleListLine> parsed(const std::string& text, bool* ok = nullptr) {
  std::vector<HoleListLine> lines;
  const bool r = parseHoleList(text, lines);
  if (ok) *ok = r;
  return lines;
}

TEST(HoleList, BytesOnDiskAreRowFirstWithCrLf) {
  const std::string path = tempDir() + "/list.aul";
  CollectingSink sink;
  ASSERT_TRUE(saveHoleList(path, {entry(10, 12, 3), entry(5, 7, 0), entry(1000, 2, 10)}, sink));
  EXPECT_EQ(readText(path), "FNWY-ANA-100\r\n12,10,3,3\r\n2,1000,10,10\r\n");

  // A list without a size to write holds only the header.
  ASSERT_TRUE(saveHoleList(path, {entry(3, 4, 0)}, sink));
  EXPECT_EQ(readText(path), "FNWY-ANA-100\r\n");
  EXPECT_TRUE(sink.messages.empty());
}

TEST(HoleList, WrittenAndReadBackGivesTheSameEntries) {
  const std::string path = tempDir() + "/list.aul";
  const std::vector<HoleEntry> written = {entry(10, 12, 3), entry(40, 30, 1), entry(63, 47, 2),
                                          entry(0, 0, 1)};
  CollectingSink sink;
  ASSERT_TRUE(saveHoleList(path, written, sink));
  const PixelImage pic = flatPicture(64, 48, 90);
  std::vector<HoleEntry> read;
  ASSERT_TRUE(loadHoleList(path, pic, read, sink));
  // (63, 47) at size 2 would reach past the picture: not loaded.
  EXPECT_EQ(summary(read), (std::vector<Xys>{{10, 12, 3}, {40, 30, 1}, {0, 0, 1}}));
  for (const HoleEntry& e : read) {
    EXPECT_EQ(e.pixels.width, e.size) << "corrected at once";
    EXPECT_EQ(e.size2, e.size);
  }
  EXPECT_TRUE(sink.messages.empty());
}

TEST(HoleList, HeaderTest) {
  struct Case {
    std::string text;
    bool accepted;
  } cases[] = {
      {"FNWY-ANA-100\r\n1,2,3,3\r\n", true},
      {"FNWY-ANA-100\n1,2,3,3\n", true},         // bare line feeds
      {"FNWY-ANA-100\n", true},
      {"FNWY-ANA-100", false},                   // no line feed after the header
      {"FNWY-ANA-100 \n1,2,3,3\n", false},
      {"FNWY-ANA-10\n1,2,3,3\n", false},
      {"fnwy-ana-100\n", false},
      {"FNWY-ANA-100\r\r\n", false},             // only the CR before the LF goes
      {"", false},
  };
  for (const Case& c : cases) {
    bool ok = false;
    parsed(c.text, &ok);
    EXPECT_EQ(ok, c.accepted) << c.text;
  }
}

TEST(HoleList, LineRules) {
  const std::string h = "FNWY-ANA-100\n";
  struct Case {
    const char* what;
    std::string body;
    std::vector<int> sizes;  // sizes of the lines that count, in order
  } cases[] = {
      {"four numbers", "5,6,3,3\n", {3}},
      {"blanks before numbers", " 5, 6,\t3, 3\n", {3}},
      {"signs", "+5,-6,2,2\n", {2}},
      {"three numbers", "5,6,3\n", {}},
      {"blank before a comma", "5 ,6,3,3\n", {}},
      {"trailing text is ignored", "5,6,3,3,9 junk\n", {3}},
      {"last line without a line feed", "5,6,3,3", {3}},
      {"size above 10 is skipped", "5,6,11,11\n5,6,10,10\n", {10}},
      {"negative size is skipped", "5,6,-1,-1\n5,6,0,0\n", {0}},
      {"number too large", "5,99999999999,3,3\n", {}},
      {"CR LF lines", "5,6,3,3\r\n7,8,4,4\r\n", {3, 4}},
      {"empty lines count but do not parse", "\n\n5,6,1,1\n", {1}},
  };
  for (const Case& c : cases) {
    std::vector<int> sizes;
    for (const HoleListLine& l : parsed(h + c.body)) sizes.push_back(l.size);
    EXPECT_EQ(sizes, c.sizes) << c.what;
  }
  const std::vector<HoleListLine> one = parsed(h + "12,34,5,6\n");
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].y, 12);
  EXPECT_EQ(one[0].x, 34);
  EXPECT_EQ(one[0].size, 5);
  EXPECT_EQ(one[0].size2, 6);
}

TEST(HoleList, AtMostAHundredLinesAfterTheHeader) {
  std::string text = "FNWY-ANA-100\n";
  for (int i = 0; i < 120; ++i) text += std::to_string(i) + ",1,1,1\n";
  EXPECT_EQ(parsed(text).size(), 100u);

  // Lines that do not parse still count toward the hundred.
  std::string withJunk = "FNWY-ANA-100\nx\ny\n";
  for (int i = 0; i < 120; ++i) withJunk += std::to_string(i) + ",1,1,1\n";
  const std::vector<HoleListLine> lines = parsed(withJunk);
  ASSERT_EQ(lines.size(), 98u);
  EXPECT_EQ(lines.back().y, 97);

  // A line longer than 254 characters reads as two.
  const std::string longLine = "1,2,3,3" + std::string(247, ' ') + "4,5,6,6\n";
  const std::vector<HoleListLine> split = parsed("FNWY-ANA-100\n" + longLine);
  ASSERT_EQ(split.size(), 2u);
  EXPECT_EQ(split[1].y, 4);
}

TEST(HoleList, LoadFailuresAreReportedAndKeepTheList) {
  const std::string dir = tempDir();
  const PixelImage pic = flatPicture(32, 32, 90);
  std::vector<HoleEntry> list = {entry(3, 4, 1)};
  CollectingSink sink;

  EXPECT_FALSE(loadHoleList(dir + "/missing.aul", pic, list, sink));
  writeText(dir + "/bad.aul", "FNWY-ANA-101\r\n1,2,1,1\r\n");
  EXPECT_FALSE(loadHoleList(dir + "/bad.aul", pic, list, sink));
  writeText(dir + "/nolf.aul", "FNWY-ANA-100");
  EXPECT_FALSE(loadHoleList(dir + "/nolf.aul", pic, list, sink));

  EXPECT_EQ(sink.messages, (std::vector<std::string>{"リストファイル読み出しエラー",
                                                      "このファイルには対応していません",
                                                      "このファイルには対応していません"}));
  EXPECT_EQ(summary(list), (std::vector<Xys>{{3, 4, 1}}));
}

TEST(HoleList, LoadingTestsEachSquareWithBothSizes) {
  const std::string path = tempDir() + "/sizes.aul";
  // y, x, size, size2 on a 20 x 10 picture.
  writeText(path,
            "FNWY-ANA-100\n"
            "5,5,0,0\n"      // no correction: still an entry
            "0,19,1,1\n"     // last column
            "9,18,2,1\n"     // size2 1 keeps the square's height inside
            "9,18,2,2\n"     // two rows down from the last row: outside
            "5,0,3,3\n"      // reaches column -1
            "5,1,3,3\n");
  const PixelImage pic = flatPicture(20, 10, 90);
  std::vector<HoleEntry> list;
  CollectingSink sink;
  ASSERT_TRUE(loadHoleList(path, pic, list, sink));
  EXPECT_EQ(summary(list), (std::vector<Xys>{{5, 5, 0}, {19, 0, 1}, {18, 9, 2}, {1, 5, 3}}));
  EXPECT_TRUE(list[0].pixels.empty());
  // The square of (18, 9) at size 2 leaves the picture: loaded but not corrected.
  EXPECT_TRUE(list[2].pixels.empty());
  EXPECT_EQ(list[3].pixels.width, 3);
}

TEST(HoleList, BatchReadingRule) {
  const std::string dir = tempDir();
  writeText(dir + "/batch.aul",
            "FNWY-ANA-100\r\n"
            "4,4,3,3\r\n"
            "1,30,3,3\r\n"     // columns 29..31: just inside
            "0,0,3,3\r\n"      // leaves the picture: skipped
            "20,20,12,12\r\n"  // size out of range: skipped like a bad line
            "10,10,2,2\r\n"
            "12,12,0,0\r\n"    // ends the table for a picture
            "15,15,1,1\r\n");
  const std::vector<HoleEntry> table = readBatchHoleList(dir + "/batch.aul");
  EXPECT_EQ(summary(table), (std::vector<Xys>{{4, 4, 3}, {30, 1, 3}, {0, 0, 3}, {10, 10, 2},
                                              {12, 12, 0}, {15, 15, 1}}));
  const std::vector<HoleEntry> applied = batchHoleCorrections(table, flatPicture(32, 32, 60));
  EXPECT_EQ(summary(applied), (std::vector<Xys>{{4, 4, 3}, {30, 1, 3}, {10, 10, 2}}));
  for (const HoleEntry& e : applied) EXPECT_EQ(e.pixels.width, e.size);

  // Missing file or wrong header: an empty table, silently.
  EXPECT_TRUE(readBatchHoleList(dir + "/missing.aul").empty());
  writeText(dir + "/bad.aul", "FNWY-ANA-100");
  EXPECT_TRUE(readBatchHoleList(dir + "/bad.aul").empty());
}

TEST(HoleList, UnwritableFileIsReported) {
  CollectingSink sink;
  EXPECT_FALSE(saveHoleList(tempDir() + "/no/such/folder/list.aul", {entry(1, 1, 1)}, sink));
  EXPECT_EQ(sink.messages.size(), 1u);
}

}  // namespace
}  // namespace fnw

namespace fnw {
namespace {

TEST(HoleList, ArbitraryBytesAreReadSafely) {
  // Headers followed by random bytes rich in digits, commas, signs and line
  // ends: the reader never reads past its input and keeps its limits.
  const char alphabet[] = "0123456789,,,--++  \r\n\n\n\t\x00\xff" "9999999999";
  uint32_t state = 12345;
  auto next = [&] { return state = state * 1664525u + 1013904223u; };
  for (int round = 0; round < 300; ++round) {
    std::string text = round % 3 ? "FNWY-ANA-100\r\n" : "";
    const int length = static_cast<int>(next() % 4000);
    for (int i = 0; i < length; ++i) {
      text += (next() >> 8) % 7 == 0 ? static_cast<char>(next() >> 16)
                                      : alphabet[(next() >> 8) % (sizeof alphabet - 1)];
    }
    std::vector<HoleListLine> lines;
    const bool ok = parseHoleList(text, lines);
    EXPECT_EQ(ok, round % 3 != 0);
    EXPECT_LE(lines.size(), 100u);
    for (const HoleListLine& l : lines) {
      EXPECT_GE(l.size, 0);
      EXPECT_LE(l.size, 10);
    }
  }
}

}  // namespace
}  // namespace fnw
