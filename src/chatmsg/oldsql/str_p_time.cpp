/*
 * Walks a format and a text side by side and stores what it reads in a std::tm. Numeric
 * conversions are read by ReadNumber in one switch and stored by a second, names go through
 * ReadName, and composite conversions call StrPTime again on an expanded format. Both readers
 * answer the position after what they consumed, or null, which ends the parse at once. Fields
 * stored before a mismatch stay changed, so a caller that needs the old values after a failure
 * must keep a copy.
 */
#include "chatmsg/oldsql/str_p_time.h"

#include <strings.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace oldsql {

namespace {

// The position in the table is the value stored: Sunday is 0 for tm_wday, and in the next table
// January is 0 for tm_mon.
constexpr const char* kWeekdays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                     "Thursday", "Friday", "Saturday"};
constexpr const char* kMonths[] = {"January",   "February", "March",    "April",
                                   "May",       "June",     "July",     "August",
                                   "September", "October",  "November", "December"};

// The cast is needed because std::isspace is undefined for the negative values a plain char may
// hold.
bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Reads a number at `text`; null when there is none.
const char* ReadNumber(const char* text, int* value) {
  char* end = nullptr;
  // Takes as many digits as follow, with no width limit, so adjacent numbers need a separator:
  // "%H%M" on "1230" reads 1230 as the hour and then finds no minutes.
  const long number = std::strtol(text, &end, 10);
  if (end == text) {
    return nullptr;
  }
  *value = static_cast<int>(number);
  return end;
}

// Matches one of the English names, full or abbreviated to three letters, ignoring case; the
// full name is tried first so that "March" is not read as "Mar" followed by "ch".
template <size_t N>
const char* ReadName(const char* text, const char* const (&names)[N], int* index) {
  for (const bool full : {true, false}) {
    for (size_t i = 0; i < N; ++i) {
      const size_t length = full ? std::strlen(names[i]) : 3;
      if (strncasecmp(text, names[i], length) == 0) {
        *index = static_cast<int>(i);
        return text + length;
      }
    }
  }
  return nullptr;
}

}  // namespace

const char* StrPTime(const char* text, const char* format, std::tm* time) {
  const char* s = text;
  for (const char* f = format; *f != '\0'; ++f) {
    if (IsSpace(*f)) {
      while (IsSpace(*s)) {
        ++s;
      }
      continue;
    }
    if (*f != '%') {
      // At the end of the text *s is zero and differs from any format character here, so s never
      // steps past the terminator.
      if (*s != *f) {
        return nullptr;
      }
      ++s;
      continue;
    }
    ++f;
    if (*f == 'E' || *f == 'O') {
      ++f;
    }
    if (*f == '\0' || *f == '%') {
      if (*s != '%') {
        return nullptr;
      }
      ++s;
      // Leaves the loop, because its ++f would step beyond the end of the format.
      if (*f == '\0') {
        break;
      }
      continue;
    }
    int n = 0;
    switch (*f) {
      case 'Y':
      case 'C':
      case 'y':
      case 'm':
      case 'd':
      case 'e':
      case 'H':
      case 'k':
      case 'I':
      case 'l':
      case 'M':
      case 'S':
      case 'j':
      case 'w':
      case 'u':
        s = ReadNumber(s, &n);
        if (s == nullptr) {
          return nullptr;
        }
        break;
      default:
        break;
    }
    switch (*f) {
      case 'Y':
        time->tm_year = n - 1900;
        break;
      case 'C':
        time->tm_year = n * 100 - 1900;
        break;
      case 'y':
        // Two-digit years pivot at 70: 69 gives 169 (2069), 70 gives 70 (1970).
        time->tm_year = n < 70 ? n + 100 : n;
        break;
      case 'm':
        time->tm_mon = n - 1;
        break;
      case 'd':
      case 'e':
        time->tm_mday = n;
        break;
      case 'H':
      case 'k':
        time->tm_hour = n;
        break;
      case 'I':
      case 'l':
        // 12 becomes 0 so that %p can simply add 12: "12 am" ends as 0, "12 pm" as 12, "3 pm" as
        // 15. The hour is overwritten here, so %p takes effect only after it.
        time->tm_hour = n == 12 ? 0 : n;
        break;
      case 'M':
        time->tm_min = n;
        break;
      case 'S':
        time->tm_sec = n;
        break;
      case 'j':
        time->tm_yday = n - 1;
        break;
      case 'w':
        time->tm_wday = n;
        break;
      case 'u':
        time->tm_wday = n - 1;
        break;
      case 'D':
      case 'R':
      case 'T':
      case 'X':
      case 'r':
      case 'x': {
        const char* expansion = *f == 'D'   ? "%m/%d/%y"
                                : *f == 'R' ? "%H:%M"
                                : *f == 'r' ? "%I:%M:%S %p"
                                : *f == 'x' ? "%Y:%m:%d"
                                            : "%H:%M:%S";
        // The expansions hold only simple conversions, so the recursion goes one level deep; it
        // fills the same `time`.
        s = StrPTime(s, expansion, time);
        if (s == nullptr) {
          return nullptr;
        }
        break;
      }
      case 'n':
      case 't':
        if (*s != '\n' && *s != '\t') {
          return nullptr;
        }
        ++s;
        break;
      case 'a':
      case 'A':
        s = ReadName(s, kWeekdays, &time->tm_wday);
        if (s == nullptr) {
          return nullptr;
        }
        break;
      case 'b':
      case 'B':
      case 'h':
        s = ReadName(s, kMonths, &time->tm_mon);
        if (s == nullptr) {
          return nullptr;
        }
        break;
      case 'p':
        // After %I the hour is 0..11; "pm" moves it to the afternoon.
        if (strncasecmp(s, "am", 2) == 0) {
          s += 2;
        } else if (strncasecmp(s, "pm", 2) == 0) {
          // An hour already in 24-hour form, such as 15 from %H, is left alone.
          if (time->tm_hour < 12) {
            time->tm_hour += 12;
          }
          s += 2;
        } else {
          return nullptr;
        }
        break;
      default:
        // %c, %Z, the week numbers and anything unlisted.
        return nullptr;
    }
  }
  return s;
}

}  // namespace oldsql
