/*
 * Checks what StatToolWithTimeEx sends to a local HTTP server: the parameter text, its signature,
 * the kind of request and the online time. Fixed parameters stay from report to report, while the
 * others go out with Report or Send, are cleared by Report and are kept out of ReportFixed and
 * ReportForm. The fixture gives the tool its own keeper, the server's address and a clock that
 * moves only when a test moves it. Requests run asynchronously, so the tests process events until
 * the server has counted them.
 */
#include "base/stat_tool.h"

#include "base/http_keeper.h"
#include "base/service_settings.h"
#include "http_test_helpers.h"
#include "qt_app.h"
#include "support/http_test_server.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdio>

namespace jwbase {
namespace {

using namespace std::chrono_literals;
using testing_support::HttpTestServer;
using testing_support::WaitUntilProcessingEvents;

// Computes the expected signature with OpenSSL, apart from the tool under test.
std::string Md5Hex(const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr);
  std::string hex;
  // Two hex digits and the closing zero; "%02x" keeps a leading zero, so byte 10 becomes "0a".
  char two[3];
  for (unsigned int i = 0; i < length; ++i) {
    std::snprintf(two, sizeof(two), "%02x", digest[i]);
    hex += two;
  }
  return hex;
}

class StatToolTest : public ::testing::Test {
 protected:
  // Every report request has come back and freed itself before the server and keeper go.
  void TearDown() override { EXPECT_TRUE(base_test::AllRequestsFreed()); }

  void SetUp() override {
    base_test::EnsureQtApp();
    server_.Serve("/stat", {});
    tool_.UseKeeperForTesting(&keeper_);
    // The address ends in "?" because the report text is appended to it directly.
    tool_.set_url(server_.Url("/stat?"));
  }

