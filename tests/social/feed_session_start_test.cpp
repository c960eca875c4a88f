// A started feed session against a scripted Graph service: the first news page, the older
// pages a list query asks for, the own statuses, the refresh timer and the notification centre.
#include "feed_session_env.h"
#include "graph_test_support.h"
#include "social/fb_feed_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

namespace feed_test {
namespace {

using testing_support::HttpTestRequest;
using testing_support::HttpTestResponse;

class StartedSessionTest : public FeedSessionTest {
 protected:
  StartedSessionTest() : graph_(server_) {
    server_.Handle("/fql", [this](const HttpTestRequest& request) {
      const std::lock_guard guard(lock_);
      queries_.push_back(kerv::QueryOf(request.target)["q"]);
      return HttpTestResponse{.body = R"({"data":[]})"};
    });
  }
  size_t QueryCount(const std::string& part) {
    const std::lock_guard guard(lock_);
    return std::count_if(queries_.begin(), queries_.end(), [&](const std::string& query) {
      return query.find(part) != std::string::npos;
    });
  }

  // Declared before the server: its thread writes them until the server is gone.
  std::mutex lock_;
  std::vector<std::string> queries_;  // guarded by lock_
  testing_support::HttpTestServer server_;
  kerv::ScopedGraphService graph_;
};

constexpr char kPage[] = "AND created_time < ";
constexpr char kLatest[] = "AND created_time <= ";
constexpr char kStatuses[] = "FROM status WHERE uid = me()";

TEST_F(StartedSessionTest, TheFirstPageIsLoadedOnceAndOlderPagesFollowOnlyAfterIt) {
  auto session = NewSession();
  SignalLog log(*session);
  ASSERT_TRUE(session->Start());
  EXPECT_TRUE(session->QueryStarredFeeds().empty());  // before the first page: asks for nothing
  ASSERT_TRUE(WaitFor([&] { return !log.lines.empty(); }));
  EXPECT_EQ(log.Take(), (std::vector<std::string>{"news-loaded"}));
  EXPECT_EQ(QueryCount(kPage), 1u);

  // An empty list now asks for the next older page; its batch starts the own statuses.
  EXPECT_TRUE(session->QueryStarredFeeds().empty());
  ASSERT_TRUE(WaitFor([&] { return QueryCount(kStatuses) == 1; }));
  EXPECT_EQ(QueryCount(kPage), 2u);

  // Five refresh ticks a minute apart: five fetches of the latest posts, each batch taken once.
  for (size_t tick = 1; tick <= 5; ++tick) {
    clock->Advance(60 * 1000);
    ASSERT_TRUE(WaitFor([&] { return QueryCount(kLatest) == tick; }));
  }
  (void)PostedWithinAWhile();
  EXPECT_TRUE(log.lines.empty()) << "the first page is announced once: " << log.lines.front();
}

TEST_F(StartedSessionTest, TheNotificationCentreIsReleasedOnlyAfterItsCloseCallbackReturned) {
  auto session = NewSession();
  session->Start();
  ASSERT_NE(notification, nullptr);
  EXPECT_EQ(notification->queries, 1);
  notification->Close();  // touches the window after its callback: must still be alive
  EXPECT_EQ(notification->closes, 1);
  EXPECT_FALSE(notification_deleted);
  clock->Advance(0);
  EXPECT_TRUE(notification_deleted);
  session->CreateNotificationWnd();
  EXPECT_FALSE(notification_deleted) << "a new centre on the next request";
  EXPECT_EQ(notification->queries, 1);
}

TEST_F(StartedSessionTest, TheCentreTakesTheRowsFoundLaterOnlyWhileItIsOpen) {
  auto session = NewSession();
  const jwtalk::NotificationItem item{.title = "Ann commented", .object_id = "77",
                                      .link = "http://www.social.example/77", .sender_id = 9,
                                      .updated = 1'400'000'000};
  session->ForwardToNotificationWnd(item);  // before the centre exists: nothing to hand it to
  session->Start();
  ASSERT_NE(notification, nullptr);
  session->ForwardToNotificationWnd(item);
  EXPECT_EQ(notification->rows, std::vector<jwtalk::NotificationItem>{item});
  notification->Close();
  session->ForwardToNotificationWnd(item);  // closing: the window no longer takes rows
  EXPECT_EQ(notification->rows.size(), 1u);
}

// A reminder as the talk pump raises it: a heap record the receiver owns.
jwtalk::Reminder* PushedReminder(const std::string& text) {
  auto* reminder = new jwtalk::Reminder;
  reminder->kind = 2;
  reminder->width = 300;
  reminder->height = 200;
  reminder->url = "http://www.social.example/greeting";
  reminder->delay = 3000;
  reminder->text = text;
  return reminder;
}

TEST_F(StartedSessionTest, AReminderOpensOneGreetingWindowAtATimeWhenTheUserWantsThem) {
  auto session = NewSession();
  session->Start();
  jwtalk::TalkPump& pump = GetTalkPump();
  ASSERT_TRUE(config.SetUserValue("main.show-login-info", false));
  pump.SignalReminder(PushedReminder("off"));
  EXPECT_EQ(reminder_wnds_made, 0);
  session->ShowReminder(nullptr);
  EXPECT_EQ(reminder_wnds_made, 0);

  ASSERT_TRUE(config.SetUserValue("main.show-login-info", true));
  pump.SignalReminder(PushedReminder("first"));
  ASSERT_EQ(reminder_wnds_made, 1);
  ASSERT_NE(reminder_wnd->reminder, nullptr);
  EXPECT_EQ(reminder_wnd->reminder->text, "first");
  EXPECT_EQ(reminder_wnd->setups, 1);
  pump.SignalReminder(PushedReminder("second"));  // one is open: this one is dropped
  EXPECT_EQ(reminder_wnds_made, 1);
  EXPECT_EQ(reminder_wnd->reminder->text, "first");

  reminder_wnd->Close();  // touches the window after its callback: must still be alive
  EXPECT_EQ(reminder_wnd->closes, 1);
  EXPECT_FALSE(reminder_wnd_deleted);
  clock->Advance(0);
  EXPECT_TRUE(reminder_wnd_deleted);
  pump.SignalReminder(PushedReminder("third"));
  ASSERT_EQ(reminder_wnds_made, 2);
  EXPECT_EQ(reminder_wnd->reminder->text, "third");
  session.reset();
  EXPECT_TRUE(reminder_wnd_deleted) << "the open window goes with the session";
}

}  // namespace
}  // namespace feed_test
