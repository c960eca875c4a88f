// Pictures of the toast windows for a person to look at, drawn on an X server of their own with
// the built-in skin, once with a long Latin name and once with a Chinese one; every name, notice
// and story line shows whole.

#include "builtin_skin_screens.h"
#include "notify/app_notify_ctrl.h"
#include "notify/buddy_adding_ask_ctrl.h"
#include "notify/buddy_chat_message_ctrl.h"
#include "notify/buddy_records.h"
#include "notify/buddy_show_online_ctrl.h"
#include "notify/notify_feed_source.h"
#include "notify/notify_host_window.h"
#include "notify/notify_session.h"
#include "notify/toast_hosts.h"
#include "notify_test_env.h"
#include "social/feed.h"
#include "social/feed_xml.h"
#include "storage/message.h"
#include "support/screenshot.h"
#include "support/whole_text.h"
#include "ui/rich_text_view.h"
#include "ui/ui_clock.h"

#include <QDateTime>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using jwtalk::NotifyHostWindow;
using notify_test::FakeNotifyClient;

namespace {

// The demo friends' longest Latin name and a Chinese one, with the pictures' name suffix.
struct Names {
  const char* suffix;
  const char* online;  // a friend who came online, who writes, who asks to be a friend
  const char* chatter;
  const char* asker;
  const char* app;  // an application and the notice it sends
  const char* notice;
  const char* author;  // a story's author, title and template
  const char* title;
  const char* story;
};
// The notices carry a bold tag and an escaped ampersand, so the pictures show how markup in a
// notice is drawn. The {{name}} and {{title}} of a story are the fields that the feed's content
// supplies in the test below.
constexpr Names kNames[] = {
    {"en", "Quinn Russell", "Alice Walker", "Sophie Lambert", "Calendar",
     "Tomorrow 9:00 <b>team meeting</b> in the third-floor room. Tom &amp; Jerry come too.",
     "Grace Bennett", "A weekend in the mountains",
     "[* {{name}}] wrote a note [^http://blog.zarn.im/7^ {{title}}]"},
    {"zh", "王小明", "张三丰", "李四", "日历",
     "明天 9:00 <b>团队周会</b>，地点：三楼会议室。Tom &amp; Jerry 也来。", "王小明", "周末去爬山",
     "[* {{name}}] 发表了日志 [^http://blog.zarn.im/7^ {{title}}]"},
};

testing_support::ScreenOptions OnTheDesktop() {
  testing_support::ScreenOptions options;
  options.window_manager = true;
  return options;
}

// Runs `shoot` with the built-in skin for each set of names, with the pictures' name suffix.
void ForEachNames(const std::function<void(const Names&, const std::string& suffix)>& shoot) {
  // The skin is loaded once for both sets. An ASSERT that fails inside `shoot` returns from that
  // call only, so the other set of names still runs, and the trace tells which one failed.
  notify_test::LoadBuiltInSkin();
  for (const Names& names : kNames) {
    SCOPED_TRACE(names.suffix);
    shoot(names, std::string("_") + names.suffix);
  }
}

TEST(ToastScreens, FriendOnlineAndAnApplicationNotice) {
  // The test runs twice: the outer run only starts itself again on an X server of its own and
  // checks the result, and the inner one, where InScreenChild is true, goes on to draw.
  if (!testing_support::InScreenChild()) {
    ASSERT_TRUE(testing_support::RunThisTestOnXvfb(OnTheDesktop()));
    return;
  }
  ForEachNames([](const Names& names, const std::string& suffix) {
    // The clock stands before the client and the session so that it is in place when they are made
    // and outlives them. Time moves only through Advance, so a toast cannot slide or fade while
    // its picture is taken.
    ui::ManualClock clock{0};
    FakeNotifyClient client;
    const net::Jid friend_jid("2002@chat.zarn.im");
    client.AddFriend(friend_jid.Str(), names.online);
    std::vector<NotifyHostWindow*> windows;
    // The session gets ownership of each window, while `windows` keeps a plain pointer for the
    // checks. Those pointers are good only as long as the session keeps the window. No chat toast
    // is wanted here, so a request for one gets nullptr.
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
    notice.name = names.app;
    notice.icon = "calendar";
    notice.msg = names.notice;
    session.OnAppNotify(notice);
    // The second record must join the toast that is already up as another page, and not open a
    // window of its own; the label "1/2" below depends on it.
    ASSERT_EQ(windows.size(), 1u);
    NotifyHostWindow& window = *windows.front();
    // The settings were cleared, so the default fade applies: three steps of 100 ms. At 300 ms the
    // toast is fully opaque and still far from its first slide.
    clock.Advance(300);  // faded in
    ASSERT_EQ(window.page_label().text(), "1/2");
    ASSERT_TRUE(testing_support::SaveWindowPng(window, "notify_toast_online" + suffix));
    auto* online = dynamic_cast<jwtalk::BuddyShowOnlineCtrl*>(window.current_ctrl());
    ASSERT_NE(online, nullptr);
    EXPECT_TRUE(online->name_line()->toPlainText().startsWith(QString::fromUtf8(names.online)));
    EXPECT_TRUE(testing_support::ShowsItsWholeText(*online->name_line()));

    // The manual clock stands still, so the second page has to be turned to by hand.
    window.ShowNext();
    ASSERT_EQ(window.page_label().text(), "2/2");
    ASSERT_TRUE(testing_support::SaveWindowPng(window, "notify_toast_app_notice" + suffix));
    auto* app = dynamic_cast<jwtalk::AppNotifyCtrl*>(window.current_ctrl());
    ASSERT_NE(app, nullptr);
    EXPECT_TRUE(testing_support::ShowsItsWholeText(*app));
  });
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
    // The height is measured for the same width of 230 that the view is given, so the text wraps
    // as measured and nothing is cut off or scrolled.
    view_.resize(230, view_.GetHeight(230));
  }
  // The view is a member of this control, so the pointer is valid only while the control lives,
  // and the caller must not delete it.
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
    // A layout asks for the hint, and the text view's own default knows nothing of the measured
    // height; returning the current size keeps the one set in the constructor.
    QSize sizeHint() const override { return size(); }
  };
  View view_;
};

