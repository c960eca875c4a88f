/*
 * Feeds short texts and strptime-style formats to ParseTimeText and checks the fields it fills.
 * The parser returns the position after the last character read, or a null pointer on a mismatch,
 * and touches only fields that its conversions name. The tests therefore start from a cleared tm.
 */
#include "base/time_parse.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Zeroed so that a field no conversion sets has a known value, such as the hour in the "%y" cases.
std::tm Cleared() {
  std::tm tm;
  std::memset(&tm, 0, sizeof(tm));
  return tm;
}

TEST(ParseTimeText, ReadsTheDelayStampFormat) {
  const char* input = "2011-03-05T07:08:09Z";
  std::tm tm = Cleared();
  EXPECT_EQ(jwbase::ParseTimeText(input, "%Y-%m-%dT%H:%M:%SZ", &tm), input + std::strlen(input));
  // Years count from 1900 and months from 0, so 2011 becomes 111 and March becomes 2.
  EXPECT_EQ(tm.tm_year, 111);
  EXPECT_EQ(tm.tm_mon, 2);
  EXPECT_EQ(tm.tm_mday, 5);
  EXPECT_EQ(tm.tm_hour, 7);
  EXPECT_EQ(tm.tm_min, 8);
  EXPECT_EQ(tm.tm_sec, 9);

  tm = Cleared();
  EXPECT_EQ(jwbase::ParseTimeText("2011-03-05 07:08:09", "%Y-%m-%dT%H:%M:%SZ", &tm), nullptr);
  EXPECT_EQ(tm.tm_mday, 5);  // what was read before the mismatch stays
}

TEST(ParseTimeText, ConvertsTwoDigitYearsAndTheTwelveHourClock) {
  struct Case {
    const char* input;
    const char* format;
    int year;
    int hour;
  };
  // Two-digit years turn at 70: "69" is 2069, stored as 169, and "70" is 1970. "%C" reads a
  // century, so "20" is the year 2000, stored as 100.
  const Case cases[] = {
      {"69", "%y", 169, 0},      {"70", "%y", 70, 0},      {"12 am", "%I %p", 0, 0},
      {"12 pm", "%I %p", 0, 12}, {"5 pm", "%I %p", 0, 17}, {"5 AM", "%I %p", 0, 5},
      {"20", "%C", 100, 0},      {"23:15", "%R", 0, 23},   {"03:04:05 PM", "%r", 0, 15},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.format) + " on " + c.input);
    std::tm tm = Cleared();
    ASSERT_NE(jwbase::ParseTimeText(c.input, c.format, &tm), nullptr);
    EXPECT_EQ(tm.tm_year, c.year);
    EXPECT_EQ(tm.tm_hour, c.hour);
  }
}

TEST(ParseTimeText, MatchesNamesAsPrefixesIgnoringCaseAndSkipsWhiteSpace) {
  std::tm tm = Cleared();
  const char* input = "thursday,  MAR 7\t100%";
  const char* end = jwbase::ParseTimeText(input, "%A, %b %e%t%j%%", &tm);
  ASSERT_NE(end, nullptr);
  EXPECT_EQ(*end, '\0');
  EXPECT_EQ(tm.tm_wday, 4);
  EXPECT_EQ(tm.tm_mon, 2);
  EXPECT_EQ(tm.tm_mday, 7);
  // "%j" reads a day of the year counted from 1, but tm_yday counts from 0.
  EXPECT_EQ(tm.tm_yday, 99);

  tm = Cleared();
  ASSERT_NE(jwbase::ParseTimeText("Sat 03/04/99 7", "%a %D %u", &tm), nullptr);
  EXPECT_EQ(tm.tm_mon, 2);
  EXPECT_EQ(tm.tm_year, 99);
  EXPECT_EQ(tm.tm_wday, 6);

  tm = Cleared();
  // Here "%x" reads year, month and day with colons, and the E modifier before M is accepted.
  ASSERT_NE(jwbase::ParseTimeText("2012:06:01 -3", "%x %EM", &tm), nullptr);
  EXPECT_EQ(tm.tm_year, 112);
  EXPECT_EQ(tm.tm_min, -3);  // ranges are not checked
}

TEST(ParseTimeText, FailsOnMissingDigitsUnknownNamesAndUnsupportedConversions) {
  // A null result is wanted for different reasons: no digit, no known name, a conversion that is
  // not supported, or text that does not match.
  const struct {
    const char* input;
    const char* format;
  } cases[] = {{"x", "%d"},  {"Foo", "%b"},      {"UTC", "%Z"}, {"now", "%c"},
               {"12", "%U"}, {"12 xm", "%I %p"}, {"a", "%n"},   {"1", "%"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    std::tm tm = Cleared();
    EXPECT_EQ(jwbase::ParseTimeText(c.input, c.format, &tm), nullptr);
  }
  std::tm tm = Cleared();
  EXPECT_NE(jwbase::ParseTimeText("%", "%", &tm), nullptr);  // a lone "%" reads a "%"
}

}  // namespace
