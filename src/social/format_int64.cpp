#include "social/format_int64.h"

namespace jwtalk {

std::string FormatInt64(int64_t value) {
  // The magnitude as unsigned, so that negating the most negative value does not overflow.
  uint64_t magnitude =
      value < 0 ? uint64_t{0} - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  char digits[21];
  char* end = digits + sizeof digits;
  char* at = end;
  do {
    *--at = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) {
    *--at = '-';
  }
  return {at, end};
}

}  // namespace jwtalk
