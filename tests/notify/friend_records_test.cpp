// The friend records: the online record's wait for a fresh card, the request's answers, and
// the three content controls.

#include "ctrls/button.h"
#include "notify/buddy_adding_ask_ctrl.h"
#include "notify/buddy_chat_message_ctrl.h"
#include "notify/buddy_records.h"
#include "notify/buddy_show_online_ctrl.h"
#include "notify/notify_host.h"
#include "notify/notify_session.h"
#include "notify_test_env.h"
#include "storage/buddy.h"
#include "support/screenshot.h"
#include "ui/rich_text_view.h"
#include "ui/ui_clock.h"

#include <QLabel>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using notify_test::FakeNotifyClient;

const net::Jid kFriend("2002@chat.zarn.im");

class FriendRecords : public testing::Test {
 protected:
  FakeNotifyClient client;
  jwtalk::NotifySession session{&client, {}};
};

TEST_F(FriendRecords, OnlineRecordWaitsForTheCardThenShows) {
  ui::ManualClock clock;
  session.SetScreenSaverProbe([] { return false; });
  jwtalk::Buddy* buddy = client.AddFriend(kFriend.Str(), "Ann");
  client.card_fresh = false;
  session.AddNotify(new jwtalk::BuddyShowOnlineData(&client, kFriend));
  EXPECT_EQ(session.parked_count(), 1u);
  EXPECT_EQ(client.cards_asked.size(), 2u) << "asked when checked and again when parked";
  // Another friend's change does not wake it; the card's arrival does.
  client.AddFriend("3003@chat.zarn.im", "Bob");
  client.data->SignalBuddyChanged(client.data->FindBuddy(net::Jid("3003@chat.zarn.im")),
                                  jwtalk::kDataChanged);
  EXPECT_EQ(session.parked_count(), 1u);
  client.card_fresh = true;
  client.data->SignalBuddyChanged(buddy, jwtalk::kDataChanged);
  EXPECT_EQ(session.parked_count(), 0u);
  ASSERT_EQ(session.queue().size(), 1u);
  // No second submission when the time-out passes afterwards.
  clock.Advance(jwtalk::BuddyShowOnlineData::kCardWaitMs);
  EXPECT_EQ(session.queue().size(), 1u);
}

TEST_F(FriendRecords, OnlineRecordWithoutACardShowsAfterTheTimeOut) {
  ui::ManualClock clock;
  session.SetScreenSaverProbe([] { return false; });
  client.AddFriend(kFriend.Str(), "Ann");
  client.card_fresh = false;
  session.AddNotify(new jwtalk::BuddyShowOnlineData(&client, kFriend));
  clock.Advance(jwtalk::BuddyShowOnlineData::kCardWaitMs - 1);
  EXPECT_EQ(session.parked_count(), 1u);
  clock.Advance(1);
  EXPECT_EQ(session.parked_count(), 0u);
  EXPECT_EQ(session.queue().size(), 1u);
}

TEST_F(FriendRecords, OnlineRecordWithAFreshCardIsReadyAtOnce) {
  client.AddFriend(kFriend.Str(), "Ann");
  jwtalk::BuddyShowOnlineData record(&client, kFriend);
  EXPECT_TRUE(record.IsReady());
  EXPECT_EQ(record.GetCategoryOrOthers(), "im-friend-online");
  jwtalk::BuddyShowOnlineData stranger(&client, net::Jid("9@chat.zarn.im"));
  EXPECT_FALSE(stranger.IsReady());
  EXPECT_EQ(stranger.CreateCtrl(), nullptr);
}

TEST_F(FriendRecords, ControlSizesAndButtons) {
  client.AddFriend(kFriend.Str(), "Ann");
  jwtalk::BuddyShowOnlineData online(&client, kFriend);
  jwtalk::Message first;
  jwtalk::BuddyChatMessageData chat(&client, kFriend, first);
  jwtalk::BuddyAddingAskData ask(&client, &session, kFriend);
  EXPECT_EQ(ask.Priority(), 1);
  std::unique_ptr<QWidget> a(online.CreateCtrl()), b(chat.CreateCtrl()), c(ask.CreateCtrl());
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(a->size(), QSize(230, 55));
  EXPECT_EQ(b->size(), QSize(230, 55));
  EXPECT_EQ(c->size(), QSize(230, 100));
  auto* request = static_cast<jwtalk::BuddyAddingAskCtrl*>(c.get());
  EXPECT_EQ(request->allow()->geometry(), QRect(95, 55, 50, 23));
  EXPECT_EQ(request->decline()->geometry(), QRect(155, 55, 50, 23));
}

