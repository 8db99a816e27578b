/*
 * Tests the Exif reader against APP1 payloads built in memory by PayloadBuilder in either byte
 * order, some then damaged byte by byte, and each read from a block of exactly its size. A table
 * of cases checks whether readExif reports a find and which orientation and date it leaves in
 * ExifFacts, covering entry types and counts, which IFDs are walked, header checks, offsets
 * leading outside the block and pointer loops. Further tests cover facts kept from an earlier
 * block, truncation at every length, bounds on the IFD walk, concurrent reads in both orders and a
 * block written by exiftool.
 */
#include "codec/exif_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"

namespace fnw {
namespace {

using exif::ByteOrder;

// ---------------------------------------------------------------------------
// A small builder of Exif APP1 payloads: IFDs laid out one after another from
// TIFF offset 8, then the out-of-line values. IFD 0 is the first IFD.

struct Entry {
  // Tag, type and count are written into the entry exactly as given, so cases can set types and
  // counts the reader should refuse.
  uint16_t tag = 0;
  uint16_t type = 0;
  uint32_t count = 0;
  uint32_t value = 0;     // used when neither `data` nor `pointsTo` is set
  std::string data;       // out-of-line value; the field gets its offset
  int pointsTo = -1;      // index of an IFD; the field gets its offset
};

struct Ifd {
  std::vector<Entry> entries;
  int next = -1;  // IFD linked as the next IFD (the thumbnail's place)
};

// The default SHORT with count 1 makes build() store the value left-justified in the entry's value
// field.
Entry orientation(uint16_t v, uint16_t type = exif::kTypeShort, uint32_t count = 1) {
  return {exif::kTagOrientation, type, count, v, {}, -1};
}
// Count 20 is nineteen characters plus the NUL; any non-empty text is stored out of line, so the
// entry always holds an offset.
Entry date(const std::string& text, uint32_t count = 20, uint16_t type = exif::kTypeAscii) {
  return {exif::kTagDateTimeOriginal, type, count, 0, text, -1};
}
Entry pointer(int ifd) { return {exif::kTagExifIfdPointer, exif::kTypeLong, 1, 0, {}, ifd}; }
// The offset is written as given, so it can point outside the payload.
Entry rawPointer(uint32_t offset) { return {exif::kTagExifIfdPointer, exif::kTypeLong, 1, offset, {}, -1}; }
Entry filler() { return {305, exif::kTypeShort, 1, 0, {}, -1}; }  // a tag nobody wants

// Nineteen characters plus NUL, twenty bytes in all, matching the default count of date().
const std::string kDate = std::string("2021:03:04 05:06:07") + '\0';

class PayloadBuilder {
 public:
  explicit PayloadBuilder(ByteOrder order) : order_(order) {}