// Reports no feed on view and no counts, and builds the plain text control above for whatever feed
// it is handed.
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
    ASSERT_TRUE(testing_support::RunThisTestOnXvfb(OnTheDesktop()));
    return;
  }
  ForEachNames([](const Names& names, const std::string& suffix) {
    ui::ManualClock clock{0};
    FakeNotifyClient client;
    const net::Jid asker("2003@chat.zarn.im");
    const net::Jid chatter("2004@chat.zarn.im");
    client.AddFriend(asker.Str(), names.asker);
    client.AddFriend(chatter.Str(), names.chatter);
    // The session is given this object by address, so it is declared first and destroyed after the
    // session.
    TextFeeds feeds;
    jwtalk::NotifySession session(&client, jwtalk::MakeToastHosts());
    // The screen saver's state and the sound output are replaced, so the outcome does not hang on
    // the machine the test runs on.
    session.SetScreenSaverProbe([] { return false; });
    session.SetFeedSource(&feeds);
    session.SetSoundPlayer([](const std::string&) {});

    jwtalk::Feed feed;
    feed.id = 7;
    feed.biz = "blog-7";
    feed.type = 501;
    feed.time = static_cast<int32_t>(QDateTime::currentSecsSinceEpoch());
    // The names are put into the XML as they are, so an author or title in kNames must not contain
    // a bare ampersand or less-than sign.
    feed.content = "<xfe:f xmlns:xfe=\"" + jwtalk::FeedNamespace() + "\"><xfe:name>" +
                   names.author + "</xfe:name><xfe:title>" + names.title + "</xfe:title></xfe:f>";
    feed.SetTemplate(names.story);
    session.OnFeed(feed);
    session.AddNotify(new jwtalk::BuddyAddingAskData(&client, &session, asker));
    // A second request from the same friend makes three pages, with the feed first. The request in
    // the middle then has a neighbour on each side, which is why both pager buttons must show on
    // page 2.
    session.AddNotify(new jwtalk::BuddyAddingAskData(&client, &session, asker));
    // The cast relies on MakeToastHosts making NotifyHostWindow objects; a missing host stays null
    // through it and is caught by the next line.
    auto* host = static_cast<NotifyHostWindow*>(session.host());
    ASSERT_NE(host, nullptr);
    clock.Advance(300);
    ASSERT_EQ(host->page_label().text(), "1/3");
    ASSERT_TRUE(testing_support::SaveWindowPng(*host, "notify_toast_feed" + suffix));
    auto* story = dynamic_cast<QTextEdit*>(host->current_ctrl());
    ASSERT_NE(story, nullptr);
    EXPECT_TRUE(testing_support::ShowsItsWholeText(*story));
    host->ShowNext();
    ASSERT_EQ(host->page_label().text(), "2/3");
    ASSERT_FALSE(host->previous_button().isHidden());
    ASSERT_FALSE(host->next_button().isHidden());
    ASSERT_TRUE(testing_support::SaveWindowPng(*host, "notify_toast_request_pager" + suffix));
    EXPECT_FALSE(host->list().scroll_bar().isVisible()) << "the page is not capped";
    auto* request = dynamic_cast<jwtalk::BuddyAddingAskCtrl*>(host->current_ctrl());
    ASSERT_NE(request, nullptr);
    // The request's phrase whole; a name too long for the line cut with an ellipsis.
    const QString request_text = request->name_link()->text();
    const QString asker_name = QString::fromUtf8(names.asker);
    EXPECT_TRUE(request_text.endsWith(" added you as a friend")) << request_text.toStdString();
    // A cut name must keep at least its first six characters: "Sophie La… added you as a friend"
    // would pass for Sophie Lambert. The two characters of 李四 are fewer than six, so the whole
    // name is asked for.
    EXPECT_TRUE(request_text.startsWith(asker_name) ||
                (request_text.startsWith(asker_name.left(6)) &&
                 request_text.contains(QStringLiteral("\u2026 added"))))
        << request_text.toStdString();
    EXPECT_TRUE(testing_support::ShowsItsWholeText(*request->name_link()));

    // A chat message goes to a host apart from the toast above, which stays on its second page.
    // The message is empty, so the line is checked only for the sender's name at its start.
    session.AddChatNotify(new jwtalk::BuddyChatMessageData(&client, chatter, jwtalk::Message{}));
    auto* chat_host = static_cast<NotifyHostWindow*>(session.chat_host());
    ASSERT_NE(chat_host, nullptr);
    // The chat toast is a new window with a fade of its own, so it needs its own 300 ms before the
    // picture.
    clock.Advance(300);
    ASSERT_TRUE(testing_support::SaveWindowPng(*chat_host, "notify_toast_chat" + suffix));
    auto* chat = dynamic_cast<jwtalk::BuddyChatMessageCtrl*>(chat_host->current_ctrl());
    ASSERT_NE(chat, nullptr);
    EXPECT_TRUE(chat->text_line()->toPlainText().startsWith(QString::fromUtf8(names.chatter)));
    EXPECT_TRUE(testing_support::ShowsItsWholeText(*chat->text_line()));
  });
}

}  // namespace