TEST_F(FriendRecords, NamesWithMarkupShowLiterally) {
  const std::string name = "[a]^b@c`d<i>";
  client.AddFriend(kFriend.Str(), name);
  jwtalk::BuddyShowOnlineData online(&client, kFriend);
  jwtalk::BuddyAddingAskData ask(&client, &session, kFriend);
  std::unique_ptr<QWidget> a(online.CreateCtrl()), c(ask.CreateCtrl());
  const QString shown =
      static_cast<jwtalk::BuddyShowOnlineCtrl*>(a.get())->name_line()->toPlainText();
  EXPECT_TRUE(shown.startsWith(QString::fromStdString(name))) << shown.toStdString();
  const QString link = static_cast<jwtalk::BuddyAddingAskCtrl*>(c.get())->name_link()->text();
  EXPECT_TRUE(link.startsWith(QString::fromStdString(name))) << link.toStdString();
}

TEST_F(FriendRecords, AllowAndDeclineAnswerAndDismissOnce) {
  session.SetScreenSaverProbe([] { return true; });  // queued, no host
  client.AddFriend(kFriend.Str(), "Ann");
  for (const bool allow : {true, false}) {
    auto* record = new jwtalk::BuddyAddingAskData(&client, &session, kFriend);
    session.AddNotify(record);
    ASSERT_EQ(session.queue().size(), 1u);
    std::unique_ptr<QWidget> widget(record->CreateCtrl());
    auto* ctrl = static_cast<jwtalk::BuddyAddingAskCtrl*>(widget.get());
    ctrls::Button* button = allow ? ctrl->allow() : ctrl->decline();
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(session.queue().empty()) << "the record is dismissed";
    QTest::mouseClick(button, Qt::LeftButton);  // the record is gone: nothing more
  }
  EXPECT_EQ(client.answers,
            (std::vector<std::string>{"2002@chat.zarn.im:allow", "2002@chat.zarn.im:decline"}));
}

TEST_F(FriendRecords, ClickOnTheOnlineNameOpensTheChatAndClosesTheToast) {
  client.AddFriend(kFriend.Str(), "Ann");
  jwtalk::BuddyShowOnlineData online(&client, kFriend);
  QWidget toast;
  QWidget* ctrl = online.CreateCtrl();
  ctrl->setParent(&toast);
  toast.show();
  auto* typed = static_cast<jwtalk::BuddyShowOnlineCtrl*>(ctrl);
  typed->OnOpenChat(" ");
  EXPECT_EQ(client.chats, std::vector<std::string>{"2002@chat.zarn.im"});
  EXPECT_TRUE(toast.isVisible()) << "closed later, not inside the click";
  QCoreApplication::processEvents();
  EXPECT_FALSE(toast.isVisible());
}

TEST(FriendScreens, TheThreeControls) {
  if (!testing_support::InScreenChild()) {
    ASSERT_TRUE(testing_support::RunThisTestOnXvfb({}));
    return;
  }
  FakeNotifyClient client;
  jwtalk::NotifySession session(&client, {});
  client.AddFriend(kFriend.Str(), "王小明");
  jwtalk::BuddyShowOnlineData online(&client, kFriend);
  jwtalk::Message first;
  jwtalk::BuddyChatMessageData chat(&client, kFriend, first);
  jwtalk::BuddyAddingAskData ask(&client, &session, kFriend);
  QWidget sheet;
  sheet.setFixedSize(250, 240);
  sheet.setStyleSheet("background: white");
  int y = 5;
  for (QWidget* ctrl : {online.CreateCtrl(), chat.CreateCtrl(), ask.CreateCtrl()}) {
    ctrl->setParent(&sheet);
    ctrl->move(10, y);
    y += ctrl->height() + 10;
  }
  sheet.show();
  QCoreApplication::processEvents();
  ASSERT_TRUE(testing_support::SavePng(sheet.grab().toImage(), "notify_friend_ctrls"));
}

}  // namespace
