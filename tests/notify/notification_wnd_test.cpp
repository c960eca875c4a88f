// The notification centre and the pop-up of a polled notification: the rows of a reply under
// their dates, the demo notifications of the local service, the replies that keep the centre
// closed, the locale, the first centre's auto-close, a row's click through the feed session,
// and a pop-up's text, place, click and life, also when its session goes first.

#include "notify/notification_wnd.h"

#include "base/async_http_request.h"
#include "base/stat_tool.h"
#include "config/config_impl.h"
#include "config/user_config_manager.h"
#include "ctrls/async_image.h"
#include "local_service_web.h"
#include "notify/notification_pop_wnd.h"
#include "notify/notify_panel.h"
#include "social/fb_user_config_info.h"
#include "social/feed_realtime_update.h"
#include "social/feed_session.h"
#include "social/feed_session_host.h"
#include "social/notification_query.h"
#include "storage/data_manager.h"
#include "support/http_test_server.h"
#include "support/local_service.h"
#include "support/qt_widget_app.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"
#include "talk/talk_pump.h"
#include "ui/ui_clock.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace jwtalk {
namespace {

using namespace std::chrono_literals;
using testing_support::LocalService;

// Runs the event loop until `done` holds and passes on whether it did within 20 s. Replies and
// widget work arrive as events, so a blocking sleep would never let them happen.
bool WaitFor(const std::function<bool()>& done) {
  return testing_support::WaitUntilProcessingEvents(done, 20s);
}

// Seconds since 1970 of a local time in 2012.
int64_t LocalTime(int month, int day, int hour, int minute = 0) {
  std::tm local{};
  // tm_year counts from 1900, so 112 is 2012; tm_mon counts from 0, so December goes in as 12 - 1
  // = 11.
  local.tm_year = 112;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  // A negative value leaves it to mktime to find out whether daylight saving time applies on that
  // day.
  local.tm_isdst = -1;
  // mktime reads the value in the process's time zone, which SetUpTestSuite fixes, so an hour
  // given here is the hour a row is expected to show.
  return static_cast<int64_t>(std::mktime(&local));
}

std::string Row(int64_t sender, const std::string& title, int64_t updated,
                const std::string& object = "7_1") {
  return R"({"sender_id":)" + std::to_string(sender) + R"(,"object_id":")" + object +
         R"(","object_type":"stream","created_time":)" + std::to_string(updated) +
         R"(,"updated_time":)" + std::to_string(updated) + R"(,"title_text":")" + title +
         R"(","href":"https://www.social.example/)" + object + R"(","icon_url":""})";
}

// A whole answer: a set of actors, which holds a picture for uid 7 alone, and a set with the given
// rows. An empty `rows` still yields valid JSON, with an empty row set.
std::string Reply(const std::vector<std::string>& rows) {
  std::string joined;
  for (const std::string& row : rows) {
    // The comma goes before a row, and not before the first, so there is none at either end of the
    // list.
    joined += (joined.empty() ? "" : ",") + row;
  }
  return R"({"data":[{"name":"actors","fql_result_set":[{"uid":7,"pic_square":"https://127.0.0.1:1/7.png"}]},)"
         R"({"name":"notification","fql_result_set":[)" +
         joined + "]}]}";
}

// The rows of the centre's list, in order.
std::vector<QWidget*> Rows(NotificationWnd& centre) {
  std::vector<QWidget*> rows;
  for (int i = 0; i < centre.list().GetCount(); ++i) {
    rows.push_back(centre.list().GetItem(i));
  }
  return rows;
}

// The markup of a row of either kind. The row must be a date panel or a notification panel,
// because the second cast is used without a test for null.
std::string QtfOf(QWidget* row) {
  if (auto* date = dynamic_cast<NotifyDatePanel*>(row)) {
    return date->qtf();
  }
  return dynamic_cast<NotifyPanel*>(row)->qtf();
}

class CentreTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // A fixed zone makes the day borders and the shown hours the same on every machine; tzset
    // makes the C library take the new value before any time is converted.
    setenv("TZ", "Asia/Shanghai", 1);
    tzset();
    testing_support::EnsureWidgetApp();
  }
  void SetUp() override {
    // The first-run mark and the last notification time belong to the process and not to a window,
    // so without these resets a test's result would depend on the tests run before it.
    NotificationWnd::ResetFirstRunForTesting();
    ResetLastNotificationTime();
    jwbase::AppConfig().SetValue("main.Language", "EN-US");
  }
  void TearDown() override {
    // A picture still on its way when the process ends is cancelled after the HTTP thread
    // has gone: every request ends first (the pictures' address refuses at once).
    EXPECT_TRUE(WaitFor([] { return jwbase::AsyncHttpRequest::LiveCountForTesting() == 0; }));
    ResetLastNotificationTime();
  }

  // Time stands still until a test calls Advance. As a member of the fixture it exists before the
  // windows a test body makes and outlives them.
  ui::ManualClock clock_{0};
};

TEST_F(CentreTest, ThreeNotificationsOfTwoDaysGiveFiveRowsUnderTheirDates) {
  const std::string long_title(45, 'x');  // 45 UTF-16 units
  NotificationWnd centre;
  EXPECT_TRUE(centre.IsPlaceholderShown());
  EXPECT_FALSE(centre.isVisible()) << "the reply opens it, not its maker";
  centre.OnQueryResult(
      200, Reply({Row(7, "Ann \\u00e9 " + long_title, LocalTime(12, 14, 10)),
                  Row(8, "Bob", LocalTime(12, 14, 9, 5)), Row(9, "Cat", LocalTime(12, 13, 23))}));
  EXPECT_TRUE(centre.isVisible());
  EXPECT_FALSE(centre.IsPlaceholderShown());
  const std::vector<QWidget*> rows = Rows(centre);
  ASSERT_EQ(rows.size(), 5U);
  // A date row opens the group of its day, so the order is 12/14, Ann, Bob, 12/13, Cat.
  const bool dates[] = {true, false, false, true, false};
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(dynamic_cast<NotifyPanelBase*>(rows[i])->IsDatePanel(), dates[i]) << i;
  }
  EXPECT_EQ(QtfOf(rows[0]), "[G [B [+68 [@(56.89.156 \1 Notifications received in 12/14\1]]");
  // "Ann é " takes 6 units, so 34 of the 45 x's fit before the cut at 40. The é is one UTF-16 unit
  // but two bytes in UTF-8, so a cut that counted bytes would keep one x fewer.
  EXPECT_EQ(QtfOf(rows[1]), "[G [+68 [@(69.69.69 \1Ann é " + std::string(34, 'x') +
                                "...\1]][G [+68 [@(180.180.180 \1 10:00\1]]]")
      << "cut to 40 units";
  // Hour 9 and minute 5 are both padded to two digits.
  EXPECT_NE(QtfOf(rows[2]).find("\1 09:05\1"), std::string::npos);
  EXPECT_NE(QtfOf(rows[3]).find("12/13"), std::string::npos);
  EXPECT_NE(QtfOf(rows[4]).find("\1Cat\1"), std::string::npos);
  // The mark is the time of the newest row, 12/14 10:00, and not that of the row read last.
  EXPECT_EQ(LastNotificationTime(), static_cast<uint32_t>(LocalTime(12, 14, 10)));
  EXPECT_EQ(centre.geometry().size(), NotificationWnd::kStdSize);
  const QRect wa = QGuiApplication::primaryScreen()->availableGeometry();
  // QRect's bottomRight is the last pixel inside, hence the 1 added on both sides. What remains is
  // a gap of 30 pixels to the right and bottom edges of the work area.
  EXPECT_EQ(centre.geometry().bottomRight() + QPoint(31, 31), wa.bottomRight() + QPoint(1, 1));
}

TEST_F(CentreTest, OnlyTheFirstCentreOfTheProcessClosesItself) {
  int closes = 0;
  {
    // The block destroys the first centre before the second is made, so the later count of closes
    // comes from one live window at a time.
    NotificationWnd first;
    first.NotificationWindow::WhenClose = [&] { ++closes; };
    first.OnQueryResult(500, "");  // a failed request opens it with the placeholder
    ASSERT_TRUE(first.isVisible());
    EXPECT_TRUE(first.IsPlaceholderShown());
    // One millisecond short of the limit the window must still be there; the next one closes it.
    // The two steps together pin the exact moment.
    clock_.Advance(NotificationWnd::kAutoCloseMs - 1);
    EXPECT_TRUE(first.isVisible());
    clock_.Advance(1);
    EXPECT_FALSE(first.isVisible());
    EXPECT_EQ(closes, 1);
  }
  NotificationWnd second;
  second.NotificationWindow::WhenClose = [&] { ++closes; };
  // This centre opens with a real row, yet its timer is not armed: being the second of the process
  // is what counts, so a full minute passes without effect.
  second.OnQueryResult(200, Reply({Row(7, "Ann", LocalTime(12, 14, 10))}));
  EXPECT_FALSE(second.IsAutoCloseArmed());
  clock_.Advance(60000);
  EXPECT_TRUE(second.isVisible()) << "stays until the user closes it";
  // Adds one to `closes`, which stood at 1 from the first centre, so the callback runs once for a
  // close from outside too.
  second.close();  // the system's close runs the window's own
  EXPECT_FALSE(second.isVisible());
  EXPECT_EQ(closes, 2);
}

