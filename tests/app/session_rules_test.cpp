/*
 * Checks three rules apart from any running client: the growing delay between reconnects, the
 * counters for log-out times and the daily reset of the diagnosis flags. The varying part of the
 * delay and the current time are passed in as arguments, so exact results can be expected. What
 * the last two rules remember lives in the configuration object, which is why the order of calls
 * within a test matters.
 */
#include "app/logout_statistics.h"
#include "app/reconnect_backoff.h"
#include "config/config_impl.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(ReconnectBackoff, DelaysGrowThenStayAt230To259Seconds) {
  int count = jwtalk::kInitialBackoff;
  std::vector<int> lowest;
  std::vector<int> highest;
  for (int attempt = 0; attempt < 10; ++attempt) {
    count = jwtalk::NextBackoff(count);
    lowest.push_back(jwtalk::ReconnectDelayMs(count, 0) / 1000);
    // The second argument adds whole seconds, so 0 and 29 give the two ends of the range: 21 and
    // 21 + 29 = 50 on the first attempt, 230 and 259 from the eighth on.
    highest.push_back(jwtalk::ReconnectDelayMs(count, 29) / 1000);
  }
  EXPECT_EQ(lowest, (std::vector<int>{21, 22, 23, 24, 25, 50, 110, 230, 230, 230}));
  EXPECT_EQ(highest, (std::vector<int>{50, 51, 52, 53, 54, 79, 139, 259, 259, 259}));
  // The second argument wraps after 29, so a larger random number cannot stretch the delay.
  EXPECT_EQ(jwtalk::ReconnectDelayMs(count, 30), jwtalk::ReconnectDelayMs(count, 0));
}

TEST(LogoutStatistics, BucketsAroundOneTwoAndFiveSecondsAndTheAverage) {
  struct Case {
    int ms;
    const char* bucket;
  };
  // Each limit belongs to the lower bucket: 1000 ms still counts as 0s, 1001 ms as 1s.
  const Case cases[] = {{0, "stat.logout-0s"},    {1000, "stat.logout-0s"},
                        {1001, "stat.logout-1s"}, {2000, "stat.logout-1s"},
                        {2001, "stat.logout-2s"}, {5000, "stat.logout-2s"},
                        {5001, "stat.logout-5s"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ms);
    // A fresh configuration per case, or the counters would add up beyond "1".
    jwbase::ConfigImpl config;
    jwtalk::RecordLogoutTime(config, c.ms);
    EXPECT_EQ(config.GetString(c.bucket), "1");
    EXPECT_EQ(config.GetString("stat.logout-num"), "1");
  }
  jwbase::ConfigImpl config;
  jwtalk::RecordLogoutTime(config, 1000);
  EXPECT_EQ(config.GetString("stat.logout-avg"), "1000");
  jwtalk::RecordLogoutTime(config, 3001);
  EXPECT_EQ(config.GetString("stat.logout-avg"), "2000");  // (3001 + 1000) / 2, truncated
  EXPECT_EQ(config.GetString("stat.logout-num"), "2");
}

TEST(DiagnosisFlags, ResetAtMostOncePerDayAndOnlyAfterALogInAttempt) {
  constexpr int64_t kDay = 86400;
  jwbase::ConfigImpl config;
  EXPECT_FALSE(jwtalk::UpdateDiagnosisFlags(config, 10 * kDay)) << "no log-in was tried";
  EXPECT_FALSE(config.Contains("report.login-hard"));

  config.SetValue("run.call-login", true);
  EXPECT_TRUE(jwtalk::UpdateDiagnosisFlags(config, 10 * kDay));  // a failed run, never reset
  EXPECT_EQ(config.GetString("dia.last-post"), std::to_string(10 * kDay));
  EXPECT_FALSE(config.GetBool("report.login-hard"));

  EXPECT_FALSE(jwtalk::UpdateDiagnosisFlags(config, 11 * kDay)) << "exactly a day later";
  // The call that refuses the reset still turns this flag on, whereas the call that did reset left
  // it false.
  EXPECT_TRUE(config.GetBool("report.login-hard"));
  // A reset needs more than 86400 seconds since the last one, so one second past the day is
  // enough.
  EXPECT_TRUE(jwtalk::UpdateDiagnosisFlags(config, 11 * kDay + 1));

  config.SetValue("run.login-ok", true);
  EXPECT_FALSE(jwtalk::UpdateDiagnosisFlags(config, 20 * kDay)) << "a good run keeps its flag";
  EXPECT_TRUE(config.GetBool("report.login-ok"));
}

}  // namespace
