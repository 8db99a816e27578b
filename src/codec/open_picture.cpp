/*
 * Reads JPEG files into memory ending in FF D9 and decodes them, either into an OpenImage for
 * display or into a thumbnail. openPicture and thumbnailFromStream both run decodeStream on a
 * ReaderContext over the buffer. openPicture then copies the reader's findings into the image and
 * reports to the caller's sink, while the thumbnail paths use a silent sink.
 */
#include "codec/open_picture.h"

#include <cerrno>
#include <cstring>

#include "codec/decode_stream.h"
#include "codec/image_end.h"
#include "codec/reader_context.h"
#include "platform/file_io.h"
#include "res/string_table.h"

namespace fnw {

bool readJpegFile(const std::string& path, std::vector<uint8_t>& buffer, MessageSink& sink) {
  // Two spare bytes are asked for after the contents; the lines below fill them with FF D9.
  switch (platform::readWholeFile(path, buffer, 2)) {
    case platform::ReadStatus::Ok:
      break;
    case platform::ReadStatus::TooLarge:
      sink.report(literal::kTooLargeToRead);
      return false;
    case platform::ReadStatus::CannotRead:
      // errno is read straight after the failed read, before another call can change it.
      sink.report(literal::kCannotRead, std::strerror(errno));
      return false;
  }
  buffer[buffer.size() - 2] = 0xFF;
  buffer[buffer.size() - 1] = 0xD9;
  return true;
}

bool readPictureFile(const std::string& path, OpenImage& image, MessageSink& sink) {
  image.trailer.clear();
  if (!readJpegFile(path, image.jpegBuffer, sink)) return false;
  // The trailer is split off after FF D9 has been appended to the buffer.
  takeTrailer(image.jpegBuffer, image.trailer);
  return true;
}

bool openPicture(OpenImage& image, const std::string& path, bool freshOpen, MessageSink& sink) {
  if (freshOpen) {
    // The old stream and bitmap are freed before the new file is read. A failed read therefore
    // leaves the image with neither.
    image.jpegBuffer.clear();
    image.jpegBuffer.shrink_to_fit();
    image.bitmap = PixelImage{};
    if (!readPictureFile(path, image, sink)) return false;
  }
  // A re-decode of an image with no stream stops here.
  if (image.jpegBuffer.empty()) return false;

  ReaderContext ctx(image.jpegBuffer.data(), image.jpegBuffer.size(), sink);
  DecodeOutput out;
  bool ok = decodeStream(ctx, freshOpen, nullptr, out);
  // The reader's code is reported once the decode has ended, also when it failed.
  ctx.reportError();

  // The facts of the decode replace the picture's, also after a failure.
  image.kept = std::move(ctx.kept);
  image.dcRange = ctx.dcRange;
  image.quantRead = ctx.quant;
  image.quantWorking = ctx.quant;
  image.colourType = out.colourType;
  image.workingColourType = out.colourType;
  image.exif = ctx.exif;
  // Traits and save defaults change only on a fresh open, so re-decoding after an edit keeps the
  // file's traits and the user's defaults.
  if (freshOpen && out.traitsRecorded) {
    image.traits = out.traits;
    image.saveDefaults.progressive = out.traits.progressive;
    image.saveDefaults.optimise = out.traits.nonStandardTables;
    image.saveDefaults.restart = out.traits.restartInterval != 0;
  }
  if (!ok) {
    image.bitmap = PixelImage{};
    return false;
  }
  image.width = out.width;
  image.height = out.height;
  image.mcu = out.mcu;
  image.bitmap = std::move(out.bitmap);
  return true;
}

bool thumbnailFromStream(const uint8_t* data, std::size_t size, const ThumbnailOptions& options,
                         ThumbnailInfo& info) {
  SilentSink sink;
  ReaderContext ctx(data, size, sink);
  ctx.cancel = options.cancel;
  ThumbnailRequest request;
  request.autoRotate = options.autoRotate;
  request.useRowSkipping = options.useRowSkipping;
  DecodeOutput out;
  bool ok = decodeStream(ctx, true, &request, out);
  // Sizes and flags are filled in even when the decode fails.
  info.pictureWidth = static_cast<uint16_t>(out.width);
  info.pictureHeight = static_cast<uint16_t>(out.height);
  info.mcuWidth = static_cast<uint8_t>(out.mcu.mcuWidth);
  info.mcuHeight = static_cast<uint8_t>(out.mcu.mcuHeight);
  // Colour type in the low three bits, then 8 for progressive, 16 for non-standard tables, 32 for
  // a restart interval: progressive YCbCr gives 3 | 8 = 11.
  info.flags = static_cast<uint32_t>(out.colourType) | (out.traits.progressive ? 8u : 0u) |
               (out.traits.nonStandardTables ? 16u : 0u) | (out.traits.restartInterval != 0 ? 32u : 0u);
  if (!ok) {
    info.bitmap = PixelImage{};
    info.thumbWidth = info.thumbHeight = 0;
    return false;
  }
  info.thumbWidth = static_cast<uint8_t>(out.bitmap.width);
  info.thumbHeight = static_cast<uint8_t>(out.bitmap.height);
  info.bitmap = std::move(out.bitmap);
  return true;
}

bool openThumbnail(const std::string& path, const ThumbnailOptions& options, ThumbnailInfo& info) {
  info = ThumbnailInfo{};
  SilentSink sink;
  std::vector<uint8_t> buffer;
  if (!readJpegFile(path, buffer, sink)) return false;
  // The size excludes the two appended bytes.
  info.fileSize = static_cast<uint32_t>(buffer.size() - 2);
  return thumbnailFromStream(buffer.data(), buffer.size(), options, info);
}

}  // namespace fnw
