// A tiny damaged file can name a 65,500 x 65,500 frame. The system here grants
// the gigabytes such a picture needs and kills the program once they are
// written, so large blocks are first checked against the memory there is:
// the picture then fails as out of memory, with the usual messages, at once.
// The memory figure is stood in for, so these run the same on any machine.
#include <gtest/gtest.h>

#include <filesystem>
#include <cstdint>
#include <optional>
#include <vector>

#include "codec/decode_stream.h"
#include "codec/jpeg_segments.h"
#include "codec/message_sink.h"
#include "codec/open_image.h"
#include "codec/reader_context.h"
#include "codec/save_request.h"
#include "ops/transform_dispatch.h"
#include "platform/memory.h"
#include "res/string_table.h"
#include "test_support.h"

namespace fnw {
namespace {

// The system's figure is replaced for the life of the guard.
struct AvailableMemory {
  explicit AvailableMemory(uint64_t bytes) { platform::setAvailableMemoryForTesting(bytes); }
  ~AvailableMemory() { platform::setAvailableMemoryForTesting(std::nullopt); }
};

// A baseline three-component frame of the given size, every component 1x1,
// with the default Huffman tables and a scan whose data stops after a few
// bytes.
std::vector<uint8_t> emptyFrame(int width, int height) {
  std::vector<uint8_t> o =
      test::streamStart(0xC0, width, height, {1, 0x11, 0, 2, 0x11, 0, 3, 0x11, 0});
  o.insert(o.end(), {0xFF, 0xDA});
  test::appendU16(o, 12);
  o.insert(o.end(), {3, 1, 0x00, 2, 0x00, 3, 0x00, 0, 63, 0});
  o.insert(o.end(), 16, 0);
  return test::withEoi(o);
}

TEST(MemoryBudget, DisplayDecodeOfAHugeFrameFailsAsOutOfMemory) {
  const AvailableMemory budget(uint64_t{1} << 30);
  const std::vector<uint8_t> stream = emptyFrame(65500, 65500);
  CollectingSink sink;
  ReaderContext ctx(stream.data(), stream.size(), sink);
  DecodeOutput out;
  EXPECT_FALSE(decodeStream(ctx, true, nullptr, out));
  // Refused before any of its 67 million MCUs is decoded.
  EXPECT_EQ(ctx.work.mcusDecoded, 0u);
  EXPECT_EQ(ctx.work.mcusWalked, 0u);
  EXPECT_TRUE(out.bitmap.bytes.empty());
  ASSERT_FALSE(sink.messages.empty());
  EXPECT_EQ(sink.messages.back(), stringText(msg::kOutOfMemory));

  // A bitmap that is checked too (69 MB) but fits the memory there is
  // decodes; the huge one would really take 12.9 GB.
  const std::vector<uint8_t> large = emptyFrame(4800, 4800);
  CollectingSink largeSink;
  ReaderContext largeCtx(large.data(), large.size(), largeSink);
  DecodeOutput largeOut;
  EXPECT_TRUE(decodeStream(largeCtx, true, nullptr, largeOut));
  EXPECT_EQ(largeOut.bitmap.width, 4800);
  EXPECT_GT(largeCtx.work.mcusDecoded, 0u);
}

// Every whole-picture pass (the in-memory edits of the interactive program
// among them) fails with the pass's out-of-memory code and leaves the
// document's stream as it was.
TEST(MemoryBudget, WholePicturePassesOfAHugeFrameFailWithCode32) {
  const AvailableMemory budget(uint64_t{1} << 30);
  for (EditOp op : {EditOp::Rotate90, EditOp::MirrorVertical, EditOp::Transpose}) {
    SCOPED_TRACE(static_cast<int>(op));
    OpenImage image;
    image.jpegBuffer = emptyFrame(65500, 65500);
    const std::vector<uint8_t> before = image.jpegBuffer;
    SaveRequest r;
    r.image = &image;
    r.op = op;
    r.factsFromStream = true;
    CollectingSink sink;
    int code = 0;
    EXPECT_FALSE(runSavePass(r, sink, &code));
    EXPECT_EQ(r.readWork.mcusDecoded, 0u);
    EXPECT_EQ(code, 32);
    ASSERT_FALSE(sink.messages.empty());
    EXPECT_EQ(sink.messages.back(), "変換エラー：32");
    EXPECT_EQ(image.jpegBuffer, before);
  }

  // A frame that fits goes through the same pass, and its reading counts.
  OpenImage image;
  image.jpegBuffer = emptyFrame(640, 480);
  SaveRequest r;
  r.image = &image;
  r.op = EditOp::Rotate90;
  r.factsFromStream = true;
  CollectingSink sink;
  EXPECT_TRUE(runSavePass(r, sink));
  EXPECT_GT(r.readWork.mcusDecoded, 0u);
}

// The destination can be the large side: a fixed-size crop of a small
// picture onto a 30,000 x 30,000 frame. The pass fails before it writes, and
// leaves no file behind.
TEST(MemoryBudget, FixedSizeCropBeyondTheMemoryFailsWithCode32) {
  const AvailableMemory budget(uint64_t{1} << 30);
  OpenImage image;
  image.jpegBuffer = test::readFile(test::fixture("s2x2_320x240.jpg"));
  ASSERT_FALSE(image.jpegBuffer.empty());
  const std::string dir = test::tempDir();
  const std::string path = dir + "/fixed.jpg";
  SaveRequest r;
  r.image = &image;
  r.op = EditOp::CropWrite;
  r.path = path;
  r.factsFromStream = true;
  r.fixedSize = true;
  r.fixedWidth = 30000;
  r.fixedHeight = 30000;
  CollectingSink sink;
  int code = 0;
  EXPECT_FALSE(runSavePass(r, sink, &code));
  EXPECT_EQ(code, 32);
  EXPECT_TRUE(std::filesystem::is_empty(dir));  // no file, no temporary file
}

}  // namespace
}  // namespace fnw