  // First pass: each IFD takes 2 + 12 * entries + 4 bytes from offset 8, so an IFD0 with two
  // entries puts the next IFD at 8 + 2 + 24 + 4 = 38. Out-of-line data is then appended after the
  // last IFD in entry order; all offsets count from the TIFF header.
  std::vector<uint8_t> build(const std::vector<Ifd>& ifds) {
    std::vector<uint32_t> ifdOffset;
    uint32_t at = 8;
    for (const Ifd& ifd : ifds) {
      ifdOffset.push_back(at);
      at += 2 + 12 * static_cast<uint32_t>(ifd.entries.size()) + 4;
    }
    tiff_.assign(at, 0);
    // Byte-order mark "II" or "MM", the magic 42 and the first IFD placed at offset 8.
    tiff_[0] = tiff_[1] = order_ == ByteOrder::Little ? 'I' : 'M';
    put16(2, 42);
    put32(4, 8);
    for (std::size_t i = 0; i < ifds.size(); ++i) {
      uint32_t p = ifdOffset[i];
      put16(p, static_cast<uint16_t>(ifds[i].entries.size()));
      p += 2;
      for (const Entry& e : ifds[i].entries) {
        put16(p, e.tag);
        put16(p + 2, e.type);
        put32(p + 4, e.count);
        if (!e.data.empty()) {
          // The current size is the offset the data is about to be appended at.
          put32(p + 8, static_cast<uint32_t>(tiff_.size()));
          tiff_.insert(tiff_.end(), e.data.begin(), e.data.end());
        } else if (e.pointsTo >= 0) {
          put32(p + 8, ifdOffset[static_cast<std::size_t>(e.pointsTo)]);
        } else if (e.type == exif::kTypeShort && e.count == 1) {
          // The two bytes after the value stay zero from the assign above.
          put16(p + 8, static_cast<uint16_t>(e.value));  // left-justified
        } else {
          put32(p + 8, e.value);
        }
        p += 12;
      }
      // A link of 0 ends the chain.
      put32(p, ifds[i].next >= 0 ? ifdOffset[static_cast<std::size_t>(ifds[i].next)] : 0);
    }
    // Only the four signature letters are copied; the rest of the prefix before kTiffStart stays
    // zero.
    std::vector<uint8_t> payload(exif::kTiffStart + tiff_.size(), 0);  // "Exif" 00 00, TIFF
    const std::string signature = "Exif";
    std::copy(signature.begin(), signature.end(), payload.begin());
    std::copy(tiff_.begin(), tiff_.end(), payload.begin() + exif::kTiffStart);
    return payload;
  }

 private:
  void put16(uint32_t at, uint16_t v) {
    if (order_ == ByteOrder::Little) {
      tiff_[at] = static_cast<uint8_t>(v);
      tiff_[at + 1] = static_cast<uint8_t>(v >> 8);
    } else {
      tiff_[at] = static_cast<uint8_t>(v >> 8);
      tiff_[at + 1] = static_cast<uint8_t>(v);
    }
  }
  // Built from two put16 halves; the low half goes first for little-endian order, the high half
  // first for big-endian.
  void put32(uint32_t at, uint32_t v) {
    if (order_ == ByteOrder::Little) {
      put16(at, static_cast<uint16_t>(v));
      put16(at + 2, static_cast<uint16_t>(v >> 16));
    } else {
      put16(at, static_cast<uint16_t>(v >> 16));
      put16(at + 2, static_cast<uint16_t>(v));
    }
  }

