// Pictures of the toast host window for a person to look at, drawn on an X server of their own.

#include "notify/buddy_records.h"
#include "notify/notify_host_window.h"
#include "notify/notify_session.h"
#include "notify_test_env.h"
#include "support/screenshot.h"
#include "ui/ui_clock.h"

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
      &client, [&](jwtalk::NotifySession& s, bool chat,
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

}  // namespace
