/*
 * Turns date and time text into std::tm fields by walking a strptime-like format. ParseTimeText
 * steps through the format and hands each conversion letter to Convert, which relies on small
 * readers for numbers, names and single characters. Composite conversions such as %T call
 * ParseTimeText again on the same tm. Each reader returns the position after what it took, or
 * null, and a null ends the walk. Fields written before a mismatch stay written.
 */
#include "base/time_parse.h"

#include <strings.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace jwbase {
namespace {

// The position in a list is the value stored: Sunday is 0 in tm_wday and January is 0 in tm_mon,
// so the order of the names must not change.
constexpr const char* kWeekdays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                     "Thursday", "Friday", "Saturday"};
constexpr const char* kWeekdaysShort[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonths[] = {"January",   "February", "March",    "April",
                                   "May",       "June",     "July",     "August",
                                   "September", "October",  "November", "December"};
constexpr const char* kMonthsShort[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Reads a decimal number as strtol does (leading white space and a sign allowed).
const char* ReadNumber(const char* input, int& value) {
  char* end = nullptr;
  const long number = std::strtol(input, &end, 10);
  // strtol leaves end at the start when it finds no digits, and value then stays untouched. Digits
  // are taken as far as they run, so adjacent numeric fields need a separator between them.
  if (end == input) {
    return nullptr;
  }
  value = static_cast<int>(number);
  return end;
}

// Matches the first name of the list that begins the input, ignoring case.
template <size_t N>
const char* ReadName(const char* input, const char* const (&names)[N], int& index) {
  for (size_t i = 0; i < N; ++i) {
    const size_t length = std::strlen(names[i]);
    // The whole listed name must be present, and what follows it is left for the format: "Sept"
    // under %b matches "Sep" and leaves "t".
    if (strncasecmp(input, names[i], length) == 0) {
      index = static_cast<int>(i);
      return input + length;
    }
  }
  return nullptr;
}

// At the end of the input the terminator equals none of the characters asked for here, so the
// position does not move past it.
const char* ReadLiteral(const char* input, char c) { return *input == c ? input + 1 : nullptr; }

const char* Convert(const char* input, char conversion, std::tm* tm) {
  int value = 0;
  const char* p = nullptr;
  switch (conversion) {
    case '%':
      return ReadLiteral(input, '%');
    case 'a':
      return ReadName(input, kWeekdaysShort, tm->tm_wday);
    case 'A':
      return ReadName(input, kWeekdays, tm->tm_wday);
    case 'b':
    case 'h':
      return ReadName(input, kMonthsShort, tm->tm_mon);
    case 'B':
      return ReadName(input, kMonths, tm->tm_mon);
    case 'C':
      if ((p = ReadNumber(input, value))) {
        tm->tm_year = value * 100 - 1900;
      }
      return p;
    case 'd':
    case 'e':
      return ReadNumber(input, tm->tm_mday);
    case 'D':
      return ParseTimeText(input, "%m/%d/%y", tm);
    case 'H':
    case 'k':
      return ReadNumber(input, tm->tm_hour);
    case 'I':
    case 'l':
      if ((p = ReadNumber(input, value))) {
        // 12 becomes 0 so that %p can add the half day: "12 PM" gives 0 + 12 = 12 and "12 AM"
        // stays 0. This overwrites tm_hour, so %p has to follow the hour in the format.
        tm->tm_hour = value == 12 ? 0 : value;
      }
      return p;
    case 'j':
      if ((p = ReadNumber(input, value))) {
        tm->tm_yday = value - 1;
      }
      return p;
    case 'm':
      if ((p = ReadNumber(input, value))) {
        tm->tm_mon = value - 1;
      }
      return p;
    case 'M':
      return ReadNumber(input, tm->tm_min);
    case 'n':
      return ReadLiteral(input, '\n');
    case 't':
      return ReadLiteral(input, '\t');
    case 'p':
      if (strncasecmp(input, "am", 2) == 0) {
        return input + 2;
      }
      if (strncasecmp(input, "pm", 2) == 0) {
        tm->tm_hour += 12;
        return input + 2;
      }
      return nullptr;
    case 'r':
      return ParseTimeText(input, "%I:%M:%S %p", tm);
    case 'R':
      return ParseTimeText(input, "%H:%M", tm);
    case 'S':
      return ReadNumber(input, tm->tm_sec);
    case 'T':
    case 'X':
      return ParseTimeText(input, "%H:%M:%S", tm);
    case 'u':
      if ((p = ReadNumber(input, value))) {
        tm->tm_wday = value - 1;
      }
      return p;
    case 'w':
      return ReadNumber(input, tm->tm_wday);
    case 'x':
      return ParseTimeText(input, "%Y:%m:%d", tm);
    case 'y':
      if ((p = ReadNumber(input, value))) {
        // Two digits pivot at 69: "69" means 2069 and is stored as 169, "70" means 1970 and is
        // stored as 70.
        tm->tm_year = (value > 69 ? 1900 + value : 2000 + value) - 1900;
      }
      return p;
    case 'Y':
      if ((p = ReadNumber(input, value))) {
        tm->tm_year = value - 1900;
      }
      return p;
    default:  // %Z, %c and every letter not listed are not supported
      return nullptr;
  }
}

}  // namespace

const char* ParseTimeText(const char* input, const char* format, std::tm* tm) {
  const char* in = input;
  for (const char* f = format; *f != '\0' && in != nullptr; ++f) {
    const auto c = static_cast<unsigned char>(*f);
    // White space in the format matches any run of white space in the input, an empty one
    // included.
    if (std::isspace(c)) {
      while (std::isspace(static_cast<unsigned char>(*in))) {
        ++in;
      }
    } else if (c != '%') {
      in = ReadLiteral(in, *f);
    } else {
      // The E and O modifiers are skipped, so "%Ey" reads as "%y".
      if (f[1] == 'E' || f[1] == 'O') {
        ++f;
      }
      if (f[1] == '\0') {  // a lone "%" at the end acts as "%%"
        return ReadLiteral(in, '%');
      }
      in = Convert(in, *++f, tm);
    }
  }
  return in;
}

}  // namespace jwbase
