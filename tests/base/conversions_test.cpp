/*
 * Checks the conversions between numbers, text and encodings at the values where they are most
 * likely to break: unit boundaries, the smallest 64-bit integer, malformed UTF-8 and counter
 * wraps. Most cases are plain calls with literal results. The profile URL test also swaps the
 * process's service settings and has to put them back.
 */
#include "base/conversions.h"
#include "base/service_settings.h"

#include <gtest/gtest.h>

namespace {

TEST(FormatTimeAgo, NamesTheLargestWholeUnitOnEachSideOfItsBoundaries) {
  struct Case {
    int64_t seconds;
    const char* text;
  };
  // Positive seconds lie in the past, negative ones in the future. Units are cut, not rounded:
  // 3599 s is 59 minutes, 86399 s is 23 hours.
  const Case cases[] = {{0, "当前"},         {1, "1秒前"},       {59, "59秒前"},
                        {60, "1分钟前"},     {3599, "59分钟前"}, {3600, "1小时前"},
                        {86399, "23小时前"}, {86400, "1天前"},   {-120, "2分钟后"},
                        {-1, "1秒后"},       {864000, "10天前"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(jwbase::FormatTimeAgo(c.seconds), c.text);
  }
  // The magnitude 9223372036854775808 does not fit an int64_t, so plain negation would overflow.
  // Divided by 86400 it gives 106751991167300 whole days.
  EXPECT_EQ(jwbase::FormatTimeAgo(INT64_MIN), "106751991167300天后");
}

TEST(ScanLeadingInt, WalksAListOfNumbersAndStopsAtTheEnd) {
  std::string text = "x=12,34";
  int value = 0;
  ASSERT_TRUE(jwbase::ScanLeadingInt(text, value));
  EXPECT_EQ(value, 12);
  EXPECT_EQ(text, ",34");
  ASSERT_TRUE(jwbase::ScanLeadingInt(text, value));
  EXPECT_EQ(value, 34);
  EXPECT_EQ(text, "");
  // A marker value: a failed scan must leave the output as it was.
  value = 7;
  EXPECT_FALSE(jwbase::ScanLeadingInt(text, value));
  EXPECT_EQ(value, 7);
}

TEST(ScanLeadingInt, ReadsSignsAndALoneMinusAsZero) {
  std::string text = "a-5b";
  int value = 0;
  ASSERT_TRUE(jwbase::ScanLeadingInt(text, value));
  EXPECT_EQ(value, -5);
  EXPECT_EQ(text, "b");

  // A minus without digits still counts as a number: it is consumed and yields 0.
  text = "-x9";
  ASSERT_TRUE(jwbase::ScanLeadingInt(text, value));
  EXPECT_EQ(value, 0);
  EXPECT_EQ(text, "x9");

  text = "no digits";
  EXPECT_FALSE(jwbase::ScanLeadingInt(text, value));
  EXPECT_EQ(text, "no digits");

  text = "99999999999999,1";  // too long for an int: saturates rather than overflowing
  ASSERT_TRUE(jwbase::ScanLeadingInt(text, value));
  EXPECT_EQ(value, INT32_MAX);
  EXPECT_EQ(text, ",1");
}

TEST(ProfileUrl, JoinsTheWebRootAndTheIdsAbsoluteValue) {
  // The settings outlive this test, so they are restored at the end. EXPECT failures do not return
  // early and cannot skip that.
  const jwbase::ServiceSettings saved = jwbase::GetServiceSettings();
  jwbase::ServiceSettings settings = saved;
  settings.web_root = "https://social.example.org/";
  jwbase::SetServiceSettings(settings);
  EXPECT_EQ(jwbase::ProfileUrl(100001234567890), "https://social.example.org/100001234567890");
  EXPECT_EQ(jwbase::ProfileUrl(-5), jwbase::ProfileUrl(5));
  EXPECT_EQ(jwbase::ProfileUrl(INT64_MIN), "https://social.example.org/9223372036854775808");
  jwbase::SetServiceSettings(saved);
}

TEST(Utf8ToGbk, EncodesChineseInCodePage936AndMarksWhatItLacks) {
  std::string gbk;
  ASSERT_TRUE(jwbase::Utf8ToGbk("a中文", gbk));
  EXPECT_EQ(gbk, "a\xD6\xD0\xCE\xC4");
  ASSERT_TRUE(jwbase::Utf8ToGbk("x\xF0\x9F\x98\x80y\xFFz", gbk));  // an emoji, a broken byte
  EXPECT_EQ(gbk, "x?y?z");
}

TEST(Utf8ToGbk, KeepsEveryAsciiByteAndConvertsAgainAfterAFailure) {
  std::string ascii;
  // Starts at the NUL byte, so the conversion has to go by the string's length and not by a
  // terminator.
  for (int c = 0; c < 0x80; ++c) ascii += static_cast<char>(c);
  std::string gbk;
  ASSERT_TRUE(jwbase::Utf8ToGbk(ascii, gbk));
  EXPECT_EQ(gbk, ascii);
  ASSERT_TRUE(jwbase::Utf8ToGbk("\xF0\x9F\x98\x80", gbk));
  EXPECT_EQ(gbk, "?");
  ASSERT_TRUE(jwbase::Utf8ToGbk("文a", gbk));  // the same thread's descriptor, reset
  // The literal is split because the hex escape would otherwise take the a as another digit.
  EXPECT_EQ(gbk, "\xCE\xC4" "a");
}

TEST(WideTickCounter, CountsAWrapOfTheLowWord) {
  jwbase::WideTickCounter counter;
  EXPECT_EQ(counter.Widen(0x10), 0x10u);
  EXPECT_EQ(counter.Widen(0xFFFFFF00u), 0x00000000FFFFFF00ull);
  // A value below the previous one counts as a wrap and adds 2^32.
  EXPECT_EQ(counter.Widen(0x00000010u), 0x0000000100000010ull);
  EXPECT_EQ(counter.Widen(0x7FFFFFFFu), 0x000000017FFFFFFFull);
  // Crossing the sign bit is still an increase, so the comparison has to be unsigned.
  EXPECT_EQ(counter.Widen(0x80000000u), 0x0000000180000000ull);
  EXPECT_EQ(counter.Widen(0x5u), 0x0000000200000005ull);
}

TEST(GetWideTickCount, NeverGoesBackwards) {
  const uint64_t first = jwbase::GetWideTickCount();
  EXPECT_GE(jwbase::GetWideTickCount(), first);
}

}  // namespace