// A scripted server as the Graph endpoint and the statistics server.
class CentreOnScriptedServer : public CentreTest {
 protected:
  void SetUp() override {
    CentreTest::SetUp();
    // The settings are shared by the process, so they are kept here before the change and put back
    // in TearDown.
    saved_ = jwbase::GetServiceSettings();
    jwbase::ServiceSettings settings = saved_;
    settings.graph_api = server_.Url("/");
    jwbase::SetServiceSettings(settings);
    // The reset follows the change of the service settings; TearDown keeps the same order when it
    // restores them.
    kerv::ResetGraphSettings();
    kerv::FBUserConfigInfo::Instance().SetAccessToken("TOKEN");
    server_.Serve("/stat", {});
    jwbase::GetStatTool().set_url(server_.Url("/stat?"));
  }
  void TearDown() override {
    // Requests have to end while the scripted server still listens and the settings still point to
    // it, so this wait comes before anything is put back.
    EXPECT_TRUE(WaitFor([] { return jwbase::AsyncHttpRequest::LiveCountForTesting() == 0; }));
    jwbase::GetStatTool().set_url("");
    kerv::FBUserConfigInfo::Instance().ClearAccessToken();
    jwbase::SetServiceSettings(saved_);
    kerv::ResetGraphSettings();
    CentreTest::TearDown();
  }
  // The statistics reports that carry `fragment`.
  int ReportsWith(const std::string& fragment) const {
    // Searches the request target as it was sent, with its percent-encoding, so a caller has to
    // allow for an encoded spelling of what it looks for.
    int found = 0;
    for (const auto& request : server_.requests()) {
      found += request.path == "/stat" && request.target.find(fragment) != std::string::npos;
    }
    return found;
  }

  testing_support::HttpTestServer server_;
  jwbase::ServiceSettings saved_;
};

