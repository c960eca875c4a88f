#pragma once

#include <string>

namespace jwtalk {

// Rich-text object data in the format's 7-bit form: groups of up to seven bytes, each written
// as a header byte (bit 7 set, bit j = bit 7 of the group's byte j) and the group's bytes with
// bit 7 set. Every output byte is 0x80 or above; L input bytes give L + ceil(L / 7).
[[nodiscard]] std::string Encode7Bit(const std::string& bytes);

}  // namespace jwtalk
