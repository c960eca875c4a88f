/*
 * Rewrites arbitrary bytes as groups in which each byte has its top bit set, with the displaced
 * top bits gathered in a header.
 */
#include "social/encode_7bit.h"

#include <algorithm>

namespace jwtalk {

std::string Encode7Bit(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size() + (bytes.size() + 6) / 7);
  for (size_t start = 0; start < bytes.size(); start += 7) {
    const size_t n = std::min<size_t>(7, bytes.size() - start);
    unsigned char header = 0x80;
    for (size_t j = 0; j < n; ++j) {
      // Bytes 41 C3 give header 82, then C1 C3; `j` stays below 7.
      header |= static_cast<unsigned char>((static_cast<unsigned char>(bytes[start + j]) >> 7) << j);
    }
    out.push_back(static_cast<char>(header));
    for (size_t j = 0; j < n; ++j) {
      out.push_back(static_cast<char>(static_cast<unsigned char>(bytes[start + j]) | 0x80));
    }
  }
  return out;
}

}  // namespace jwtalk
