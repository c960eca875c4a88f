/*
 * Checks StrPTime with pairs of text and format: which fields of the broken-down time get written,
 * where the returned pointer stands, and which input makes it return null. One test follows a full
 * date and time; the other runs a table of short cases through a single loop, with the time reset
 * before each parse.
 */
#include "chatmsg/oldsql/str_p_time.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using oldsql::StrPTime;

TEST(StrPTime, ParsesTheConvertersFormatAndReportsWhereItStopped) {
  std::tm time{};
  const char text[] = "2008-05-06 07:08:09 tail";
  const char* end = StrPTime(text, "%Y-%m-%d %H:%M:%S", &time);
  ASSERT_NE(end, nullptr);
  EXPECT_STREQ(end, " tail");  // text left over is no error
  // std::tm counts years from 1900 and months from zero, so 2008 is stored as 108 and May as 4.
  EXPECT_EQ(time.tm_year, 108);
  EXPECT_EQ(time.tm_mon, 4);
  EXPECT_EQ(time.tm_mday, 6);
  EXPECT_EQ(time.tm_hour, 7);
  EXPECT_EQ(time.tm_min, 8);
  EXPECT_EQ(time.tm_sec, 9);
}

TEST(StrPTime, FollowsEachConversionOfItsTable) {
  // Fields are compared as year, month, day, hour, minute, second, day of year, weekday; -1
  // marks a field the case leaves alone (the broken-down time starts at all -1).
  struct Case {
    const char* text;
    const char* format;
    int fields[8];
    int consumed;  // -1: the parse fails
  };
  // A century of 20 gives 20 * 100 - 1900 = 100. Two-digit years split at 70: 69 means 2069,
  // stored as 169, and 70 means 1970. With %I, 12 counts as hour 0, and pm adds 12.
  const Case cases[] = {
      {"20", "%C", {100, -1, -1, -1, -1, -1, -1, -1}, 2},
      {"69", "%y", {169, -1, -1, -1, -1, -1, -1, -1}, 2},
      {"70", "%y", {70, -1, -1, -1, -1, -1, -1, -1}, 2},
      {"12:30", "%I:%M", {-1, -1, -1, 0, 30, -1, -1, -1}, 5},
      {"12:05:06 pm", "%r", {-1, -1, -1, 12, 5, 6, -1, -1}, 11},
      {"03:05:06 PM", "%r", {-1, -1, -1, 15, 5, 6, -1, -1}, 11},
      {"05/06/08", "%D", {108, 4, 6, -1, -1, -1, -1, -1}, 8},
      {"2008:05:06", "%x", {108, 4, 6, -1, -1, -1, -1, -1}, 10},
      {"7:8", "%R", {-1, -1, -1, 7, 8, -1, -1, -1}, 3},
      {"23:59:60", "%T", {-1, -1, -1, 23, 59, 60, -1, -1}, 8},  // no range test
      {"366 7", "%j %u", {-1, -1, -1, -1, -1, -1, 365, 6}, 5},
      {"  -5", "%d", {-1, -1, -5, -1, -1, -1, -1, -1}, 4},  // white space and a sign
      {"2008-5-6", "%Y - %m - %d", {108, 4, 6, -1, -1, -1, -1, -1}, 8},
      {"100%", "%S%%", {-1, -1, -1, -1, -1, 100, -1, -1}, 4},
      {"1%", "%S%", {-1, -1, -1, -1, -1, 1, -1, -1}, 2},
      {"\t5", "%t%EH", {-1, -1, -1, 5, -1, -1, -1, -1}, 2},
      {"march 3 Thu", "%B %e %a", {-1, 2, 3, -1, -1, -1, -1, 4}, 11},
      {"Sep", "%b", {-1, 8, -1, -1, -1, -1, -1, -1}, 3},
      {"2008-05", "%Y/%m", {}, -1},
      {"x", "%H", {}, -1},
      {"Mon", "%c", {}, -1},
      {"UTC", "%Z", {}, -1},
      {"Smarch", "%B", {}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " / " + c.format);
    std::tm time;
    // Bytes of 0xFF read as -1 in an int, so a field written by mistake shows up in the
    // comparison.
    std::memset(&time, 0xFF, sizeof time);
    const char* end = StrPTime(c.text, c.format, &time);
    if (c.consumed < 0) {
      EXPECT_EQ(end, nullptr);
      continue;
    }
    // Must stop here on null, because the next line subtracts pointers.
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end - c.text, c.consumed);
    const int got[8] = {time.tm_year, time.tm_mon, time.tm_mday, time.tm_hour,
                        time.tm_min,  time.tm_sec, time.tm_yday, time.tm_wday};
    for (int i = 0; i < 8; ++i) {
      EXPECT_EQ(got[i], c.fields[i]) << "field " << i;
    }
  }
}

}  // namespace
