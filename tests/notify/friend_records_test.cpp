// The friend records: the online record's wait for a fresh card, the request's answers, and
// the three content controls.

#include "base/async_http_request.h"
#include "ctrls/button.h"
#include "notify/buddy_adding_ask_ctrl.h"
#include "notify/buddy_chat_message_ctrl.h"
#include "notify/buddy_records.h"
#include "notify/buddy_show_online_ctrl.h"
#include "notify/notify_host.h"
#include "notify/notify_session.h"
#include "notify_test_env.h"
#include "storage/buddy.h"
#include "support/http_test_server.h"
#include "support/screenshot.h"
#include "support/wait_until.h"
#include "ui/rich_text_view.h"
#include "ui/ui_clock.h"

#include <QBuffer>
#include <QLabel>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using notify_test::FakeNotifyClient;

const net::Jid kFriend("2002@chat.zarn.im");

// The client is declared before the session because the session keeps a pointer to it: members are
// destroyed in reverse order, so the client outlives its user. The empty second argument means
// that these tests supply no toast host, and they look at the parked count and the queue instead.
class FriendRecords : public testing::Test {
 protected:
  FakeNotifyClient client;
  jwtalk::NotifySession session{&client, {}};
};

TEST_F(FriendRecords, OnlineRecordWaitsForTheCardThenShows) {
  // With the manual clock the card's time-out passes only when the test advances it, so a slow
  // machine cannot wake the parked record early.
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
  // The fake reports a fresh card before the signal goes out, so the card is already there when
  // the record is woken by it.
  client.card_fresh = true;
  client.data->SignalBuddyChanged(buddy, jwtalk::kDataChanged);
  EXPECT_EQ(session.parked_count(), 0u);
  ASSERT_EQ(session.queue().size(), 1u);
  // No second submission when the time-out passes afterwards.
  clock.Advance(jwtalk::BuddyShowOnlineData::kCardWaitMs);
  EXPECT_EQ(session.queue().size(), 1u);
}

// The card never becomes fresh here, so only the time-out can release the record. The two steps
// pin the limit to the millisecond: still parked at kCardWaitMs - 1, queued at kCardWaitMs.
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
  // This address was never added as a friend. Such a record is not ready and its CreateCtrl gives
  // null, so code that makes controls has to allow for a null result.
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
  // CreateCtrl returns a bare widget without a parent, and whoever calls it has to delete it or
  // give it a parent. Here the unique pointers do so.
  std::unique_ptr<QWidget> a(online.CreateCtrl()), b(chat.CreateCtrl()), c(ask.CreateCtrl());
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(a->size(), QSize(230, 55));
  EXPECT_EQ(b->size(), QSize(230, 55));
  EXPECT_EQ(c->size(), QSize(230, 100));
  auto* request = static_cast<jwtalk::BuddyAddingAskCtrl*>(c.get());
  // Allow covers x from 95 to 145 and decline starts at 155, which leaves a gap of 10. Both end at
  // y 78, inside the 230 by 100 control.
  EXPECT_EQ(request->allow()->geometry(), QRect(95, 55, 50, 23));
  EXPECT_EQ(request->decline()->geometry(), QRect(155, 55, 50, 23));
}

TEST_F(FriendRecords, NamesWithMarkupShowLiterally) {
  // Brackets, a caret, an at sign, a backtick and a tag: if the text view parsed the name instead
  // of showing it literally, some of these would be missing from its plain text.
  const std::string name = "[a]^b@c`d<i>";
  client.AddFriend(kFriend.Str(), name);
  jwtalk::BuddyShowOnlineData online(&client, kFriend);
  jwtalk::BuddyAddingAskData ask(&client, &session, kFriend);
  std::unique_ptr<QWidget> a(online.CreateCtrl()), c(ask.CreateCtrl());
  const QString shown =
      static_cast<jwtalk::BuddyShowOnlineCtrl*>(a.get())->name_line()->toPlainText();
  EXPECT_TRUE(shown.startsWith(QString::fromStdString(name))) << shown.toStdString();
  // The request's line may cut the name with an ellipsis to keep its phrase whole.
  const QString link = static_cast<jwtalk::BuddyAddingAskCtrl*>(c.get())->name_link()->text();
  ASSERT_TRUE(link.endsWith(" added you as a friend")) << link.toStdString();
  const QString link_name = link.left(link.size() - QString(" added you as a friend").size());
  // The name has 12 characters. A shortened one must end with the ellipsis, keep at least 8
  // characters before it, and be a true beginning of the name once chopped(1) has removed the
  // ellipsis: "[a]^b@c`" plus the ellipsis is 9 long and passes.
  EXPECT_TRUE(link_name == QString::fromStdString(name) ||
              (link_name.endsWith(QChar(0x2026)) && link_name.size() > 8 &&
               QString::fromStdString(name).startsWith(link_name.chopped(1))))
      << link.toStdString();
}

