/*
 * Runs the start-up and quit statistics calls against an HTTP server on loopback and checks what
 * arrives there. The fixture points main.staticurl at that server and gives the tool a keeper of
 * its own; a test then calls BeginStatistics, ReportProgramStart and ReportQuitStatistics in the
 * order of a program run. Reports are asynchronous, so the first test pumps events until the
 * expected number has arrived and tells the requests apart by content, not by order of arrival.
 * The second test covers two conditions under which nothing may be sent.
 */
#include "app/statistics_start.h"

#include "app_test_support.h"
#include "base/async_http_request.h"
#include "base/http_keeper.h"
#include "base/stat_tool.h"
#include "config/config_impl.h"
#include "config/stat_config.h"
#include "platform/named_mutex.h"
#include "support/http_test_server.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace jwtalk {
namespace {

using namespace std::chrono_literals;
using jwbase::AppConfig;
using testing_support::HttpTestRequest;
using testing_support::WaitUntilProcessingEvents;

// The first octet sits in the highest byte. Read as a signed 32-bit number, 0xC0A80001 is
// 3232235521 - 4294967296 = -1062731775, the ip value the start report is expected to carry.
std::vector<std::uint32_t> FakeAddresses() { return {0xC0A80001u}; }  // 192.168.0.1

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Start-up's statistics against a statistics server on loopback.
class StatisticsStart : public testing::Test {
 protected:
  StatisticsStart() {
    EnsureTestApplication();
    AppConfig().Clear();
    server_.Serve("/stat", {});
    // The address ends in "?" because the pairs are appended straight to it: the start report's
    // target begins "/stat?Version=".
    AppConfig().SetValue("main.staticurl", server_.Url("/stat?"));
    tool_.UseKeeperForTesting(&keeper_);
  }
  ~StatisticsStart() override {
    // Every report has come back and freed itself before the keeper and the server go.
    EXPECT_TRUE(WaitUntilProcessingEvents(
        [] { return jwbase::AsyncHttpRequest::LiveCountForTesting() == 0; }, 10s));
    // The configuration is shared by the whole process, so keys set here, such as
    // run.stat-file-path, must not reach the next test.
    AppConfig().Clear();
  }

  // The request of the statistics server that `match` picks; fails the test when there is
  // not exactly one.
  HttpTestRequest One(const std::function<bool(const HttpTestRequest&)>& match) const {
    // A copy, so the count and the search below work on the same set of requests.
    const auto requests = server_.requests();
    // A failed EXPECT does not leave the function, so the return below still has to cope with no
    // match and then gives an empty request.
    EXPECT_EQ(std::count_if(requests.begin(), requests.end(), match), 1);
    const auto it = std::find_if(requests.begin(), requests.end(), match);
    return it == requests.end() ? HttpTestRequest{} : *it;
  }

  testing_support::HttpTestServer server_;
  jwbase::HttpKeeper keeper_{"", 0};
  jwbase::StatToolWithTimeEx tool_;
};

TEST_F(StatisticsStart, SendsTheStartAutorunProgramStartAndQuitReports) {
  BeginStatistics(tool_, "/tmp/x/main.stat", /*background=*/true, FakeAddresses);
  EXPECT_EQ(AppConfig().GetString("run.stat-file-path"), "/tmp/x/main.stat");
  ReportProgramStart(tool_);
  ReportQuitStatistics(tool_);  // blocking: a form
  ASSERT_TRUE(WaitUntilProcessingEvents([&] { return server_.request_count("/stat") == 4; }, 10s));

  const auto form = [](const HttpTestRequest& r) { return !r.body.empty(); };
  const auto in_address = [](const HttpTestRequest& r) { return r.body.empty(); };
  const HttpTestRequest start =
      One([&](const HttpTestRequest& r) { return in_address(r) && !Has(r.target, "md5="); });
  // The program start report is signed too, so "md5=" alone would match two requests.
  const HttpTestRequest autorun = One([&](const HttpTestRequest& r) {
    return in_address(r) && Has(r.target, "md5=") && !Has(r.target, "programstart=");
  });
  const HttpTestRequest program_start = One(
      [&](const HttpTestRequest& r) { return in_address(r) && Has(r.target, "programstart=1&"); });
  const HttpTestRequest quit = One(form);

  // The start report goes out unsigned, with every fixed text and the host address.
  EXPECT_TRUE(start.target.starts_with("/stat?Version=1.127&ip=-1062731775&")) << start.target;
  // The closing "&" makes each value match whole: "subver=7&" does not accept subver=70.
  for (const char* pair : {"productname=Zarn&", "typeid=client&", "subver=7&", "onlinetime=0&"}) {
    EXPECT_TRUE(Has(start.target, pair)) << pair << " in " << start.target;
  }
  EXPECT_FALSE(Has(start.target, "autorun"));
  EXPECT_TRUE(Has(autorun.target, "autorun=1&")) << autorun.target;
  EXPECT_TRUE(Has(program_start.target, "productname=Zarn&")) << program_start.target;
  for (const HttpTestRequest* report : {&start, &autorun, &program_start}) {
    EXPECT_EQ(report->method, "POST");
    EXPECT_EQ(report->Header("content-type"), "text/plain");
  }
  EXPECT_EQ(quit.method, "POST");
  EXPECT_EQ(quit.Header("content-type"), "application/x-www-form-urlencoded");
  EXPECT_TRUE(Has(quit.body, "quit=1&")) << quit.body;
  EXPECT_TRUE(Has(quit.body, "md5=")) << quit.body;
}

TEST_F(StatisticsStart, SendsNothingWhenSwitchedOffOrWhileAnotherProcessHoldsTheFile) {
  struct Case {
    const char* name;
    bool no_statics;
    bool mutex_held;
  };
  for (const Case c : {Case{"main.no-statics", true, false}, Case{"mutex held", false, true}}) {
    SCOPED_TRACE(c.name);
    // A new tool for each round, because the pairs gathered in fixed() would otherwise carry over.
    jwbase::StatToolWithTimeEx tool;
    tool.UseKeeperForTesting(&keeper_);
    AppConfig().SetValue("main.no-statics", c.no_statics);
    // Lives until the end of the round, so in the second case the mutex exists during all three
    // calls below.
    platform::NamedMutex other(jwbase::kStatFileMutexName, /*create=*/c.mutex_held);
    BeginStatistics(tool, "/tmp/x/main.stat", /*background=*/true, FakeAddresses);
    EXPECT_EQ(tool.fixed().count("productname"), 0u);
    EXPECT_EQ(tool.fixed().count("autorun"), 0u);
    EXPECT_TRUE(tool.url().empty());  // the later reports have no address to go to
    ReportProgramStart(tool);
    ReportQuitStatistics(tool);
    // The quit call still records its pair; it is the empty address that leaves the report nowhere
    // to go.
    EXPECT_EQ(tool.fixed().at("quit"), "1");
  }
  EXPECT_TRUE(server_.requests().empty());
}

}  // namespace
}  // namespace jwtalk
