// The account's real feed session, on its encrypted feed database, as the notification
// session's source: a new story becomes a toast, and the story's counters and flags reach the
// toast's control while it is queued.

#include "notify/feed_session_source.h"
#include "notify/notify_host.h"
#include "notify/notify_session.h"
#include "notify_test_env.h"
#include "social/feed.h"
#include "social/feed_session.h"
#include "social/feed_session_host.h"
#include "talk/talk_pump.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using notify_test::FakeNotifyClient;

// A toast host that opens and keeps what it was given.
class QueueHost final : public jwtalk::NotifyHost {
 public:
  bool Open() override { return open = true; }
  [[nodiscard]] bool IsOpen() const override { return open; }
  void Close() override { open = false; }
  void AddData(jwtalk::NotifyData*) override {}
  void OnDataRemoved(int) override {}
  bool open = false;
};

// A toast control that shows what it was told.
struct CountingCtrl final : jwtalk::FeedToastCtrl {
  QWidget* widget() override { return &view; }
  void SetReplyCount(int count) override { replies = count; }
  void SetLikeCount(int count) override { likes = count; }
  void SetShareCount(int count) override { shares = count; }
  void SetStarred(bool on) override { starred = on; }
  void SetLiked(bool on) override { liked = on; }
  [[nodiscard]] bool IsBusy() const override { return false; }
  QWidget view;
  int replies = -1, likes = -1, shares = -1;
  bool starred = false, liked = false;
};

class OpenStoryWindows final : public jwtalk::FeedWndManager {
 public:
  struct Window final : jwtalk::FeedWindow {
    void AddressReplyTo(int64_t, const std::string&) override {}
  };
  jwtalk::FeedWindow* FindWindow(const std::string& biz) override {
    return open.contains(biz) ? &window : nullptr;
  }
  jwtalk::FeedWindow* OpenFeedWindow(const jwtalk::Feed&) override { return nullptr; }
  std::set<std::string> open;
  Window window;
};

class FeedSessionToast : public testing::Test, public jwtalk::FeedSessionHost {
 protected:
  FeedSessionToast() {
    notify.SetSoundPlayer([](const std::string&) {});
    notify.SetScreenSaverProbe([] { return false; });
    notify.ConnectFeedSession(&feeds, [this](const jwtalk::Feed& feed) {
      made.push_back(feed.biz);
      auto ctrl = std::make_unique<CountingCtrl>();
      ctrls.push_back(ctrl.get());
      return ctrl;
    });
  }

  // FeedSessionHost
  jwtalk::DataManager& GetDataManager() override { return *client.data; }
  jwtalk::TalkPump& GetTalkPump() override { return pump; }
  jwtalk::UserConfigManager& GetUserConfig() override { return client.config; }
  std::string GetSelfUid() const override { return "1001"; }
  bool IsMainWindowShown() const override { return false; }
  bool HasMainWindow() const override { return false; }
  void ShowMainWindow(int) override {}
  void OpenWebPage(const std::string&) override {}
  std::unique_ptr<jwtalk::FeedWndManager> CreateFeedWndManager(jwtalk::FeedSession&) override {
    auto owned = std::make_unique<OpenStoryWindows>();
    windows = owned.get();
    return owned;
  }

  // A status story of the friend 7, just now.
  static jwtalk::Feed FreshStory(int64_t id) {
    jwtalk::Feed feed;
    feed.id = id;
    feed.actor = 7;
    feed.type = 5;
    feed.stype = 502;
    feed.biz = std::to_string(id) + "_5_7";
    feed.content = "<f><title>story " + feed.biz + "</title></f>";
    feed.time = static_cast<int32_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                         std::chrono::system_clock::now().time_since_epoch())
                                         .count());
    return feed;
  }

  FakeNotifyClient client;  // the temporary home, the user settings and the feed database
  jwtalk::TalkPump pump;
  OpenStoryWindows* windows = nullptr;  // owned by the feed session
  std::vector<std::string> made;
  std::vector<CountingCtrl*> ctrls;  // owned by the notification session's cache
  jwtalk::NotifySession notify{
      &client, [](jwtalk::NotifySession&, bool, std::function<void()>) {
        return std::make_unique<QueueHost>();
      }};
  jwtalk::FeedSession feeds{this};  // declared last: it goes first
};

TEST_F(FeedSessionToast, AStoredStoryBecomesAToastWhoseControlFollowsTheStory) {
  jwtalk::Feed story = FreshStory(10);
  ASSERT_TRUE(feeds.AddFeed(story));
  ASSERT_EQ(notify.queue().size(), 1u);
  auto* record = dynamic_cast<jwtalk::Feed2Notify*>(notify.queue().front());
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->feed.biz, story.biz);
  ASSERT_NE(record->CreateCtrl(), nullptr);  // what the host does when the page comes on view
  ASSERT_EQ(made, std::vector<std::string>{story.biz});
  CountingCtrl& ctrl = *ctrls.front();

  ASSERT_TRUE(feeds.SetLikesCount(story.biz, 6));
  ASSERT_TRUE(feeds.SetShareCount(story.biz, 2));
  feeds.SetStarred(story.biz, true);
  feeds.SetLiked(story.biz, true);
  EXPECT_EQ(ctrl.likes, 6);
  EXPECT_EQ(ctrl.shares, 2);
  EXPECT_TRUE(ctrl.starred);
  EXPECT_TRUE(ctrl.liked);
  ASSERT_TRUE(feeds.SetLikesCount("other_5_7", 9));  // no row, no toast: nothing to tell
  EXPECT_EQ(ctrl.likes, 6);

  // The quiet-mode summary counts what the same session stored.
  notify.ShowQuietSummary();
  ASSERT_EQ(client.balloons.size(), 1u);
  EXPECT_EQ(client.balloons[0].text, "安静模式提醒：您接收到1条新鲜事");
}

TEST_F(FeedSessionToast, AStoryWhoseWindowIsOpenOrAfterDisconnectingMakesNoToast) {
  jwtalk::Feed shown = FreshStory(11);
  windows->open.insert(shown.biz);
  ASSERT_TRUE(feeds.AddFeed(shown));
  EXPECT_TRUE(notify.queue().empty()) << "the user is looking at it already";

  notify.ConnectFeedSession(nullptr, {});
  jwtalk::Feed later = FreshStory(12);
  ASSERT_TRUE(feeds.AddFeed(later));
  EXPECT_TRUE(notify.queue().empty());
  EXPECT_TRUE(made.empty());
}

}  // namespace