TEST_F(FriendRecords, AllowAndDeclineAnswerAndDismissOnce) {
  session.SetScreenSaverProbe([] { return true; });  // queued, no host
  client.AddFriend(kFriend.Str(), "Ann");
  for (const bool allow : {true, false}) {
    // AddNotify takes the record over, and the answer dismisses it. The control is held separately
    // by the test and outlives its record, so the second click must find nothing left to answer.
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
  // From here the toast owns the control and deletes it, so no unique pointer may hold it as well.
  ctrl->setParent(&toast);
  toast.show();
  auto* typed = static_cast<jwtalk::BuddyShowOnlineCtrl*>(ctrl);
  typed->OnOpenChat(" ");
  EXPECT_EQ(client.chats, std::vector<std::string>{"2002@chat.zarn.im"});
  EXPECT_TRUE(toast.isVisible()) << "closed later, not inside the click";
  QCoreApplication::processEvents();
  EXPECT_FALSE(toast.isVisible());
}

// Encodes a square of one colour in memory; the string carries the raw PNG bytes, zeros included,
// as the body the server sends.
std::string Png(int side, QColor colour) {
  QImage image(side, side, QImage::Format_ARGB32);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

// The middle is sampled because fading at the corners does not reach it, so a plain red photo
// still reads as exactly red there.
QColor CentreOf(const QLabel& head) {
  const QImage image = head.pixmap().toImage();
  return image.pixelColor(image.width() / 2, image.height() / 2);
}

// The friend's photo replaces the default head image; a failed or undecodable answer keeps the
// default; a control gone before the answer hears nothing.
TEST_F(FriendRecords, TheHeadImageIsTheFriendsPhotoOnceItArrives) {
  using namespace std::chrono_literals;
  testing_support::HttpTestServer server;
  server.Serve("/red.png", {.body = Png(120, Qt::red)});
  server.Serve("/garbage.png", {.body = "no picture here"});
  server.Serve("/late.png", {.body = Png(120, Qt::red), .delay = 300ms});
  jwtalk::Buddy* buddy = client.AddFriend(kFriend.Str(), "Ann");
  const jwtalk::Message first;
  struct Case {
    const char* path;
    bool photo;
  };
  for (const Case& c :
       {Case{"/red.png", true}, Case{"/missing.png", false}, Case{"/garbage.png", false}}) {
    SCOPED_TRACE(c.path);
    // The address must be set before the controls are made, because making them starts the
    // requests.
    buddy->photo = server.Url(c.path);
    jwtalk::BuddyShowOnlineData online(&client, kFriend);
    jwtalk::BuddyChatMessageData chat(&client, kFriend, first);
    jwtalk::BuddyAddingAskData ask(&client, &session, kFriend);
    std::unique_ptr<QWidget> a(online.CreateCtrl()), b(chat.CreateCtrl()), d(ask.CreateCtrl());
    const std::vector<QLabel*> heads = {
        static_cast<jwtalk::BuddyShowOnlineCtrl*>(a.get())->head_image(),
        static_cast<jwtalk::BuddyChatMessageCtrl*>(b.get())->head_image(),
        static_cast<jwtalk::BuddyAddingAskCtrl*>(d.get())->head_image()};
    // Read after the three controls have started their requests, so a count lower by 3 means that
    // all of them have ended, with a photo or without. With nothing else running, that is from 3
    // down to 0.
    const int before = jwbase::AsyncHttpRequest::LiveCountForTesting();
    ASSERT_TRUE(testing_support::WaitUntilProcessingEvents(
        [&] { return jwbase::AsyncHttpRequest::LiveCountForTesting() <= before - 3; }, 10s));
    for (QLabel* head : heads) {
      // Holds in all three cases: the default image fills the label just as the 120 pixel photo
      // does after scaling.
      EXPECT_EQ(head->pixmap().size(), head->size());
      EXPECT_EQ(CentreOf(*head) == QColor(Qt::red), c.photo);
    }
    // The online and chat heads have faded corners, the request's head square ones.
    if (c.photo) {
      EXPECT_LT(heads[0]->pixmap().toImage().pixelColor(0, 0).alpha(), 255);
      EXPECT_EQ(heads[2]->pixmap().toImage().pixelColor(0, 0), QColor(Qt::red));
    }
  }
  buddy->photo = server.Url("/late.png");
  // Read before the control exists this time, so one more shows its request starting, and the
  // return to the old value shows that deleting the control ends the request.
  const int before = jwbase::AsyncHttpRequest::LiveCountForTesting();
  {
    jwtalk::BuddyChatMessageData chat(&client, kFriend, first);
    std::unique_ptr<QWidget> gone(chat.CreateCtrl());
    EXPECT_EQ(jwbase::AsyncHttpRequest::LiveCountForTesting(), before + 1);
  }
  EXPECT_EQ(jwbase::AsyncHttpRequest::LiveCountForTesting(), before);
  // The condition is never true, so this runs events for the whole 500 ms, well past the server's
  // delay of 300 ms.
  testing_support::WaitUntilProcessingEvents([] { return false; }, 500ms);  // the late answer
  buddy->photo.clear();
  jwtalk::BuddyChatMessageData plain(&client, kFriend, first);
  std::unique_ptr<QWidget> none(plain.CreateCtrl());
  EXPECT_EQ(jwbase::AsyncHttpRequest::LiveCountForTesting(), before) << "no address, no request";
}

TEST(FriendScreens, TheThreeControls) {
  // The outer run only starts this same test again on a virtual display and reports its result;
  // the drawing below happens in that child.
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
  // The sheet becomes the owner of each control. It is declared after the records, the session and
  // the client, so it deletes the controls while those still exist.
  for (QWidget* ctrl : {online.CreateCtrl(), chat.CreateCtrl(), ask.CreateCtrl()}) {
    ctrl->setParent(&sheet);
    ctrl->move(10, y);
    // With heights of 55, 55 and 100 the controls start at 5, 70 and 135, and the last ends at
    // 235, inside the sheet's 240.
    y += ctrl->height() + 10;
  }
  sheet.show();
  QCoreApplication::processEvents();
  ASSERT_TRUE(testing_support::SavePng(sheet.grab().toImage(), "notify_friend_ctrls"));
}

}  // namespace
