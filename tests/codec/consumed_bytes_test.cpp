// The reader's promise that bytes behind a reported offset are never read
// again: the save pass gives those pages back while it decodes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "codec/coefficient_reader.h"
#include "codec/message_sink.h"
#include "test_support.h"

namespace fnw {
namespace {

namespace fs = std::filesystem;

bool samePlanes(const CoefficientImage& a, const CoefficientImage& b) {
  if (a.planes.size() != b.planes.size()) return false;
  for (std::size_t i = 0; i < a.planes.size(); ++i) {
    if (!std::equal(a.planes[i].coef.begin(), a.planes[i].coef.end(), b.planes[i].coef.begin(),
                    b.planes[i].coef.end()))
      return false;
  }
  return true;
}

// Wrecking every byte as soon as it is reported consumed must not change a
// single coefficient, for every kind of stream the fixtures hold
// (sequential, progressive, restarts, non-interleaved, large).
TEST(ConsumedBytes, BytesReportedConsumedAreNeverReadAgain) {
  int reports = 0;
  for (const auto& e : fs::directory_iterator(FNW_FIXTURE_DIR)) {
    if (e.path().extension() != ".jpg") continue;
    SCOPED_TRACE(e.path().filename().string());
    const std::vector<uint8_t> bytes = test::readFile(e.path().string());
    SilentSink sink;
    CoefficientImage plain;
    const bool ok = readCoefficients(bytes.data(), bytes.size(), sink, plain);

    std::vector<uint8_t> wrecked = bytes;
    std::size_t last = 0;
    bool ordered = true;
    auto consumed = [&](std::size_t upTo) {
      ordered = ordered && upTo >= last && upTo <= wrecked.size();
      std::fill(wrecked.begin() + static_cast<long>(last), wrecked.begin() + static_cast<long>(upTo), 0xFF);
      last = std::max(last, upTo);
      ++reports;
    };
    CoefficientImage read;
    EXPECT_EQ(readCoefficients(wrecked.data(), wrecked.size(), sink, read, consumed), ok);
    EXPECT_TRUE(ordered);
    EXPECT_TRUE(samePlanes(plain, read));
    EXPECT_EQ(plain.errorCode, read.errorCode);
  }
  EXPECT_GT(reports, 0) << "no fixture is large enough to report anything";
}

}  // namespace
}  // namespace fnw