TEST_F(CentreOnScriptedServer, RepliesThatOpenTheCentreAndRepliesThatKeepItClosed) {
  // Opening and the placeholder are separate outcomes. A failed request and an empty row set open
  // the centre with the placeholder showing; an error code, text that is not JSON and an empty
  // data list leave it closed; the case with a row is the one that removes the placeholder.
  const struct {
    const char* what;
    testing_support::HttpTestResponse reply;
    bool opens;
    bool placeholder;
  } cases[] = {
      {"an error of code 190", {.body = R"({"error":{"message":"x","code":190}})"}, false, true},
      {"code 0 is no error",
       {.body = R"({"error":{"code":0},"data":[{"name":"notification","fql_result_set":[)" +
                Row(7, "Ann", LocalTime(12, 14, 10)) + "]}]}"},
       true,
       false},
      {"a failed request", {.status = 500}, true, true},
      {"not JSON", {.body = "<html>"}, false, true},
      {"no data", {.body = R"({"data":[]})"}, false, true},
      {"data without rows",
       {.body = R"({"data":[{"name":"notification","fql_result_set":[]}]})"},
       true,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    server_.Serve("/fql", c.reply);
    // A new centre for each case, so that neither its visibility nor its placeholder is left over
    // from the case before.
    NotificationWnd centre;
    centre.Query();
    // The query runs in the background: it is pending right after the call, and the two flags mean
    // something once it has ended.
    ASSERT_TRUE(centre.IsQuerying());
    ASSERT_TRUE(WaitFor([&] { return !centre.IsQuerying(); }));
    EXPECT_EQ(centre.isVisible(), c.opens);
    EXPECT_EQ(centre.IsPlaceholderShown(), c.placeholder);
  }
  // A report is a request of its own and may reach the server after the centre's query has ended,
  // so it is waited for before the count.
  ASSERT_TRUE(WaitFor([&] { return ReportsWith("apierrorcode") > 0; }));
  EXPECT_EQ(ReportsWith("apierrorcode"), 1) << "only the non-zero code is reported";
  // The equals sign may arrive encoded as %3D or as it is; one report in either spelling gives a
  // sum of 1.
  EXPECT_EQ(ReportsWith("apierrorcode%3D190") + ReportsWith("apierrorcode=190"), 1);
}

TEST_F(CentreOnScriptedServer, TheLanguageNamesTheLocaleAndWithoutOneNothingIsAsked) {
  server_.Serve("/fql", {.body = Reply({})});
  // A language without a locale of its own, here DE-DE, still sends the query, with an empty
  // value: "/fql?locale=&q=". An empty language sends nothing.
  const struct {
    const char* language;
    const char* locale;  // null: no request
  } cases[] = {{"ZH-TW", "zh_TW"}, {"EN-US", "en_US"}, {"DE-DE", ""}, {"", nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    jwbase::AppConfig().SetValue("main.Language", std::string(c.language));
    // The server counts over the whole test, so each case compares with the count just before its
    // own query.
    const int before = server_.request_count("/fql");
    NotificationWnd centre;
    centre.Query();
    if (c.locale == nullptr) {
      EXPECT_FALSE(centre.IsQuerying());
      continue;
    }
    ASSERT_TRUE(WaitFor([&] { return !centre.IsQuerying(); }));
    ASSERT_EQ(server_.request_count("/fql"), before + 1);
    EXPECT_TRUE(server_.LastRequest("/fql")->target.starts_with(std::string("/fql?locale=") +
                                                                c.locale + "&q="))
        << server_.LastRequest("/fql")->target;
  }
}

TEST_F(CentreTest, APopUpShowsItsNotificationClosesAfterHalfAMinuteAndAClickOpensIt) {
  // The two lengths lie on either side of the pop-up's cut at 50 units: 45 stays whole, 55 is
  // shortened to 50 and gets the dots.
  const std::string medium(45, 'm');
  const std::string long_title(55, 'l');
  NotificationItem item{.picture = "https://127.0.0.1:1/7.png",
                        .title = long_title,
                        .object_id = "7_1",
                        .link = "https://www.social.example/7_1",
                        .sender_id = 7,
                        .updated = LocalTime(12, 14, 10, 30)};
  {
    NotificationPopWnd popup(item);
    EXPECT_EQ(popup.qtf(), "[G [+68 [@(255.255.255 \1" + std::string(50, 'l') +
                               "...\1]]][G [+72 [@(190.190.190 \1 10:30\1]]]");
    EXPECT_EQ(popup.head().GetSource(), "https://127.0.0.1:1/7.png")
        << "the secure address is kept";
    std::vector<std::string> opened;
    popup.NotificationPopup::WhenOpen = [&](const std::string& object, const std::string& link) {
      opened.push_back(object + " " + link);
    };
    popup.Open();
    ASSERT_TRUE(popup.isVisible());
    const QRect wa = QGuiApplication::primaryScreen()->availableGeometry();
    // right() and bottom() are the last pixels inside, so 1 is added to get the edges. From there
    // 265 is the width of 235 plus a margin of 30, and 95 is the height of 65 plus the same
    // margin.
    EXPECT_EQ(popup.geometry(), QRect(wa.right() + 1 - 265, wa.bottom() + 1 - 95, 235, 65));
    // The height the text needs at its present width must not exceed the height it was given, or
    // its last line would be cut.
    EXPECT_LE(popup.text().GetHeight(popup.text().width()), popup.text().height());
    // A scrolling text widget receives the mouse through its viewport, so the click is sent there
    // and not to the widget itself.
    QTest::mouseClick(popup.text().viewport(), Qt::LeftButton);
    EXPECT_EQ(opened, std::vector<std::string>{"7_1 https://www.social.example/7_1"});
    EXPECT_FALSE(popup.isVisible());
  }
  {
    // A sentence that wraps to more lines than the standard size holds: the pop-up grows up
    // from the same bottom edge, and its last line and the time are not cut.
    item.title = "Alice Walker commented on Ben Carter's post: lunch?";
    NotificationPopWnd popup(item);
    popup.Open();
    const QRect wa = QGuiApplication::primaryScreen()->availableGeometry();
    // Both corners are last pixels inside, so their difference is the margin of 30 itself, with no
    // 1 to add.
    EXPECT_EQ(popup.geometry().bottomRight(), wa.bottomRight() - QPoint(30, 30));
    EXPECT_EQ(popup.width(), 235);
    EXPECT_GT(popup.height(), 65);
    EXPECT_LE(popup.text().GetHeight(popup.text().width()), popup.text().height());
  }
  item.title = medium;
  item.picture = "file:///etc/passwd";
  NotificationPopWnd popup(item);
  EXPECT_NE(popup.qtf().find("\1" + medium + "\1"), std::string::npos) << "45 units: whole";
  EXPECT_EQ(popup.head().GetSource(), "") << "only web pictures are fetched";
  // Counts the closes, to show that the end of the lifetime reports itself once and not a
  // millisecond early.
  int closes = 0;
  popup.NotificationPopup::WhenClose = [&] { ++closes; };
  popup.Open();
  clock_.Advance(NotificationPopWnd::kLifetimeMs - 1);
  EXPECT_TRUE(popup.isVisible());
  EXPECT_EQ(closes, 0);
  clock_.Advance(1);
  EXPECT_FALSE(popup.isVisible());
  EXPECT_EQ(closes, 1);
}

// A feed session whose host makes the real centre and pop-ups, against the local service's web
// half; the user's data in a home of the test's own.
class CentreOfASession : public CentreTest, public FeedSessionHost {
 protected:
  static void SetUpTestSuite() {
    // This function hides the base's one of the same name, and the test framework calls just the
    // hiding one, so the time zone and the application have to be set up by an explicit call.
    CentreTest::SetUpTestSuite();
    service_.Start();
  }
  static void TearDownTestSuite() { service_.Stop(); }
  void SetUp() override {
    CentreTest::SetUp();
    ASSERT_TRUE(service_.Started());
    settings_ = std::make_unique<kerv::ScopedLocalServiceSettings>(*service_);
    const std::string token = kerv::DemoAccessToken(*service_);
    ASSERT_FALSE(token.empty());
    kerv::FBUserConfigInfo::Instance().SetAccessToken(token);
    // The home and both XDG directories move into the temporary directory before the configuration
    // and the data are loaded, so the test does not touch the files of whoever runs it.
    setenv("HOME", home_.path().c_str(), 1);
    setenv("XDG_DATA_HOME", (home_ / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home_ / "config").c_str(), 1);
    std::filesystem::create_directories(home_ / "data" / "Zarn");
    jwbase::AppConfig().SetValue("run.config-dir", (home_ / "config").string());
    (void)config_.SetUser(LocalService::kDemoNode);
    data_ = std::make_unique<DataManager>(std::string(LocalService::kDemoNode) + "@chat.localhost");
    data_->Load();
  }
  void TearDown() override {
    // The session goes first, because it reaches the data and the configuration through this host.
    // The base's TearDown comes last and waits for the requests still on their way.
    session.reset();
    data_.reset();
    config_.Reset(/*save=*/false);
    kerv::FBUserConfigInfo::Instance().ClearAccessToken();
    CentreTest::TearDown();
  }

  // FeedSessionHost
  DataManager& GetDataManager() override { return *data_; }
  TalkPump& GetTalkPump() override { return pump_; }
  UserConfigManager& GetUserConfig() override { return config_; }
  std::string GetSelfUid() const override { return LocalService::kDemoNode; }
  bool IsMainWindowShown() const override { return false; }
  bool HasMainWindow() const override { return false; }
  void ShowMainWindow(int) override {}
  // Keeps the address instead of starting a browser, so a test can check what a click would have
  // opened.
  void OpenWebPage(const std::string& url) override { opened.push_back(url); }
  std::unique_ptr<NotificationWindow> CreateNotificationWnd(FeedSession&) override {
    auto owned = std::make_unique<NotificationWnd>();
    // The session becomes the owner; the fixture keeps a QPointer with the full type, since the
    // interface returned does not offer the list of rows.
    centre = owned.get();
    return owned;
  }
  std::unique_ptr<FeedRealtimeUpdate> CreateRealtimeUpdate(FeedSession& owner) override {
    return std::make_unique<FeedRealtimeUpdate>(&owner);
  }
  std::unique_ptr<NotificationPopup> ShowNotificationPopup(const NotificationItem& item) override {
    auto popup = std::make_unique<NotificationPopWnd>(item);
    popup->Open();
    // Open has already been called here, so a pop-up is on view before the session takes it over.
    popups.emplace_back(popup.get());
    return popup;
  }

  static inline kerv::SuiteWebService service_;
  std::unique_ptr<kerv::ScopedLocalServiceSettings> settings_;
  std::unique_ptr<FeedSession> session;
  // A QPointer turns null when its widget is deleted, which lets a test see that the session has
  // destroyed a window without touching freed memory.
  QPointer<NotificationWnd> centre;
  std::vector<QPointer<NotificationPopWnd>> popups;
  std::vector<std::string> opened;

 private:
  // Declared before the configuration and the data, so the directory is removed after both objects
  // are gone.
  testing_support::TempDir home_;
  UserConfigManager config_;
  std::unique_ptr<DataManager> data_;
  TalkPump pump_;
};

TEST_F(CentreOfASession, TheDemoNotificationsFillTheCentreAndARowClickOpensItsStory) {
  session = std::make_unique<FeedSession>(this);
  session->CreateNotificationWnd();
  ASSERT_TRUE(centre);
  ASSERT_TRUE(WaitFor([&] { return centre->isVisible(); }));
  // The date rows are left out, so the indexes below count notifications alone, newest first.
  std::vector<NotifyPanel*> items;
  for (QWidget* row : Rows(*centre)) {
    if (auto* item = dynamic_cast<NotifyPanel*>(row)) {
      items.push_back(item);
    }
  }
  ASSERT_EQ(items.size(), 8U) << "the demo account's notifications";
  EXPECT_EQ(LastNotificationTime(), static_cast<uint32_t>(items[0]->item().updated));
  const NotificationItem& newest = items[0]->item();
  EXPECT_TRUE(newest.link.starts_with(service_->web_url() + "www/")) << newest.link;
  // A row builds itself when it is first shown: the first one is in view once the list has
  // laid itself out.
  clock_.Advance(500);
  ASSERT_NE(items[0]->head(), nullptr);
  EXPECT_EQ(items[0]->head()->GetSource(), newest.picture);
  EXPECT_TRUE(newest.picture.starts_with("https://"));

  QTest::mouseClick(items[0]->text().viewport(), Qt::LeftButton);
  EXPECT_EQ(opened, std::vector<std::string>{newest.link})
      << "no story window here: the story's page opens";

  centre->close();
  EXPECT_FALSE(centre->isVisible());
  // The window is hidden at once, but its deletion is expected after a tick of the clock, which
  // lets the session drop it outside the window's own close call.
  clock_.Advance(1);
  EXPECT_TRUE(centre.isNull()) << "the session lets it go";
  session->CreateNotificationWnd();  // the user asks again: a new centre, a new question
  ASSERT_TRUE(centre);
  EXPECT_TRUE(WaitFor([&] { return centre->isVisible(); }));
}

TEST_F(CentreOfASession, PopUpsOfASessionCloseWithIt) {
  session = std::make_unique<FeedSession>(this);
  // A newer notification than the mark: one pop-up.
  session->CreateNotificationWnd();
  ASSERT_TRUE(WaitFor([&] { return centre && centre->isVisible(); }));
  const uint32_t newest = LastNotificationTime();
  // Moves the mark back to one second before the newest notification, so the poll finds that one
  // new and the older ones known.
  ResetLastNotificationTime();
  NoteNotificationTime(newest - 1);
  // Runs the poll directly instead of waiting for its interval; the answer still comes over the
  // network, hence the wait that follows.
  session->GetRealtimeUpdate()->OnPollTimer();
  ASSERT_TRUE(WaitFor([&] { return !popups.empty(); }));
  ASSERT_EQ(popups.size(), 1U);
  ASSERT_TRUE(popups[0]);
  EXPECT_TRUE(popups[0]->isVisible());

  QTest::mouseClick(popups[0]->text().viewport(), Qt::LeftButton);
  ASSERT_EQ(opened.size(), 1U) << "through the session";
  // The centre is still open and the pop-up has been clicked; ending the session has to delete
  // both, whatever state they are in.
  session.reset();  // log-out
  EXPECT_TRUE(popups[0].isNull()) << "no pop-up outlives its session";
  EXPECT_TRUE(centre.isNull());
}

}  // namespace
}  // namespace jwtalk
