/*
 * Orders names case-blind over ASCII letters only, ties between case variants broken by raw bytes,
 * and joins a folder to a name.
 */
#include "browse/core/names.h"

#include <algorithm>

namespace fnw::browse {
namespace {

// Bytes above 127 stay as they are, so letters outside ASCII order by byte value.
unsigned char asciiLower(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; }

}  // namespace

bool nameLess(const std::string& a, const std::string& b) {
  const auto lessFolded = [](char x, char y) {
    return asciiLower(static_cast<unsigned char>(x)) < asciiLower(static_cast<unsigned char>(y));
  };
  if (std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), lessFolded)) return true;
  if (std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), lessFolded)) return false;
  // Only names equal after folding, such as "Abc" and "abc", get here; "Abc" comes first.
  return a < b;  // std::string compares its chars as unsigned bytes
}

std::string joinPath(const std::string& folder, const std::string& name) {
  // A folder ending in a slash, like "/", is used as it is.
  if (!folder.empty() && folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

}  // namespace fnw::browse