  // The tool's clock in milliseconds: adding 600000 makes 600 s pass.
  std::uint32_t now_ = 1000;
  HttpKeeper keeper_{"", 0};
  HttpTestServer server_;
  // Declared last and so destroyed first, while the keeper it points to and the clock value it
  // reads still exist.
  StatToolWithTimeEx tool_{[this] { return now_; }};
};

TEST_F(StatToolTest, SignsTheReportTextAndSendsItToTheConfiguredAddress) {
  tool_.SetFixedText("productname", "Zarn");
  tool_.SetFixedText("typeid", "client");
  tool_.SetText("chat", "1");
  const std::string key = GetServiceSettings().stat_signing_key.Reveal();
  // Fixed parameters come first, then the others, each closed by "&". The key is added for the
  // hash alone and does not appear in the text.
  const std::string signed_part = "productname=Zarn&typeid=client&chat=1&";
  const std::string expected = signed_part + "md5=" + Md5Hex(signed_part + key);
  EXPECT_EQ(tool_.ReportText(/*with_params=*/true), expected);
  EXPECT_EQ(key.size(), 4u);

  tool_.Report();
  // Report clears the parameters before it returns, without waiting for the server; building the
  // text with ReportText had left them in place.
  EXPECT_TRUE(tool_.params().empty());
  ASSERT_TRUE(WaitUntilProcessingEvents([&] { return server_.request_count("/stat") == 1; }, 5s));
  const auto got = server_.LastRequest("/stat");
  EXPECT_EQ(got->method, "POST");
  // The whole text travels in the address, although the method is POST.
  EXPECT_EQ(got->target, "/stat?" + expected);
  EXPECT_EQ(got->Header("content-type"), "text/plain");
}

TEST_F(StatToolTest, SendsEveryParameterUnsigned) {
  tool_.SetFixedText("productname", "Zarn");
  tool_.SetText("chat", "1");
  tool_.Send();
  ASSERT_TRUE(WaitUntilProcessingEvents([&] { return server_.request_count("/stat") == 1; }, 5s));
  const auto got = server_.LastRequest("/stat");
  EXPECT_EQ(got->method, "POST");
  // Same layout as a signed report, but without the md5 part.
  EXPECT_EQ(got->target, "/stat?productname=Zarn&chat=1&");
  EXPECT_EQ(got->Header("content-type"), "text/plain");
}

TEST_F(StatToolTest, KeepsParametersBackFromFixedReportsAndIgnoresEmptyOnes) {
  tool_.SetFixedText("productname", "Zarn");
  tool_.SetText("chat", "");  // empty value: nothing
  tool_.SetText("", "x");     // empty key: nothing
  tool_.SetFixedText("typeid", "");
  EXPECT_TRUE(tool_.params().empty());
  // Only productname was stored; the empty typeid was dropped like the empty entries above.
  EXPECT_EQ(tool_.fixed().size(), 1u);
  tool_.SetNumber("logon", 1);
  tool_.SetParam("autorun", 1);

  tool_.ReportFixed();
  tool_.ReportForm();  // blocking; fixed parameters only, as a form body
  ASSERT_TRUE(WaitUntilProcessingEvents([&] { return server_.request_count("/stat") == 2; }, 5s));
  // Neither fixed report clears the held-back parameters, so they are still there for a later
  // Report.
  EXPECT_EQ(tool_.params().at("logon"), "1");
  for (const auto& request : server_.requests()) {
    EXPECT_EQ(request.target.find("logon"), std::string::npos) << request.target;
    EXPECT_EQ(request.body.find("logon"), std::string::npos) << request.body;
  }
  const auto form = server_.LastRequest("/stat");
  const auto requests = server_.requests();
  // The form is recognised by its body, not by its place in the list, so the test does not depend
  // on which request arrives first.
  const auto is_form = [](const testing_support::HttpTestRequest& r) { return !r.body.empty(); };
  const auto it = std::find_if(requests.begin(), requests.end(), is_form);
  ASSERT_NE(it, requests.end());
  EXPECT_EQ(it->Header("content-type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(it->body, tool_.ReportText(/*with_params=*/false));
}

TEST_F(StatToolTest, EncodesValuesAndSendsTheAdapterIdsOnlyAsASaltedHash) {
  tool_.SetText("url", "http://a.test/?x=1&y=2");
  tool_.SetFixedAdapterIds("117|20015998343868");
  const std::string text = tool_.ReportText(/*with_params=*/true);
  // Unencoded, the "&y=2" inside the value would read as a parameter of its own.
  EXPECT_NE(text.find("url=http%3A%2F%2Fa.test%2F%3Fx%3D1%26y%3D2&"), std::string::npos);
  EXPECT_EQ(text.find("20015998343868"), std::string::npos);
  // The hash is what gets stored, so the ids are absent from the fixed parameters too, not just
  // from the text.
  EXPECT_EQ(tool_.fixed().at("mac"),
            SaltedHash(GetServiceSettings().adapter_id_salt.Reveal(), "117|20015998343868"));
  EXPECT_EQ(tool_.fixed().at("mac").size(), 64u);
}

TEST_F(StatToolTest, ReportsTheOnlineTimeOfEachPeriod) {
  tool_.StartOnlineTime(600000);
  EXPECT_EQ(tool_.fixed().at("onlinetime"), "0");
  EXPECT_EQ(tool_.fixed().at("timeinterval"), "0");
  // Only the fake clock moves; the real timer is still about ten minutes away, so the test calls
  // OnTimer itself.
  now_ += 600000;
  tool_.OnTimer();  // what the timer does 600 s later
  EXPECT_EQ(tool_.fixed().at("onlinetime"), "600");
  EXPECT_EQ(tool_.fixed().at("timeinterval"), "600");
  ASSERT_TRUE(WaitUntilProcessingEvents([&] { return server_.request_count("/stat") == 1; }, 5s));
  EXPECT_NE(server_.LastRequest("/stat")->target.find("onlinetime=600&"), std::string::npos);
  now_ += 30000;
  tool_.StopOnlineTime();
  // The total runs on from the start, 600 + 30 s, and is brought up to date by stopping.
  EXPECT_EQ(tool_.fixed().at("onlinetime"), "630");
}

TEST_F(StatToolTest, SendsNothingWithoutAnAddress) {
  tool_.set_url("");
  tool_.SetText("chat", "1");
  tool_.Report();
  tool_.ReportForm();
  // The parameters are cleared even though there was nowhere to send them.
  EXPECT_TRUE(tool_.params().empty());
  // Waits the full 100 ms, so that a request sent by mistake would reach the server.
  WaitUntilProcessingEvents([] { return false; }, 100ms);
  EXPECT_TRUE(server_.requests().empty());
}

}  // namespace
}  // namespace jwbase
