// Opening a picture for display, and making thumbnails of files.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "codec/message_sink.h"
#include "codec/open_image.h"
#include "codec/thumbnail.h"

namespace fnw {

// Reads a whole file followed by FF D9, so that every stream the reader sees
// ends in EOI even when the file is cut short. Reports "読めません" or
// "大きすぎて読めません" and returns false when it cannot.
bool readJpegFile(const std::string& path, std::vector<uint8_t>& buffer, MessageSink& sink);

// readJpegFile into the image's stream, with the bytes after the picture's
// EOI moved into image.trailer.
bool readPictureFile(const std::string& path, OpenImage& image, MessageSink& sink);

// Decodes the picture for display. With freshOpen the file at `path` is read
// into a new stream buffer first (the stream traits then also set the save
// defaults); otherwise the image's current stream is decoded again after an
// edit. The decode's message code is reported to `sink` after the decode,
// warnings included. Returns whether a bitmap was produced.
bool openPicture(OpenImage& image, const std::string& path, bool freshOpen, MessageSink& sink);

struct ThumbnailOptions {
  bool autoRotate = true;
  bool useRowSkipping = true;  // TNUseRsInt
  // Checked once per MCU row while the decode runs: when it turns true the
  // decode gives up (false, no bitmap), so that a stopped thumbnail list
  // never waits for a large photograph. Reading the file is not interrupted.
  const std::atomic<bool>* cancel = nullptr;
};

// Makes the thumbnail of a file without touching any open picture. Silent:
// failures leave info.bitmap empty (the file size is filled in regardless).
bool openThumbnail(const std::string& path, const ThumbnailOptions& options, ThumbnailInfo& info);

// The same from a stream already in memory (ending in FF D9).
bool thumbnailFromStream(const uint8_t* data, std::size_t size, const ThumbnailOptions& options,
                         ThumbnailInfo& info);

}  // namespace fnw