  ByteOrder order_;
  std::vector<uint8_t> tiff_;
};

// A fresh builder per payload, since build() keeps the TIFF bytes in the builder.
std::vector<uint8_t> payload(ByteOrder order, const std::vector<Ifd>& ifds) {
  return PayloadBuilder(order).build(ifds);
}

// Fillers come first and the wanted entry last, so withFillers(99, e) gives an IFD of 100 entries
// with e as the hundredth.
Ifd withFillers(int fillers, Entry last) {
  Ifd ifd{std::vector<Entry>(static_cast<std::size_t>(fillers), filler()), -1};
  ifd.entries.push_back(std::move(last));
  return ifd;
}

// Reads a payload held in a block of exactly its size, so that the sanitizers
// see any read past its end.
bool readExact(const std::vector<uint8_t>& bytes, std::size_t size, ExifFacts& facts) {
  // size may be shorter than the payload for truncation tests; a size of 0 passes a null pointer.
  std::vector<uint8_t> exact(bytes.begin(), bytes.begin() + static_cast<long>(size));
  return readExif(exact.empty() ? nullptr : exact.data(), size, facts);
}

// ---------------------------------------------------------------------------

struct ExifCase {
  const char* name;
  ByteOrder order;
  std::vector<Ifd> ifds;
  std::function<void(std::vector<uint8_t>&)> damage;  // applied after building
  // Expected return of readExif; orientation 0 and an empty date mean the fact was left untouched.
  bool found;
  uint16_t orientation;
  std::string date;
};

const ByteOrder II = ByteOrder::Little;
const ByteOrder MM = ByteOrder::Big;

// Always big-endian, so it is only applied to MM payloads here.
void put32be(std::vector<uint8_t>& p, std::size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[at + static_cast<std::size_t>(i)] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// In the cases, {{{e}}} is a one-IFD list whose IFD holds the single entry e, and {{}} is one
// empty IFD; dateA and dateB are both 20 bytes for the "later date wins" case.
std::vector<ExifCase> exifCases() {
  const std::string dateA = std::string("2001:01:01 01:01:01") + '\0';
  const std::string dateB = std::string("2002:02:02 02:02:02") + '\0';
  // Damage offsets count the TIFF header from byte 6: 10 is the first-IFD offset, 9 the low byte
  // of the big-endian magic, 6 + 8 + 1 the low byte of IFD0's entry count, and 6 + 8 + 2 + 8 the
  // value field of IFD0's first entry. DateStraddlesEnd points the 20-byte date 19 bytes before
  // the end.
  return {
      {"MmOrientationInIfd0", MM, {{{orientation(6)}}}, nullptr, true, 6, ""},
      {"IiOrientationInIfd0", II, {{{orientation(3)}}}, nullptr, true, 3, ""},
      {"OrientationAsLongIgnoredII", II, {{{orientation(6, exif::kTypeLong)}}}, nullptr, false, 0, ""},
      {"OrientationAsLongIgnoredMM", MM, {{{orientation(6, exif::kTypeLong)}}}, nullptr, false, 0, ""},
      {"OrientationCountTwoIgnored", II, {{{orientation(6, exif::kTypeShort, 2)}}}, nullptr, false, 0, ""},
      {"DateInExifIfdII", II, {{{pointer(1)}}, {{date(kDate)}}}, nullptr, true, 0, "2021:03:04 05:06:07"},
      {"DateInExifIfdMM", MM, {{{pointer(1)}}, {{date(kDate)}}}, nullptr, true, 0, "2021:03:04 05:06:07"},
      {"DateDirectlyInIfd0", MM, {{{date(kDate)}}}, nullptr, true, 0, "2021:03:04 05:06:07"},
      {"DateCount19Ignored", II, {{{pointer(1)}}, {{date(kDate.substr(0, 19), 19)}}}, nullptr, false, 0, ""},
      {"DateCount21Ignored", II, {{{pointer(1)}}, {{date(kDate + "x", 21)}}}, nullptr, false, 0, ""},
      {"DateOfTypeUndefinedIgnored", II, {{{date(kDate, 20, 7)}}}, nullptr, false, 0, ""},
      {"DateWithEarlyZeroStopsThere", II, {{{date(std::string("2021:03:04") + std::string(10, '\0'))}}},
       nullptr, true, 0, "2021:03:04"},
      {"DateWithoutTerminatorKeeps19Chars", II, {{{date("2021:03:04 05:06:07Z")}}}, nullptr, true, 0,
       "2021:03:04 05:06:07"},
      {"BothFactsFromBothIfds", MM, {{{orientation(8), pointer(1)}}, {{date(kDate)}}}, nullptr, true, 8,
       "2021:03:04 05:06:07"},
      // The Exif IFD is walked at the place of its pointer entry.
      {"ExifIfdAfterEarlierEntryWins", II, {{{orientation(3), pointer(1)}}, {{orientation(8)}}}, nullptr,
       true, 8, ""},
      {"EntryAfterPointerWins", II, {{{pointer(1), orientation(3)}}, {{orientation(8)}}}, nullptr, true, 3,
       ""},
      {"LaterDateWins", MM, {{{date(dateA), pointer(1)}}, {{date(dateB)}}}, nullptr, true, 0,
       "2002:02:02 02:02:02"},
      {"HundredEntriesRead", II, {withFillers(99, orientation(5))}, nullptr, true, 5, ""},
      {"HundredAndOneEntriesRejected", II, {withFillers(100, orientation(5))}, nullptr, false, 0, ""},
      {"LongExifIfdSkippedIfd0Kept", MM,
       {{{orientation(6), pointer(1)}}, withFillers(100, date(kDate))}, nullptr, true, 6, ""},
      {"NextIfdLinkNotFollowed", II, {{{}, 1}, {{orientation(6)}}}, nullptr, false, 0, ""},
      {"EmptyIfd0", II, {{}}, nullptr, false, 0, ""},
      // Header checks.
      {"NotExifSignature", II, {{{orientation(6)}}}, [](auto& p) { p[5] = 'x'; }, false, 0, ""},
      {"MixedByteOrderMark", II, {{{orientation(6)}}}, [](auto& p) { p[7] = 'M'; }, false, 0, ""},
      {"Magic43", MM, {{{orientation(6)}}}, [](auto& p) { p[9] = 43; }, false, 0, ""},
      // Offsets that lead outside the block.
      {"FirstIfdPastEnd", MM, {{{orientation(6)}}},
       [](auto& p) { put32be(p, 10, static_cast<uint32_t>(p.size())); }, false, 0, ""},
      {"FirstIfdHugeOffset", MM, {{{orientation(6)}}}, [](auto& p) { put32be(p, 10, 0xFFFFFFFEu); }, false,
       0, ""},
      {"ExifPointerHugeOffset", II, {{{orientation(2), rawPointer(0xFFFFFFF0u)}}}, nullptr, true, 2, ""},
      {"DateOffsetHuge", MM, {{{date(kDate)}}},
       [](auto& p) { put32be(p, 6 + 8 + 2 + 8, 0xFFFFFFF0u); }, false, 0, ""},
      {"DateStraddlesEnd", MM, {{{date(kDate)}}},
       [](auto& p) { put32be(p, 6 + 8 + 2 + 8, static_cast<uint32_t>(p.size() - 6 - 19)); }, false, 0, ""},
      {"EntriesPastEndNotRead", MM, {{{orientation(4)}}},
       [](auto& p) { p[6 + 8 + 1] = 50; }, true, 4, ""},  // claims 50 entries, holds 1
      // Pointer loops end, and what lies on the loop is still found.
      {"PointerToItself", II, {{{orientation(6), pointer(0)}}}, nullptr, true, 6, ""},
      {"ExifIfdPointsBackToIfd0", MM, {{{pointer(1)}}, {{date(kDate), pointer(0)}}}, nullptr, true, 0,
       "2021:03:04 05:06:07"},
      {"ExifIfdPointsToItself", II, {{{orientation(7), pointer(1)}}, {{pointer(1), date(kDate)}}}, nullptr,
       true, 7, "2021:03:04 05:06:07"},
  };
}

void PrintTo(const ExifCase& c, std::ostream* os) { *os << c.name; }

class ExifTable : public ::testing::TestWithParam<ExifCase> {};

TEST_P(ExifTable, FactsFound) {
  const ExifCase& c = GetParam();
  std::vector<uint8_t> p = payload(c.order, c.ifds);
  if (c.damage) c.damage(p);
  ExifFacts facts;
  // The whole payload is read; truncation is tested separately.
  EXPECT_EQ(readExact(p, p.size(), facts), c.found);
  EXPECT_EQ(facts.orientation, c.orientation);
  EXPECT_EQ(facts.date, c.date);
}

INSTANTIATE_TEST_SUITE_P(Payloads, ExifTable, ::testing::ValuesIn(exifCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Blocks are read one after another into the same facts, so a failed read or a missing fact must
// leave the values already there.
TEST(ExifReader, OnlyFoundFactsAreSetSoAnEarlierBlockSurvives) {
  ExifFacts facts;
  facts.date = "1999:12:31 23:59:59";
  facts.orientation = 3;
  auto orientationOnly = payload(II, {{{orientation(6)}}});
  EXPECT_TRUE(readExif(orientationOnly.data(), orientationOnly.size(), facts));
  EXPECT_EQ(facts.orientation, 6);
  EXPECT_EQ(facts.date, "1999:12:31 23:59:59");

  auto notExif = orientationOnly;
  notExif[0] = 'X';
  EXPECT_FALSE(readExif(notExif.data(), notExif.size(), facts));
  // A null block with size 0 also returns false and changes nothing.
  EXPECT_FALSE(readExif(nullptr, 0, facts));
  EXPECT_EQ(facts.orientation, 6);
  EXPECT_EQ(facts.date, "1999:12:31 23:59:59");
}

// Every prefix of a block is read without reading past its end, and a fact is
// found exactly when every byte it needs is inside the prefix.
TEST(ExifReader, TruncatedAtEveryLength) {
  for (ByteOrder order : {II, MM}) {
    // IFD0 at 8: orientation entry, pointer entry; Exif IFD; the date last.
    const std::vector<uint8_t> p = payload(order, {{{orientation(6), pointer(1)}}, {{date(kDate)}}});
    // 6 + 8 + 2 + 12 = 28: the TIFF start, IFD0's offset, its count and its first whole entry,
    // after which the orientation is readable.
    const std::size_t orientationEnd = 6 + 8 + 2 + 12;
    for (std::size_t len = 0; len <= p.size(); ++len) {
      SCOPED_TRACE(testing::Message() << "length " << len);
      ExifFacts facts;
      bool found = readExact(p, len, facts);
      EXPECT_EQ(facts.orientation, len >= orientationEnd ? 6 : 0);
      // The date bytes are the last ones appended, so only the full payload holds all twenty.
      EXPECT_EQ(facts.date, len == p.size() ? "2021:03:04 05:06:07" : "");
      // A find is reported whenever the orientation is there, even though the date is not.
      EXPECT_EQ(found, len >= orientationEnd);
    }
  }
}

// Damaged pointers must not make the walk loop or multiply: an IFD is entered
// once per walk, and the number of IFDs entered is bounded.
TEST(ExifWalker, EveryIfdEnteredOnceAndChainsBounded) {
  // Counts the entries handed to the callback, across every IFD the walk enters.
  auto countVisits = [](const std::vector<uint8_t>& p) {
    exif::ExifBlock block;
    EXPECT_TRUE(block.open(p.data(), p.size()));
    std::size_t visits = 0;
    EXPECT_EQ(block.walkIfds([&](const exif::IfdEntry&) { ++visits; }), exif::WalkResult::Walked);
    return visits;
  };

  // Three IFDs, each with 100 pointers to the next one: walking every pointer
  // would visit 100 + 100^2 + 100^3 entries.
  std::vector<Ifd> fan(3);
  // IFD i points to IFD i + 1 and the last points back to 0; entering each of the three once gives
  // 3 * 100 = 300 entries.
  for (int i = 0; i < 3; ++i) fan[static_cast<std::size_t>(i)].entries.assign(100, pointer(i < 2 ? i + 1 : 0));
  EXPECT_EQ(countVisits(payload(II, fan)), 300u);

  // A long chain of distinct IFDs, each pointing to the next.
  std::vector<Ifd> chain(200);
  // A ring of 200 one-entry IFDs, so the count of entries equals the count of IFDs entered and can
  // be checked against kMaxIfds.
  for (int i = 0; i < 200; ++i) chain[static_cast<std::size_t>(i)].entries = {pointer((i + 1) % 200)};
  std::size_t visits = countVisits(payload(MM, chain));
  EXPECT_GE(visits, 2u);
  EXPECT_LE(visits, exif::kMaxIfds);
}

TEST(ExifWalker, ReportsWhyTheFirstIfdWasNotRead) {
  exif::ExifBlock block;
  auto walk = [&](const std::vector<uint8_t>& p) {
    EXPECT_TRUE(block.open(p.data(), p.size()));
    return block.walkIfds([](const exif::IfdEntry&) {});
  };
  // 101 entries in IFD0 is more than the walk accepts.
  EXPECT_EQ(walk(payload(II, {withFillers(100, orientation(1))})), exif::WalkResult::FirstIfdTooLong);
  auto outside = payload(MM, {{{orientation(1)}}});
  // First IFD offset 0x10000 lies far past the end of this small payload.
  put32be(outside, 10, 0x10000);
  EXPECT_EQ(walk(outside), exif::WalkResult::FirstIfdOutside);
  // An empty IFD0 still counts as walked.
  EXPECT_EQ(walk(payload(II, {{}})), exif::WalkResult::Walked);
}

// The byte order belongs to each walk, so blocks of both orders can be read
// at the same time.
TEST(ExifReader, BlocksOfBothOrdersReadConcurrently) {
  const auto little = payload(II, {{{orientation(6), pointer(1)}}, {{date(kDate)}}});
  const auto big = payload(MM, {{{orientation(8)}}});
  // Each thread gets its own counter, so the only state the two threads share is whatever the
  // reader itself keeps.
  auto reader = [](const std::vector<uint8_t>& p, uint16_t want, int* wrong) {
    for (int i = 0; i < 3000; ++i) {
      ExifFacts facts;
      readExif(p.data(), p.size(), facts);
      if (facts.orientation != want) ++*wrong;
    }
  };
  int wrongLittle = 0, wrongBig = 0;
  // std::cref passes the payloads by reference; they outlive both threads because of the joins
  // below.
  std::thread a(reader, std::cref(little), 6, &wrongLittle);
  std::thread b(reader, std::cref(big), 8, &wrongBig);
  a.join();
  b.join();
  EXPECT_EQ(wrongLittle, 0);
  EXPECT_EQ(wrongBig, 0);
}

// ---------------------------------------------------------------------------
// A block written by exiftool into a cjpeg picture.

// Payload of the first APP1 "Exif" segment, found by walking the markers.
std::vector<uint8_t> exifSegmentOf(const std::vector<uint8_t>& file) {
  // The file must start with the start-of-image marker FF D8.
  if (file.size() < 4 || file[0] != 0xFF || file[1] != 0xD8) return {};
  std::size_t pos = 2;
  while (pos + 4 <= file.size() && file[pos] == 0xFF) {
    const uint8_t marker = file[pos + 1];
    if (marker == 0xDA || marker == 0xD9) break;  // scan data or end: no more headers
    // The big-endian length counts its own two bytes, so the payload is length - 2 bytes starting
    // at pos + 4.
    const std::size_t length = static_cast<std::size_t>(file[pos + 2] << 8 | file[pos + 3]);
    // A length too short to count itself or running past the file ends the search.
    if (length < 2 || pos + 2 + length > file.size()) break;
    const uint8_t* payload = file.data() + pos + 4;
    // Length of at least 8 ensures the six signature bytes lie inside the payload.
    if (marker == 0xE1 && length >= 8 && std::string(payload, payload + 6) == std::string("Exif\0\0", 6)) {
      return {payload, payload + (length - 2)};
    }
    // Skip the marker's two bytes and its length-counted body to reach the next marker.
    pos += 2 + length;
  }
  return {};
}

TEST(ExifReader, BlockWrittenByExiftool) {
  const auto file = test::readFile(test::fixture("exif_o6_date.jpg"));
  ASSERT_FALSE(file.empty()) << "fixture missing";
  const auto app1 = exifSegmentOf(file);
  ASSERT_FALSE(app1.empty());
  ExifFacts facts;
  EXPECT_TRUE(readExact(app1, app1.size(), facts));
  EXPECT_EQ(facts.orientation, 6);
  EXPECT_EQ(facts.date, "2021:03:04 05:06:07");
}

}  // namespace
}  // namespace fnw
