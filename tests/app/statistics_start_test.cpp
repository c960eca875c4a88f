#include "app/statistics_start.h"

#include "base/stat_tool.h"
#include "config/config_impl.h"
#include "config/stat_config.h"
#include "platform/named_mutex.h"

#include <gtest/gtest.h>

namespace jwtalk {
namespace {

using jwbase::AppConfig;

std::vector<std::uint32_t> FakeAddresses() { return {0xC0A80001u}; }  // 192.168.0.1

class StatisticsStart : public testing::Test {
 protected:
  StatisticsStart() { AppConfig().Clear(); }
  ~StatisticsStart() override { AppConfig().Clear(); }
  jwbase::StatToolWithTimeEx tool_;
};

TEST_F(StatisticsStart, SendsTheStartReportWithFixedTextsAndAutorunForABackgroundStart) {
  BeginStatistics(tool_, "/tmp/x/main.stat", /*background=*/true, FakeAddresses);
  EXPECT_EQ(AppConfig().GetString("run.stat-file-path"), "/tmp/x/main.stat");
  const auto& fixed = tool_.fixed();
  EXPECT_EQ(fixed.at("productname"), "Zarn");
  EXPECT_EQ(fixed.at("typeid"), "client");
  EXPECT_EQ(fixed.at("Version"), "1.127");
  EXPECT_EQ(fixed.at("subver"), "7");
  EXPECT_EQ(fixed.at("ip"), "-1062731775");  // signed decimal of the host-order number
  EXPECT_EQ(fixed.at("autorun"), "1");
}

TEST_F(StatisticsStart, SkipsTheStartReportWhenSwitchedOffOrWhileAnotherProcessHoldsTheFile) {
  struct Case {
    const char* name;
    bool no_statics;
    bool mutex_held;
  };
  for (const Case c : {Case{"main.no-statics", true, false}, Case{"mutex held", false, true}}) {
    SCOPED_TRACE(c.name);
    jwbase::StatToolWithTimeEx tool;
    AppConfig().SetValue("main.no-statics", c.no_statics);
    platform::NamedMutex other(jwbase::kStatFileMutexName, /*create=*/c.mutex_held);
    BeginStatistics(tool, "/tmp/x/main.stat", /*background=*/true, FakeAddresses);
    EXPECT_EQ(tool.fixed().count("productname"), 0u);
    EXPECT_EQ(tool.fixed().count("autorun"), 0u);
    ReportProgramStart(tool);
    ReportQuitStatistics(tool);
    EXPECT_EQ(tool.fixed().at("quit"), "1");
  }
}

}  // namespace
}  // namespace jwtalk
