// The user's own applications from the local service's application centre: when a download
// starts, what it sends, what a failure leaves, and the timed starts of the entrances on the
// user interface's manual clock.

#include "mainwnd/app_downloader.h"

#include "app_list_service_test.h"
#include "base/service_settings.h"
#include "support/wait_until.h"
#include "ui/ui_clock.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace jwtalk {
namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t kHourMs = 3600000;

// Adds to the service fixture a request log, a count of the list-ready signal and a clock that
// moves only when a test moves it.
class AppDownloaderTest : public AppListServiceTest {
 protected:
  void SetUp() override {
    AppListServiceTest::SetUp();
    log_ = std::make_unique<kerv::WebRequestLog>(*service_);
    // Cleared so that the counts hold only what the test itself sends.
    log_->Clear();
    downloader_.SigListReady.connect(&ready_, &Counter::Count);
  }

  [[nodiscard]] std::size_t Downloads() const {
    return log_->Requests("/ajax/appcenter/my").size();
  }
  // Keeps the event loop running while it waits, because a download completes through it. It gives
  // up after 30 seconds.
  [[nodiscard]] bool WaitForState(int state) {
    return testing_support::WaitUntilProcessingEvents(
        [&] { return downloader_.GetState() == state; }, 30s);
  }

  // Destroyed before the base's downloader_, so it relies on has_slots to disconnect it from the
  // signal at that point.
  struct Counter : sigslot::has_slots<> {
    void Count() { ++count; }
    int count = 0;
  };

  // 0xFFFFF000 is 4096 ms short of the 32-bit wrap, so the first 10 s step already carries the
  // tick past zero.
  ui::ManualClock clock_{0xFFFFF000};  // the tick wraps early in each test
  std::unique_ptr<kerv::WebRequestLog> log_;
  Counter ready_;
};

TEST_F(AppDownloaderTest, DownloadsOnceAsTheSignedInUserAndKeepsTheListFor100Hours) {
  EXPECT_EQ(downloader_.GetState(), AppDownloader::kIdle);
  downloader_.Request(false);
  // The second call arrives while the first download is still running and must join it: one
  // request in the log and one ready signal.
  downloader_.Request(false);
  EXPECT_EQ(downloader_.GetState(), AppDownloader::kDownloading);
  ASSERT_TRUE(WaitForState(AppDownloader::kReady));
  EXPECT_EQ(ready_.count, 1);
  ASSERT_EQ(Downloads(), 1u);

  const Json::Value request = log_->Requests("/ajax/appcenter/my").front();
  EXPECT_EQ(request["query"]["__user"].asString(), "100000");
  EXPECT_EQ(request["query"]["__a"].asString(), "1");
  EXPECT_EQ(request["query"]["sk"].asString(), "my");
  EXPECT_EQ(request["authorization"].asString(), "Bearer");
  EXPECT_TRUE(request["cookies"].empty());
  EXPECT_TRUE(request["query"]["access_token"].isNull());
  // Searches the whole log text, so the token must not turn up in any field of any request, not
  // only in the query.
  EXPECT_EQ(log_->Text().find(kerv::FBUserConfigInfo::Instance().GetAccessToken()),
            std::string::npos);
  EXPECT_TRUE(jwbase::GetServiceSettings().app_list_page.starts_with("https://"));

  const std::vector<AppEntrance>& apps = downloader_.GetApps();
  ASSERT_EQ(apps.size(), 4u);
  const std::string centre = "https://" + jwbase::GetServiceSettings().web_host + "/appcenter/";
  EXPECT_EQ(apps[0].name, "Photos");
  EXPECT_EQ(apps[0].link, centre + "110001");
  EXPECT_EQ(apps[0].icon, service_->web_url() + "appicon/110001.png");
  EXPECT_EQ(apps[3].name, "\xE6\xB8\xB8\xE6\x88\x8F");

  // Within 100 hours only a refresh downloads again, and it empties the list first.
  clock_.Skip(99 * kHourMs);
  downloader_.Request(false);
  EXPECT_EQ(downloader_.GetState(), AppDownloader::kReady);
  downloader_.Request(true);
  EXPECT_EQ(downloader_.GetState(), AppDownloader::kDownloading);
  EXPECT_TRUE(downloader_.GetApps().empty());
  ASSERT_TRUE(WaitForState(AppDownloader::kReady));
  EXPECT_EQ(Downloads(), 2u);
  EXPECT_EQ(downloader_.GetApps().size(), 4u);
  clock_.Skip(100 * kHourMs + 1);
  downloader_.Request(false);
  // The list was ready before this request too, so the wait alone would pass without a download.
  // The count of three requests is what shows that the list had expired, one millisecond past 100
  // hours.
  ASSERT_TRUE(WaitForState(AppDownloader::kReady));
  EXPECT_EQ(Downloads(), 3u);

  // An empty user drops the list as well as the state, so one user's applications do not remain
  // for the next.
  downloader_.SetUser("", "");
  EXPECT_EQ(downloader_.GetState(), AppDownloader::kIdle);
  EXPECT_TRUE(downloader_.GetApps().empty());
}

