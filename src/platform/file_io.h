// Whole-file reads and safe whole-file writes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fnw::platform {

enum class ReadStatus { Ok, CannotRead, TooLarge };

// Reads the whole file into `out`, followed by `extraZeros` zero bytes.
ReadStatus readWholeFile(const std::string& path, std::vector<uint8_t>& out,
                         std::size_t extraZeros = 0);

// Writes `size` bytes to a temporary file in the target's folder and renames
// it into place, so a failed write never leaves a partial file or harms an
// existing one. Returns false (with `error` set) on any failure.
bool writeFileAtomically(const std::string& path, const uint8_t* data, std::size_t size,
                         std::string* error = nullptr);

// True when both paths name the same existing file (same device and inode),
// whatever their spelling.
bool sameFile(const std::string& a, const std::string& b);

}  // namespace fnw::platform
