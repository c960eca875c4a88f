/*
 * Turns bytes into lower-case hex text and back, so tests can compare keys and pages with readable
 * literals.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace db_test {

inline std::string Hex(const std::uint8_t* data, std::size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < size; ++i) {
    out += kDigits[data[i] >> 4];
    out += kDigits[data[i] & 0xf];
  }
  return out;
}

template <typename Bytes>
std::string Hex(const Bytes& bytes) {
  return Hex(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

inline std::vector<std::uint8_t> FromHex(const std::string& hex) {
  std::vector<std::uint8_t> out;
  // An odd last digit is dropped, so "abc" gives the one byte 0xab; a pair starting with a non-hex
  // letter makes std::stoi throw.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return out;
}

}  // namespace db_test
