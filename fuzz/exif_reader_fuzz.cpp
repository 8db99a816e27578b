// Any byte sequence as an APP1 payload: the walk must stay inside it, end,
// and leave only facts of the documented shape.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "codec/exif_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fnw::ExifFacts facts;
  const bool found = fnw::readExif(data, size, facts);
  if (facts.date.size() > 19) std::abort();
  if (!found && (facts.orientation != 0 || !facts.date.empty())) std::abort();
  return 0;
}