TEST_F(AppDownloaderTest, AFailedDownloadLeavesTheListIdleAndSilent) {
  struct Case {
    const char* what;
    std::string page;
    std::string token;
  };
  const std::string page = jwbase::GetServiceSettings().app_list_page;
  // An empty token means the signed-in one is kept. The loop does not put a replaced token back,
  // so the case with the unknown token has to stay last.
  const Case kCases[] = {
      {"not found", service_->web_url() + "ajax/appcenter/none", ""},
      {"a token the service does not know", page, "ZLnotatoken"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    jwbase::ServiceSettings settings = jwbase::GetServiceSettings();
    settings.app_list_page = c.page;
    jwbase::SetServiceSettings(settings);
    if (!c.token.empty()) {
      kerv::FBUserConfigInfo::Instance().SetAccessToken(c.token);
    }
    log_->Clear();
    downloader_.Request(false);
    // Idle is also the state before the request, so the download must be seen running before the
    // wait for idle means anything.
    EXPECT_EQ(downloader_.GetState(), AppDownloader::kDownloading);
    ASSERT_TRUE(WaitForState(AppDownloader::kIdle));
    // Something was logged, so the failure came from the service's answer and not from a request
    // that was never sent.
    EXPECT_EQ(log_->Text().empty(), false);
    EXPECT_EQ(ready_.count, 0);
    EXPECT_TRUE(downloader_.GetApps().empty());
  }
}

TEST_F(AppDownloaderTest, NoTokenGoesOutInTheClear) {
  jwbase::ServiceSettings settings = jwbase::GetServiceSettings();
  settings.app_list_page = "http://127.0.0.1:9/ajax/appcenter/my";
  jwbase::SetServiceSettings(settings);
  // With a plain http address the request is declined at once: the state is read straight after
  // the call, before any event could have ended a download.
  downloader_.Request(false);
  EXPECT_EQ(downloader_.GetState(), AppDownloader::kIdle);
}

// One application of a downloaded list, its countdown and what it opened.
class TimedStartTest : public AppDownloaderTest {
 protected:
  void SetUp() override {
    AppDownloaderTest::SetUp();
    downloader_.Request(false);
    ASSERT_TRUE(WaitForState(AppDownloader::kReady));
    ASSERT_FALSE(downloader_.GetApps().empty());
    Watch(downloader_.GetApps().front());
  }
  void Watch(AppEntrance& app) { app.SigMinutesLeft.connect(&minutes_, &Minutes::Add); }
  // Moves the clock in steps of 10 s for `ms`.
  void Pass(std::uint32_t ms) {
    // Rounds up to whole steps, so a remainder smaller than kStepMs still moves the clock by a
    // full step.
    for (std::uint32_t done = 0; done < ms; done += AppEntrance::kStepMs) {
      clock_.Advance(AppEntrance::kStepMs);
    }
  }
  struct Minutes : sigslot::has_slots<> {
    void Add(unsigned m) { shown.push_back(m); }
    std::vector<unsigned> shown;
  };
  Minutes minutes_;
};

TEST_F(TimedStartTest, CountsDownInWholeMinutesAndOpensAfterTheDelay) {
  AppEntrance& app = downloader_.GetApps().front();
  app.SetTimedStart(90 * AppEntrance::kMinuteMs, false);
  // The full delay is reported as soon as the start is set, before the clock moves.
  EXPECT_EQ(minutes_.shown, std::vector<unsigned>{90});
  Pass(60000);
  EXPECT_EQ(minutes_.shown.back(), 90u);  // a minute begun counts whole
  Pass(10000);
  EXPECT_EQ(minutes_.shown.back(), 89u);
  // With the 70 s already passed this reaches 5390000 ms, one step short of the 5400000 ms in 90
  // minutes: nothing is open yet and one minute still shows.
  Pass(90 * 60000 - 80000);
  EXPECT_TRUE(opened_.empty());
  EXPECT_EQ(minutes_.shown.back(), 1u);
  // The tick has wrapped during the countdown. An unsigned difference taken the wrong way round
  // would appear here as a count far above 90.
  for (unsigned m : minutes_.shown) {
    EXPECT_LE(m, 90u);
  }
  Pass(10000);  // the first step after 90 minutes
  EXPECT_EQ(opened_, std::vector<std::string>{app.link});
  EXPECT_EQ(minutes_.shown.back(), 0u);
  Pass(3 * kHourMs);
  EXPECT_EQ(opened_.size(), 1u);  // once
}

TEST_F(TimedStartTest, ARepeatingStartCountsDownAgainAndANewStartReplacesTheOld) {
  AppEntrance& app = downloader_.GetApps().front();
  app.SetTimedStart(30 * AppEntrance::kMinuteMs, true);
  app.SetTimedStart(2 * AppEntrance::kMinuteMs, true);  // one countdown only
  Pass(2 * 60000 + 10000);
  EXPECT_EQ(opened_.size(), 1u);
  // The last value is 2 and not 0, because a repeating start begins its next countdown in the same
  // step that opens the page.
  EXPECT_EQ(minutes_.shown.back(), 2u);
  Pass(2 * 60000);
  EXPECT_EQ(opened_.size(), 2u);
  app.SetTimedStart(0, false);  // cancels
  EXPECT_FALSE(app.HasTimedStart());
  // Ten minutes would hold several more rounds of two minutes if the cancelled start were still
  // running.
  Pass(10 * 60000);
  EXPECT_EQ(opened_.size(), 2u);
}

TEST_F(TimedStartTest, ARefreshKeepsARunningCountdown) {
  // The second application is used, so the check on the first can show that the countdown returns
  // to its own entry and not merely to the front of the list.
  downloader_.GetApps()[1].SetTimedStart(5 * AppEntrance::kMinuteMs, false);
  // Copied, because the refresh empties the list and a reference into it would dangle.
  const std::string link = downloader_.GetApps()[1].link;
  downloader_.Request(true);
  // The clock moves while the new list is still on its way, and this minute must count towards the
  // five.
  Pass(60000);
  ASSERT_TRUE(WaitForState(AppDownloader::kReady));
  EXPECT_TRUE(downloader_.GetApps()[1].HasTimedStart());
  EXPECT_FALSE(downloader_.GetApps()[0].HasTimedStart());
  // 60 s before and 250 s now make 310 s, one step past the five minutes.
  Pass(4 * 60000 + 10000);
  EXPECT_EQ(opened_, std::vector<std::string>{link});
}

}  // namespace
}  // namespace jwtalk
