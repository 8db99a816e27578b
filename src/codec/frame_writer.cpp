#include "codec/frame_writer.h"

namespace fnw {

std::array<HuffmanSpec, 4> EncodeJob::defaultDcTables() {
  return {standardDcLuminance(), standardDcChrominance(), HuffmanSpec{}, HuffmanSpec{}};
}

std::array<HuffmanSpec, 4> EncodeJob::defaultAcTables() {
  return {standardAcLuminance(), standardAcChrominance(), HuffmanSpec{}, HuffmanSpec{}};
}

bool checkEncodeJob(const EncodeJob& job, int& errorCode) {
  if (job.width <= 0 || job.height <= 0 || job.components.empty()) return errorCode = 18, false;
  if (job.width > kMaxDimension || job.height > kMaxDimension) return errorCode = 23, false;
  if (job.precision != 8) return errorCode = 9, false;
  if (static_cast<int>(job.components.size()) > kMaxComponents) return errorCode = 14, false;
  for (const auto& c : job.components)
    if (c.h < 1 || c.h > 4 || c.v < 1 || c.v > 4) return errorCode = 11, false;
  for (const auto& c : job.components)
    if (c.quantTable < 0 || c.quantTable > 3) return errorCode = 30, false;
  for (const auto& c : job.components)
    if (c.dcTable < 0 || c.dcTable > 3 || c.acTable < 0 || c.acTable > 3) return errorCode = 28, false;
  return true;
}

bool writeFrameAndScans(const EncodeJob& job, OutputBuffer&, int& errorCode) {
  if (!checkEncodeJob(job, errorCode)) return false;
  errorCode = 13;  // not written yet
  return false;
}

}  // namespace fnw
