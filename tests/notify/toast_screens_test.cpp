// Pictures of the toast windows for a person to look at, drawn on an X server of their own.

#include "notify/buddy_records.h"
#include "notify/notify_feed_source.h"
#include "notify/notify_host_window.h"
#include "notify/notify_session.h"
#include "notify/toast_hosts.h"
#include "notify_test_env.h"
#include "social/feed.h"
#include "social/feed_xml.h"
#include "storage/message.h"
#include "support/screenshot.h"
#include "ui/rich_text_view.h"
#include "ui/ui_clock.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using jwtalk::NotifyHostWindow;
using notify_test::FakeNotifyClient;

namespace {

TEST(ToastScreens, FriendOnlineAndAnApplicationNotice) {
  if (!testing_support::InScreenChild()) {
    ASSERT_TRUE(testing_support::RunThisTestOnXvfb({}));
    return;
  }
  ui::ManualClock clock{0};
  FakeNotifyClient client;
  const net::Jid friend_jid("2002@chat.zarn.im");
  client.AddFriend(friend_jid.Str(), "王小明");
  std::vector<NotifyHostWindow*> windows;
  jwtalk::NotifySession session(
      &client,
      [&](jwtalk::NotifySession& s, bool chat,
          std::function<void()> closed) -> std::unique_ptr<jwtalk::NotifyHost> {
        if (chat) return nullptr;
        auto window = std::make_unique<NotifyHostWindow>(s, std::move(closed));
        windows.push_back(window.get());
        return window;
      });
  session.AddNotify(new jwtalk::BuddyShowOnlineData(&client, friend_jid));
  jwtalk::AppNotify notice;
  notice.id = "1001";
  notice.name = "日历";
  notice.icon = "calendar";
  notice.msg = "明天 9:00 <b>团队周会</b>，地点：三楼会议室。Tom &amp; Jerry 也来。";
  session.OnAppNotify(notice);
  ASSERT_EQ(windows.size(), 1u);
  NotifyHostWindow& window = *windows.front();
  clock.Advance(300);  // faded in
  ASSERT_EQ(window.page_label().text(), "1/2");
  ASSERT_TRUE(testing_support::SaveWindowPng(window, "notify_toast_online"));
  window.ShowNext();
  ASSERT_EQ(window.page_label().text(), "2/2");
  ASSERT_TRUE(testing_support::SaveWindowPng(window, "notify_toast_app_notice"));
}

// The item of a feed toast as its rendered text; the story views' own item has its pictures
// in the feed screens.
class TextToastCtrl : public jwtalk::FeedToastCtrl {
 public:
  explicit TextToastCtrl(const jwtalk::Feed& feed) {
    jwtalk::Feed copy = feed;
    std::string qtf;
    (void)copy.RenderQtf(qtf, "", false);
    view_.setFrameShape(QFrame::NoFrame);
    view_.viewport()->setAutoFillBackground(false);
    view_.SetQtf(qtf);
    view_.resize(230, view_.GetHeight(230));
  }
  QWidget* widget() override { return &view_; }
  void SetReplyCount(int) override {}
  void SetLikeCount(int) override {}
  void SetShareCount(int) override {}
  void SetStarred(bool) override {}
  void SetLiked(bool) override {}
  bool IsBusy() const override { return false; }

 private:
  class View : public ui::RichTextView {
   public:
    QSize sizeHint() const override { return size(); }
  };
  View view_;
};

class TextFeeds : public jwtalk::NotifyFeedSource {
 public:
  bool IsFeedShown(const std::string&) const override { return false; }
  int CountUnreadNotices() const override { return 0; }
  int ArrivedFeedCount() const override { return 0; }
  std::unique_ptr<jwtalk::FeedToastCtrl> CreateFeedToastCtrl(const jwtalk::Feed& feed) override {
    return std::make_unique<TextToastCtrl>(feed);
  }
};

TEST(ToastScreens, RequestFeedPagerAndChat) {
  if (!testing_support::InScreenChild()) {
    ASSERT_TRUE(testing_support::RunThisTestOnXvfb({}));
    return;
  }
  ui::ManualClock clock{0};
  FakeNotifyClient client;
  const net::Jid asker("2003@chat.zarn.im");
  const net::Jid chatter("2004@chat.zarn.im");
  client.AddFriend(asker.Str(), "李四");
  client.AddFriend(chatter.Str(), "张三丰");
  TextFeeds feeds;
  jwtalk::NotifySession session(&client, jwtalk::MakeToastHosts());
  session.SetScreenSaverProbe([] { return false; });
  session.SetFeedSource(&feeds);
  session.SetSoundPlayer([](const std::string&) {});

  jwtalk::Feed feed;
  feed.id = 7;
  feed.biz = "blog-7";
  feed.type = 501;
  feed.time = static_cast<int32_t>(QDateTime::currentSecsSinceEpoch());
  feed.content = "<xfe:f xmlns:xfe=\"" + jwtalk::FeedNamespace() +
                 "\"><xfe:name>王小明</xfe:name><xfe:title>周末去爬山</xfe:title></xfe:f>";
  feed.SetTemplate("[* {{name}}] 发表了日志 [^http://blog.zarn.im/7^ {{title}}]");
  session.OnFeed(feed);
  session.AddNotify(new jwtalk::BuddyAddingAskData(&client, &session, asker));
  session.AddNotify(new jwtalk::BuddyAddingAskData(&client, &session, asker));
  auto* host = static_cast<NotifyHostWindow*>(session.host());
  ASSERT_NE(host, nullptr);
  clock.Advance(300);
  ASSERT_EQ(host->page_label().text(), "1/3");
  ASSERT_TRUE(testing_support::SaveWindowPng(*host, "notify_toast_feed"));
  host->ShowNext();
  ASSERT_EQ(host->page_label().text(), "2/3");
  ASSERT_FALSE(host->previous_button().isHidden());
  ASSERT_FALSE(host->next_button().isHidden());
  ASSERT_TRUE(testing_support::SaveWindowPng(*host, "notify_toast_request_pager"));

  session.AddChatNotify(new jwtalk::BuddyChatMessageData(&client, chatter, jwtalk::Message{}));
  ASSERT_NE(session.chat_host(), nullptr);
  clock.Advance(300);
  ASSERT_TRUE(testing_support::SaveWindowPng(*static_cast<NotifyHostWindow*>(session.chat_host()),
                                             "notify_toast_chat"));
}

}  // namespace
