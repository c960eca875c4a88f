// The notification records, their categories and the content controls of application notices
// and chat messages.

#include "appdata/translation_catalogue.h"
#include "config/stat_config.h"
#include "notify/app_notice_qtf.h"
#include "notify/app_notify.h"
#include "notify/app_notify_ctrl.h"
#include "notify/buddy_chat_message_ctrl.h"
#include "notify/buddy_records.h"
#include "notify/notify_category.h"
#include "notify_test_env.h"
#include "social/feed.h"
#include "ui/rich_text_view.h"

#include <QCoreApplication>
#include <QLabel>
#include <QTest>
#include <QTextCursor>

#include <gtest/gtest.h>

#include <memory>

namespace {

using notify_test::FakeNotifyClient;

// A record whose category is whatever key the test passes, the empty one included, so that the
// fallback in GetCategoryOrOthers can be tried with no real notification. It has no control:
// CreateCtrl returns null.
struct NamedRecord : jwtalk::NotifyData {
  explicit NamedRecord(std::string key) : key(std::move(key)) {}
  QWidget* CreateCtrl() override { return nullptr; }
  std::string GetCategory() const override { return key; }
  std::string key;
};

// The fallback and the name lookup are separate steps. An empty category turns into "others"
// before the lookup, while a key that the table does not know is not replaced and yields an empty
// name.
TEST(NotifyCategories, EmptyCategoryIsOthers) {
  EXPECT_EQ(NamedRecord("").GetCategoryOrOthers(), "others");
  EXPECT_EQ(NamedRecord("album").GetCategoryOrOthers(), "album");
  EXPECT_EQ(std::string(jwtalk::NotifyCategoryName("others")), appdata::Translate("Other"));
  EXPECT_EQ(std::string(jwtalk::NotifyCategoryName("no-such-key")), "");
}

TEST(NotifyCategories, TableIsOrderedByKeyAndTranslated) {
  const auto& table = jwtalk::NotifyCategoryTable();
  // Asserted rather than expected, because the next line dereferences begin(), which an empty
  // table would make undefined.
  ASSERT_EQ(table.size(), 25u);
  EXPECT_EQ(table.begin()->first, "album");
  EXPECT_EQ(table.at("im-friend-request"), appdata::Translate("New friend requests"));
  EXPECT_EQ(table.at("im-update"), appdata::Translate("Upgrade Notice"));
}

// Four rows share type 0 and differ in stype alone (501, -5, -4, -3), so their keys can only come
// from stype. With stype 0 the type decides, as in 7/0, which gives "reply". A pair without a
// category, such as 4/999, gives an empty key.
TEST(NotifyCategories, FeedKindTakesStypeThenType) {
  struct Case {
    int32_t type, stype;
    const char* key;
  };
  const Case cases[] = {
      {5, 502, "info"}, {0, 501, "headphoto"},       {4, 999, ""},
      {7, 0, "reply"},  {0, -5, "im-friend-status"}, {0, -4, "im-friend-chat"},
      {24, 77, "app"},  {-1, 12345, "others"},       {0, -3, "im-friend-request"},
  };
  for (const Case& c : cases) {
    jwtalk::Feed feed;
    feed.type = c.type;
    feed.stype = c.stype;
    // The failing pair is printed as type/stype, since the loop gives no other hint of which row
    // it was on.
    EXPECT_EQ(jwtalk::FeedNotifyCategory(feed), c.key) << c.type << "/" << c.stype;
  }
}

TEST(AppNoticeText, ConvertsTheFragmentInsideTheGreyParagraph) {
  // The whole string is compared, blanks included: the body sits between one blank after r100 and
  // one before the brackets, which is why the empty body further down leaves two blanks in a row.
  EXPECT_EQ(jwtalk::AppNoticeToQtf("hi"), "[@(51.51.51)r50l50b20;+78 [r100 hi ]]");
  // A fragment that does not parse leaves an empty body in the frame.
  std::string out = "stale";
  // The output string starts out filled, so the check after this one proves that a failed
  // conversion clears it instead of leaving old text behind.
  EXPECT_FALSE(jwtalk::NoticeHtmlToQtf("<b>open", 8, out));
  EXPECT_EQ(out, "");
  EXPECT_EQ(jwtalk::AppNoticeToQtf("<b>a</i>"), "[@(51.51.51)r50l50b20;+78 [r100  ]]");
}

// The tags are properly closed, 50000 levels deep, so depth is the one unusual thing about the
// input. A converter that called itself once per level could use up the stack here.
TEST(AppNoticeText, DeepNestingNeitherCrashesNorRecurses) {
  std::string html;
  for (int i = 0; i < 50000; ++i) html += "<b>";
  html += "deep";
  for (int i = 0; i < 50000; ++i) html += "</b>";
  const std::string qtf = jwtalk::AppNoticeToQtf(html);
  // Searching backwards from position 0 can match at the very start or nowhere, so this is a
  // prefix test. What becomes of the body at such a depth is left open.
  EXPECT_EQ(qtf.rfind("[@(51.51.51)r50l50b20;+78 [r100 ", 0), 0u);
}

class NoticeCtrl : public testing::Test {
 protected:
  // The controls hold a plain pointer to this client. As a fixture member it outlives the
  // controls, which are locals of the test bodies.
  FakeNotifyClient client;
};

// The notice is converted twice on its way to the screen, from HTML to QTF and from QTF to the
// document. Escaped brackets must come out as the visible text "<b>" and not turn into a bold tag
// on the way.
TEST_F(NoticeCtrl, EntitiesShowDecodedAndLineBreaksBreak) {
  jwtalk::AppNotifyCtrl ctrl(&client, jwtalk::AppNoticeToQtf("Tom &amp; Jerry<br>&lt;b&gt;"),
                             nullptr);
  const QString text = ctrl.toPlainText();
  EXPECT_TRUE(text.contains("Tom & Jerry")) << text.toStdString();
  EXPECT_TRUE(text.contains("<b>")) << text.toStdString();
  EXPECT_FALSE(text.contains("amp;")) << text.toStdString();
  // Qt may report a break as a line separator character or as a newline, depending on how it was
  // inserted, so either one is accepted.
  EXPECT_TRUE(text.contains(QChar::LineSeparator) || text.contains('\n')) << text.toStdString();
}

// An empty notice stops at the lower limit of 50 and 2000 words stop at the upper limit of 150.
// The width stays 230 in both cases.
TEST_F(NoticeCtrl, HeightFitsTheTextBetween50And150) {
  jwtalk::AppNotifyCtrl empty(&client, jwtalk::AppNoticeToQtf(""), nullptr);
  EXPECT_EQ(empty.size(), QSize(230, 50));
  std::string words;
  for (int i = 0; i < 2000; ++i) words += "word ";
  jwtalk::AppNotifyCtrl full(&client, jwtalk::AppNoticeToQtf(words), nullptr);
  EXPECT_EQ(full.size(), QSize(230, 150));
  // Short lines joined by breaks must land strictly between the limits, which shows that the
  // height is measured from the text and not picked from the two end values.
  std::string three_lines = "one<br>two<br>three<br>four";
  jwtalk::AppNotifyCtrl some(&client, jwtalk::AppNoticeToQtf(three_lines), nullptr);
  EXPECT_GT(some.height(), 50);
  EXPECT_LT(some.height(), 150);
}

// The limit of 150 belongs to the first sizing of the control. Showing it must not lift the limit,
// but a document that changes afterwards must.
TEST_F(NoticeCtrl, ATextThatGrowsLaterGetsItsWholeHeight) {
  std::string words;
  for (int i = 0; i < 2000; ++i) words += "word ";
  jwtalk::AppNotifyCtrl full(&client, jwtalk::AppNoticeToQtf(words), nullptr);
  full.show();
  // Runs the events that show() has queued, so that a second layout has its chance to change the
  // size before it is checked.
  QCoreApplication::processEvents();
  EXPECT_EQ(full.size(), QSize(230, 150)) << "laid out again as it was: the limit stands";

  // A picture that arrives makes the text taller: the control follows without a limit.
  jwtalk::AppNotifyCtrl grown(&client, jwtalk::AppNoticeToQtf(""), nullptr);
  ASSERT_EQ(grown.height(), 50);
  QTextCursor end(grown.document());
  end.movePosition(QTextCursor::End);
  // The same 2000 words were cut to 150 when given to the constructor. Inserted into the live
  // document, they have to take the control past that limit.
  end.insertText(QString::fromStdString(words));
  EXPECT_GT(grown.height(), 150);
  // The new height must be the one GetHeight reports for the fixed width of 230, so the two ways
  // of measuring cannot drift apart.
  EXPECT_EQ(grown.height(), grown.GetHeight(230));
  EXPECT_EQ(grown.width(), 230);
}

TEST_F(NoticeCtrl, OnlyWebLinksAreOpened) {
  jwtalk::AppNotifyCtrl ctrl(&client, jwtalk::AppNoticeToQtf("x"), nullptr);
  // Covers a local file, a script, another network scheme and a blank. The list of opened links is
  // checked before any good link follows, so a refused one cannot hide among them.
  for (const char* refused : {"file:///etc/passwd", "javascript:alert(1)", "ftp://h/x", " "}) {
    ctrl.OnLink(refused);
  }
  EXPECT_TRUE(client.opened.empty());
  ctrl.OnLink("https://apps.zarn.im/a?b=1");
  ctrl.OnLink("http://apps.zarn.im/");
  EXPECT_EQ(client.opened,
            (std::vector<std::string>{"https://apps.zarn.im/a?b=1", "http://apps.zarn.im/"}));
}

TEST_F(NoticeCtrl, NoticeRecordNamesItsApplication) {
  // The fields are given in order: id, name, icon and message. The message is HTML, which the
  // record has to convert when it builds its control.
  jwtalk::AppNotify notice{"42", "开心农场", "icon.png", "<a href=\"http://x.im/\">go</a>"};
  jwtalk::AppNotifyData record(notice, &client);
  EXPECT_STREQ(record.Caption(), "开心农场通知");
  EXPECT_EQ(record.GetCategoryOrOthers(), "im-app");
  EXPECT_FALSE(record.ShowBlockOption());
  EXPECT_FALSE(record.KeepCtrl());
  // The record does not keep this control, so the test takes ownership of it.
  std::unique_ptr<QWidget> ctrl(record.CreateCtrl());
  ASSERT_NE(ctrl, nullptr);
  EXPECT_EQ(ctrl->width(), 230);
  EXPECT_TRUE(static_cast<ui::RichTextView*>(ctrl.get())->toPlainText().contains("go"));
}

class ChatRecord : public testing::Test {
 protected:
  // The sender carries a resource, while the records below are created with the bare address, as a
  // chat belongs to the friend and not to one connection.
  jwtalk::Message MessageFrom(const std::string& body) {
    jwtalk::Message m;
    m.from = net::Jid("2002@chat.zarn.im/TalkProxy_1");
    m.body = body;
    return m;
  }
  FakeNotifyClient client;
};

// The constructor already stores the first message, so two calls of AddMessage make three entries.
TEST_F(ChatRecord, KeepsMessagesInArrivalOrder) {
  jwtalk::BuddyChatMessageData record(&client, net::Jid("2002@chat.zarn.im"), MessageFrom("a"));
  record.AddMessage(MessageFrom("b"));
  record.AddMessage(MessageFrom("c"));
  ASSERT_EQ(record.messages.size(), 3u);
  EXPECT_EQ(record.messages[2].body, "c");
  EXPECT_EQ(record.GetCategoryOrOthers(), "im-friend-chat");
  EXPECT_STREQ(record.Caption(), "Friend chat");
}

// This address was never added to the client's friends. Both ways in have to cope with that: no
// control is built, and OpenChat leaves the client's list of chats empty.
TEST_F(ChatRecord, NoControlForAStranger) {
  jwtalk::BuddyChatMessageData record(&client, net::Jid("9999@chat.zarn.im"), MessageFrom("a"));
  EXPECT_EQ(record.CreateCtrl(), nullptr);
  record.OpenChat();
  EXPECT_TRUE(client.chats.empty());
}

TEST_F(ChatRecord, ClickAnywhereOpensTheChatCountsAndActs) {
  // The friend must exist before CreateCtrl runs, because a stranger gets no control.
  client.AddFriend("2002@chat.zarn.im", "Ann");
  jwtalk::BuddyChatMessageData record(&client, net::Jid("2002@chat.zarn.im"), MessageFrom("a"));
  std::unique_ptr<QWidget> widget(record.CreateCtrl());
  auto* ctrl = dynamic_cast<jwtalk::BuddyChatMessageCtrl*>(widget.get());
  ASSERT_NE(ctrl, nullptr);
  EXPECT_EQ(ctrl->size(), QSize(230, 55));
  int actions = 0;
  ctrl->WhenAction = [&] { ++actions; };
  ctrl->show();
  // The points are spread over the control so that the clicks can hit different children. Each
  // click goes to the child under the point, with the position mapped into that child's
  // coordinates, because a click on a child must act like one on the control itself.
  for (const QPoint at : {QPoint(25, 20), QPoint(120, 25), QPoint(220, 50)}) {
    QWidget* target = ctrl->childAt(at);
    ASSERT_NE(target, nullptr);
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(ctrl, at));
  }
  EXPECT_EQ(actions, 3);
  EXPECT_EQ(client.chats.size(), 3u);
  EXPECT_EQ(client.chats[0], "2002@chat.zarn.im");
  int64_t count = 0;
  // Three clicks must raise the stored counter to exactly 3, so this check needs the counter to
  // start from nothing in this test.
  EXPECT_TRUE(jwbase::StatConfig().GetInt64("stat.100084", count));
  EXPECT_EQ(count, 3);
}

TEST_F(ChatRecord, NameWithQtfCodesShowsLiterally) {
  // The name is full of characters that mean something in QTF, so it must be escaped before it is
  // placed in the line.
  client.AddFriend("2002@chat.zarn.im", "[a]^b@c`d");
  jwtalk::BuddyChatMessageData record(&client, net::Jid("2002@chat.zarn.im"), MessageFrom("a"));
  std::unique_ptr<QWidget> widget(record.CreateCtrl());
  auto* ctrl = dynamic_cast<jwtalk::BuddyChatMessageCtrl*>(widget.get());
  ASSERT_NE(ctrl, nullptr);
  // The blank at the end of the expected prefix shows that the name is complete and that the rest
  // of the line starts after it.
  EXPECT_TRUE(ctrl->text_line()->toPlainText().startsWith("[a]^b@c`d "))
      << ctrl->text_line()->toPlainText().toStdString();
  EXPECT_FALSE(ctrl->head_image()->pixmap().isNull());
}

}  // namespace
