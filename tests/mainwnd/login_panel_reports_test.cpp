// The log-in panel against a scripted service: what it counts in the usage report (through the
// real statistics tool), the token exchange and its failures, and the profile load that hands
// the user's chat address to the Client.

#include "base/async_http_request.h"
#include "base/service_settings.h"
#include "base/stat_tool.h"
#include "ctrls/browser_ctrl.h"
#include "fake_main_wnd_client.h"
#include "appdata/app_constants.h"
#include "mainwnd/login_panel.h"
#include "social/fb_user_config_info.h"
#include "support/http_test_server.h"
#include "support/wait_until.h"
#include "ui/time_callback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>

namespace jwtalk {
namespace {

using namespace std::chrono_literals;
using testing_support::HttpTestServer;

constexpr char kHost[] = "www.social.example";
const std::string kRedirect =
    std::string("https://") + kHost + "/connect/login_success.html#access_token=SHORT&expires_in=1";
constexpr char kMyInfo[] =
    R"({"data":[{"name":"MyInfo","fql_result_set":[{"uid":"4711","name":"Me"}]}]})";

class LoginPanelReports : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = jwbase::GetServiceSettings();
    jwbase::ServiceSettings settings = saved_;
    settings.web_host = kHost;
    settings.graph_api = server_.Url("/");
    settings.chat_domain = "chat.zarn.im";
    jwbase::SetServiceSettings(settings);
    server_.Serve("/stat", {});
    server_.Serve("/fql", {.status = 200, .headers = {}, .body = kMyInfo});
    jwbase::GetStatTool().set_url(server_.Url("/stat?"));
    panel_ = std::make_unique<LoginPanel>(client_);
    panel_->WhenCancel = [this] { ++cancels_; };
  }
  void TearDown() override {
    panel_.reset();
    // The reports are requests that delete themselves when they end: the server having seen
    // one does not mean its answer has come back yet, and one still running at exit leaks.
    EXPECT_TRUE(testing_support::WaitUntilProcessingEvents(
        [] { return jwbase::AsyncHttpRequest::LiveCountForTesting() == 0; }, 10s))
        << "every report has ended";
    jwbase::GetStatTool().set_url("");
    jwbase::SetServiceSettings(saved_);
  }

  // The report targets the statistics server has received (the statistics tool encodes every
  // value once more). Each report is a request of its own, so two sent together may arrive in
  // either order.
  std::vector<std::string> Reports() const {
    std::vector<std::string> out;
    for (const auto& request : server_.requests()) {
      if (request.path == "/stat") out.push_back(request.target);
    }
    return out;
  }
  size_t ReportsWith(std::string_view fragment) const {
    const auto reports = Reports();
    return static_cast<size_t>(std::count_if(reports.begin(), reports.end(), [&](const auto& r) {
      return r.find(fragment) != std::string::npos;
    }));
  }
  bool WaitForReports(size_t count) {
    return testing_support::WaitUntilProcessingEvents(
        [&] { return Reports().size() >= count; }, 10s);
  }

  mainwnd_test::FakeMainWndClient client_;
  HttpTestServer server_;
  jwbase::ServiceSettings saved_;
  std::unique_ptr<LoginPanel> panel_;
  int cancels_ = 0;
};

TEST_F(LoginPanelReports, ADenialIsReportedTwiceAndCancels) {
  panel_->OnLoginUrl(std::string("https://") + kHost +
                     "/connect/login_success.html?error=access_denied&error_description=The+"
                     "user+denied+your+request.");
  ASSERT_TRUE(WaitForReports(2));
  EXPECT_EQ(ReportsWith("accessnaverror=access_denied-https%253A%252F%252F"), 1u)
      << testing::PrintToString(Reports());
  EXPECT_EQ(ReportsWith("accesstokenerr=cancel"), 1u) << testing::PrintToString(Reports());
  EXPECT_EQ(cancels_, 1);
  EXPECT_TRUE(panel_->browser()->isHidden());
}

