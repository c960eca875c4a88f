#include "app/feed_session_adapter.h"

#include "config/user_config_manager.h"
#include "signed_on_client_test.h"
#include "social/feed.h"

#include <ctime>

namespace jwtalk {
namespace {

// An instance window that only counts the refreshes of its title.
class TitleCountingWindow final : public InstanceWindowPort {
 public:
  explicit TitleCountingWindow(int& titles) : titles_(titles) {}
  void ShowTrayIcon() override {}
  void UpdateTitle() override { ++titles_; }
  void BlinkTray() override {}
  void ShowBalloon(const std::string&, const std::string&, int, std::function<void()>) override {}
  [[nodiscard]] QWidget* Widget() override { return nullptr; }
  void SetMainHotKey(int, bool) override {}
  void SetPromptOpen(bool) override {}

 private:
  int& titles_;
};

// The program's feed session over the account's real feed store, next to the real
// notification session.
class FeedSessionRelaysTest : public SignedOnClientTest {
 protected:
  std::unique_ptr<FeedSessionPort> MakeFeedSession(Client& client) override {
    return jwtalk::MakeFeedSession(client);
  }
  std::unique_ptr<InstanceWindowPort> MakeInstanceWindow(Client& /*client*/) override {
    return std::make_unique<TitleCountingWindow>(titles_);
  }

  // A story or (negative id) a notice of friend 100, just now.
  static Feed Story(int64_t id) {
    Feed item;
    item.id = id;
    item.actor = 100;
    item.time = static_cast<int32_t>(std::time(nullptr));
    item.biz = std::to_string(id < 0 ? -id : id);
    item.content = "<xfe:body>story " + item.biz + "</xfe:body>";
    return item;
  }

  int titles_ = 0;
};

// A new story and a new notice each refresh the tray's title and become a toast of the real
// notification session; clearing the new count on showing the main window refreshes the
// title once more, and a second clear, with nothing new, does not.
TEST_F(FeedSessionRelaysTest, NewStoriesRefreshTheTitleAndBecomeToasts) {
  FeedSessionPort* port = client_->GetFeedSession();
  ASSERT_NE(port, nullptr) << "made at log-in";
  ASSERT_NE(port->Session(), nullptr);
  FeedSession& feeds = *port->Session();
  const size_t toasts = adapter_->session().queue().size();
  client_->GetUserConfig().SetUserValue("sound.enable", false);

  Feed story = Story(11);
  ASSERT_TRUE(feeds.AddFeed(story));
  EXPECT_EQ(adapter_->session().queue().size(), toasts + 1);
  const int after_story = titles_;
  EXPECT_GE(after_story, 1);
  Feed notice = Story(-12);
  ASSERT_TRUE(feeds.AddFeed(notice));
  EXPECT_EQ(adapter_->session().queue().size(), toasts + 2);
  EXPECT_GT(titles_, after_story);
  EXPECT_EQ(port->NewFeedCount(), 1);

  const int before_clear = titles_;
  client_->ShowMainWindow();
  EXPECT_EQ(port->NewFeedCount(), 0);
  EXPECT_EQ(titles_, before_clear + 1);
  client_->ShowMainWindow();
  EXPECT_EQ(titles_, before_clear + 1);

  // The story toasts read the feeds through the notification session while the account lasts.
  EXPECT_NE(adapter_->session().GetFeedNotifyCtrl(story), nullptr);
}

}  // namespace
}  // namespace jwtalk
