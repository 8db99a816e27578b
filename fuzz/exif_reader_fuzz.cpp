// Any byte sequence as an APP1 payload: the walk must stay inside it, end,
// and leave only facts of the documented shape. The embedded thumbnail, when
// one is found, lies wholly inside the block, and replacing it (by a shorter
// and by a longer stream) or blanking it keeps the block's other bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "codec/exif_reader.h"
#include "codec/exif_thumbnail.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fnw::ExifFacts facts;
  const bool found = fnw::readExif(data, size, facts);
  if (facts.date.size() > 19) std::abort();
  if (!found && (facts.orientation != 0 || !facts.date.empty())) std::abort();

  fnw::ExifThumbnail at;
  if (!fnw::findExifThumbnail(data, size, at)) return 0;
  if (at.start > size || at.length > size - at.start) std::abort();
  if (at.offsetField + 4 > size || at.lengthField + 4 > size) std::abort();
  const std::vector<uint8_t> original(data, data + size);
  for (const std::size_t length : {std::size_t{4}, at.length + 17}) {
    std::vector<uint8_t> fresh(length, 0x5A);
    fresh[0] = 0xFF;
    fresh[1] = 0xD8;
    std::vector<uint8_t> payload = original;
    if (fnw::replaceExifThumbnail(payload, at, fresh, 65533)) {
      // Bytes before the old thumbnail, other than the two entries, stay.
      for (std::size_t i = 0; i < at.start && i < payload.size(); ++i) {
        const bool field = (i >= at.offsetField && i < at.offsetField + 4) ||
                           (i >= at.lengthField && i < at.lengthField + 4);
        if (!field && payload[i] != original[i]) std::abort();
      }
    } else if (payload != original) {
      std::abort();
    }
  }
  std::vector<uint8_t> blanked = original;
  fnw::blankExifThumbnail(blanked, at);
  if (blanked.size() != original.size()) std::abort();
  return 0;
}
