// The chat toast through the notification session: a click on a message takes its record off
// the toast, its place and skin, its longer wait, and the coalescing of layout requests.

#include "config/stat_config.h"
#include "notify/buddy_chat_message_ctrl.h"
#include "notify/buddy_records.h"
#include "notify/chat_notify_host_window.h"
#include "notify/notify_session.h"
#include "notify/toast_hosts.h"
#include "notify_test_env.h"
#include "storage/message.h"
#include "ui/ui_clock.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using jwtalk::ChatNotifyHostWindow;
using jwtalk::NotifyData;
using notify_test::FakeNotifyClient;

class ChatHost : public testing::Test {
 protected:
  ChatHost() {
    session.SetScreenSaverProbe([] { return false; });
  }

  // One chat record from each of `count` friends "f0".."f<count-1>"; the first `strangers`
  // of them are not in the contact list.
  void AddChats(int count, int strangers = 0) {
    for (int i = 0; i < count; ++i) {
      const net::Jid jid(std::to_string(3000 + i) + "@chat.zarn.im");
      if (i >= strangers) client.AddFriend(jid.Str(), "f" + std::to_string(i));
      auto* record = new jwtalk::BuddyChatMessageData(&client, jid, jwtalk::Message{});
      records.push_back(record);
      session.AddChatNotify(record);
    }
  }
  ChatNotifyHostWindow& host() { return *dynamic_cast<ChatNotifyHostWindow*>(session.chat_host()); }
  // The friend whose message is on view, by the index it was added with: its sender says it
  // (an address would not, as a freed record's may come back for the next one).
  int OnView() {
    const auto* record = dynamic_cast<const jwtalk::BuddyAskData*>(
        session.chat_queue()[static_cast<size_t>(host().current())]);
    return record != nullptr ? std::stoi(record->jid.node()) - 3000 : -1;
  }
  void ClickOnView() {
    auto* ctrl = dynamic_cast<jwtalk::BuddyChatMessageCtrl*>(host().current_ctrl());
    ASSERT_NE(ctrl, nullptr);
    QTest::mouseClick(ctrl->childAt(100, 30), Qt::LeftButton, {}, QPoint(5, 5));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  ui::ManualClock clock{0};
  FakeNotifyClient client;
  jwtalk::NotifySession session{&client, jwtalk::MakeToastHosts()};
  std::vector<NotifyData*> records;  // in the order added; owned by the session
};

TEST_F(ChatHost, AClickTakesTheMessageOffTheToastAndShowsItsNeighbour) {
  struct Case {
    const char* name;
    int count, on_view;
    int shown;  // the friend on view afterwards; -1: the toast closed
    const char* pager;
  };
  for (const Case& c :
       {Case{"second of three", 3, 1, 0, "1/2"}, Case{"third of three", 3, 2, 1, "2/2"},
        Case{"first of two", 2, 0, 1, "1/1"}, Case{"the only one", 1, 0, -1, ""}}) {
    SCOPED_TRACE(c.name);
    AddChats(c.count);
    ASSERT_NE(session.chat_host(), nullptr);
    ASSERT_EQ(session.host(), nullptr) << "chat messages have a toast of their own";
    ASSERT_TRUE(host().SetCurrent(c.on_view));
    NotifyData* clicked = records[static_cast<size_t>(c.on_view)];
    int64_t before = 0;
    (void)jwbase::StatConfig().GetInt64("stat.100084", before);
    ClickOnView();
    int64_t after = 0;
    EXPECT_TRUE(jwbase::StatConfig().GetInt64("stat.100084", after));
    EXPECT_EQ(after, before + 1);
    ASSERT_FALSE(client.chats.empty());
    EXPECT_EQ(client.chats.back(), std::to_string(3000 + c.on_view) + "@chat.zarn.im");
    ASSERT_FALSE(client.forgotten.empty());
    EXPECT_EQ(client.forgotten.back(), clicked) << "forgotten before it is deleted";
    if (c.shown < 0) {
      EXPECT_EQ(session.chat_host(), nullptr);
      EXPECT_TRUE(session.chat_queue().empty());
    } else {
      EXPECT_EQ(OnView(), c.shown);
      EXPECT_EQ(session.chat_queue().size(), static_cast<size_t>(c.count - 1));
      EXPECT_EQ(host().page_label().text().toStdString(), c.pager);
      EXPECT_EQ(host().page_label().isHidden(), c.count - 1 < 2);
      EXPECT_TRUE(host().previous_button().isHidden() == (host().current() == 0));
      EXPECT_TRUE(host().next_button().isHidden() ==
                  (host().current() + 1 == static_cast<int>(session.chat_queue().size())));
      host().Close();
    }
    EXPECT_EQ(session.chat_host(), nullptr);
    records.clear();
    client.forgotten.clear();
  }
}

TEST_F(ChatHost, ItsLastPageWaitsTwelveSecondsAndEveryRecordIsForgotten) {
  AddChats(1);
  NotifyData* record = records[0];
  clock.Advance(300);  // faded in
  EXPECT_EQ(host().windowOpacity(), 1.0);
  clock.Advance(12000 - 1);
  EXPECT_EQ(host().windowOpacity(), 1.0);
  clock.Advance(1 + 300);
  EXPECT_EQ(session.chat_host(), nullptr);
  EXPECT_EQ(client.forgotten, std::vector<NotifyData*>{record});
}

TEST_F(ChatHost, ARecordWhoseControlCannotBeMadeIsForgottenAndTheNextShown) {
  AddChats(3, /*strangers=*/1);
  EXPECT_EQ(client.forgotten_senders, std::vector<std::string>{"3000@chat.zarn.im"});
  EXPECT_EQ(session.chat_queue().size(), 2u);
  EXPECT_EQ(OnView(), 1);
  EXPECT_EQ(host().page_label().text(), "1/2");
}

TEST_F(ChatHost, SitsAtItsOwnPlaceWithItsOwnLook) {
  const QRect screen(0, 0, 1920, 1040);
  EXPECT_EQ(jwtalk::PlaceChatToast(screen, 55, 59).rect, QRect(1567, 900, 324, 105));
  EXPECT_EQ(jwtalk::PlaceChatToast(screen, 250, 254).rect, QRect(1567, 707, 324, 105));
  EXPECT_TRUE(jwtalk::PlaceChatToast(screen, 800, 804).scroll_bar);
  AddChats(1);
  const QRect wa = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_EQ(host().geometry(), jwtalk::PlaceChatToast(wa, 55, 59).rect);
  EXPECT_EQ(host().list().geometry(), QRect(0, 15, 324 - 2, 105 - 15 - 35));
  EXPECT_EQ(host().page_label().palette().color(QPalette::WindowText),
            QApplication::palette().color(QPalette::Base));
  EXPECT_EQ(host().stat_name, QStringLiteral("100182"));
}

// A control that keeps resizing itself asks for a layout on every change: within a burst only
// the first handful (5 to 12) place the window; after 201 quiet ms a request is served again.
TEST_F(ChatHost, LayoutRequestsCoalesceWithinABurst) {
  AddChats(1);
  clock.Advance(1000);
  const QRect placed = host().geometry();
  const auto served = [&] {
    host().move(0, 0);
    host().RequestLayout();
    clock.Advance(1);
    return host().geometry() == placed;
  };
  int count = 0;
  for (int i = 0; i < 40; ++i) count += served() ? 1 : 0;
  EXPECT_GE(count, 5);
  EXPECT_LE(count, 12);
  EXPECT_FALSE(served()) << "the burst goes on";
  clock.Advance(201);
  EXPECT_TRUE(served());
}

}  // namespace