TEST_F(LoginPanelReports, TheRedirectsTokenIsExchangedAndTheUserStarts) {
  server_.Serve("/oauth/access_token",
                {.status = 200, .headers = {}, .body = "access_token=LONG&expires=5184000"});
  panel_->OnLoginUrl(kRedirect);
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents([&] { return !client_.started.empty(); },
                                                         10s));
  EXPECT_EQ(client_.started, (std::vector<std::string>{"-4711@chat.zarn.im"}));
  EXPECT_EQ(kerv::FBUserConfigInfo::Instance().GetAccessToken(), "LONG");
  EXPECT_EQ(panel_->browser(), nullptr);
  const auto exchange = server_.LastRequest("/oauth/access_token");
  ASSERT_TRUE(exchange.has_value());
  EXPECT_NE(exchange->target.find("fb_exchange_token=SHORT"), std::string::npos);
  ASSERT_TRUE(WaitForReports(2));
  EXPECT_EQ(ReportsWith("accesstoken=1"), 1u) << testing::PrintToString(Reports());
  EXPECT_EQ(ReportsWith("exchangetoken=1"), 1u) << testing::PrintToString(Reports());
  for (const std::string& report : Reports()) {
    EXPECT_EQ(report.find("SHORT"), std::string::npos) << report;
    EXPECT_EQ(report.find("LONG"), std::string::npos) << report;
  }
  kerv::FBUserConfigInfo::Instance().ClearAccessToken();
}

TEST_F(LoginPanelReports, FailedExchangesRetryTwiceUnseenThenShowTheDialog) {
  server_.Serve("/oauth/access_token", {.status = 400, .headers = {}, .body = "{}"});
  int navigations = 0;
  panel_->browser()->hide();
  // Each reload of the dialog redirects at once with a new token, as for a granted user.
  const auto exchanges = [&] { return server_.request_count("/oauth/access_token"); };
  panel_->OnLoginUrl(kRedirect);
  for (int round = 1; round <= LoginPanel::kMaxSilentExchanges; ++round) {
    ASSERT_TRUE(testing_support::WaitUntilProcessingEvents([&] { return exchanges() == round; },
                                                           10s));
    ASSERT_TRUE(WaitForReports(static_cast<size_t>(2 * round)));
    EXPECT_EQ(ReportsWith("exchangetokenerr=400"), static_cast<size_t>(round));
    if (round < LoginPanel::kMaxSilentExchanges) {
      EXPECT_TRUE(panel_->browser()->isHidden());
      // The reload comes 1 s, then 2 s later.
      ASSERT_TRUE(testing_support::WaitUntilProcessingEvents(
          [&] { return !ui::ExistsTimeCallback(panel_.get(), LoginPanel::kRetryTimer); }, 5s));
      ++navigations;
      panel_->OnLoginUrl(kRedirect);
    }
  }
  EXPECT_EQ(navigations, LoginPanel::kMaxSilentExchanges - 1);
  EXPECT_FALSE(panel_->browser()->isHidden());
  // The dialog's instant redirect starts no new round by itself.
  panel_->OnLoginUrl(kRedirect);
  testing_support::WaitUntilProcessingEvents([] { return false; }, 300ms);
  EXPECT_EQ(exchanges(), LoginPanel::kMaxSilentExchanges);
  EXPECT_TRUE(client_.started.empty());
}

TEST_F(LoginPanelReports, NavigationErrorsCountOnlyForTheDialog) {
  panel_->OnNavigateError("https://elsewhere.example/", "", 404);
  panel_->OnNavigateError(appdata::OAuthDialogUrl(), "", -6);
  ASSERT_TRUE(WaitForReports(1));
  testing_support::WaitUntilProcessingEvents([] { return false; }, 300ms);
  const auto reports = Reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].find("accesstokenerr=NavigateError--6"), std::string::npos) << reports[0];
}

}  // namespace
}  // namespace jwtalk
