// The chat windows on a real chat session with a recording client: sending and its checks,
// the lines shown, the send keys, settings, chat states, notices, closing, the
// dock windows and their tabs, caption flashing on the manual clock, and the record button
// over the history with the stored history beside, and the skin's frames.

#include "chat/chat_window.h"

#include "appdata/default_skin.h"
#include "base/stat_tool.h"
#include "chat/chat_dock_window.h"
#include "chat/chat_session.h"
#include "chat/chat_window_views.h"
#include "chat/conversation.h"
#include "chat/emotion_window.h"
#include "chat/face_set.h"
#include "chat/history_window.h"
#include "chat/my_tiny_bar.h"
#include "chat_test_env.h"
#include "config/config_impl.h"
#include "config/stat_config.h"
#include "skin/bind/skin_items.h"
#include "skin/skin_loading.h"
#include "storage/buddy.h"
#include "storage/chat_domains.h"
#include "support/qt_widget_app.h"
#include "talk/muc_records.h"
#include "talk/talk_message_id.h"
#include "ui/ui_clock.h"
#include "ui/utf16.h"
#include "ui/zoom.h"

#include <QApplication>
#include <QDropEvent>
#include <QFontInfo>
#include <QMimeData>
#include <QScreen>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace jwtalk {
namespace {

// Builds the address from the domain in force at the call, so "1002" becomes "1002@" followed by
// the chat domain.
std::string Bare(const std::string& uid) { return uid + "@" + ChatServerDomain(); }

// The history view's text, one entry per paragraph.
std::vector<std::string> Lines(ChatWindow& w) {
  const std::u16string text =
      HistoryEdit::ToPlainText(*w.history().document(), 0, w.history().document()->characterCount());
  std::vector<std::string> lines;
  std::string line;
  // Splitting the UTF-8 text byte by byte is sound because the byte of '\n' never occurs inside a
  // multi-byte character.
  for (const char c : ui::WideToUtf8(text)) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  // The last paragraph has no line break after it, so the loop leaves it in line.
  if (!line.empty()) {
    lines.push_back(line);
  }
  // Drops empty paragraphs at the end, so that back() is the last line with content: "a\n\n" gives
  // {"a"}, while "a\n\nb" keeps its middle entry and gives {"a", "", "b"}. A line that holds a tab
  // is not empty and stays.
  while (!lines.empty() && lines.back().empty()) {
    lines.pop_back();
  }
  return lines;
}

// Runs a real session and real windows on a client that records what is posted to it. A test
// drives a window through Open and Type, then compares Lines, what the user sees, with Sent, what
// would go out. The objects are new for each test, but the program's configuration, the statistics
// tool and the skin are reached through global functions and outlive it, so tests set or measure
// those themselves.
class ChatWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing_support::EnsureWidgetApp(); }
  void SetUp() override {
    client_.AddFriend(Bare("1002"), "Alice");
    client_.AddFriend(Bare("1003"), "张三丰");
    client_.data->GetSelf()->name = "Me";
    // Online friends on the desktop client: the window opens without a remark.
    client_.SetOnline(client_.data->FindBuddy(net::Jid(Bare("1002"))));
    client_.SetOnline(client_.data->FindBuddy(net::Jid(Bare("1003"))));
    session_ = std::make_unique<ChatSession>(client_, views_);
    views_.Attach(session_.get());
  }
  // Ends the session while the views and the client it was given still exist.
  void TearDown() override { session_.reset(); }

  // The uid must belong to a friend already added, because the result of FindBuddy is
  // dereferenced. The reference stays good until the conversation's window is destroyed, which for
  // a closed window happens when events are next handled.
  ChatWindow& Open(const std::string& uid) {
    Conversation* c = session_->OpenChatWith(*client_.data->FindBuddy(net::Jid(Bare(uid))));
    EXPECT_NE(c, nullptr);
    return *dynamic_cast<ChatWindow*>(c->window.get());
  }
  // Replaces the whole text directly, without key events. Tests about send keys or typing notices
  // use QTest::keyClick instead.
  static void Type(ChatWindow& w, const std::u16string& text) {
    w.input().ClearText();
    w.input().InsertText(&text);
  }
  // Chat states travel under the same message id with a state other than 0, so they are filtered
  // out here. The list grows for the whole test, which is why loops compare its size with a count
  // taken before.
  std::vector<std::string> Sent() const {
    std::vector<std::string> bodies;
    for (const Message& m : client_.Posted<Message>(MSG_MESSAGE)) {
      if (m.state == 0) {
        bodies.push_back(m.body);
      }
    }
    return bodies;
  }

  chat_test::FakeClient client_;
  ChatWindowViews views_;
  // Declared last, so it is also the first of the three members to be destroyed.
  std::unique_ptr<ChatSession> session_;
};

TEST_F(ChatWindowTest, SendChecksRefuseWithALineAndKeepTheText) {
  ChatWindow& w = Open("1002");
  // Spaces and line breaks alone count as unreadable, while a tab is accepted. The length limit is
  // 3072 bytes of UTF-8, not characters: 3072 letters pass, 3073 do not, and 1025 Chinese
  // characters make 3075 bytes and are refused.
  const struct {
    std::u16string text;
    bool sent;
    std::string last_line;
  } cases[] = {
      {u"  \n ", false, "The message does not contain readable text, can not be sent."},
      {u"\t", true, "\t"},
      {std::u16string(3072, u'a'), true, std::string(3072, 'a')},
      {std::u16string(3073, u'a'), false, "The message length exceeds the limit, failed to send."},
      // Three bytes a character: 1025 of them pass the limit.
      {std::u16string(1025, u'中'), false,
       "The message length exceeds the limit, failed to send."},
  };
  for (const auto& c : cases) {
    // Keeps the trace short, as some of the texts run to thousands of characters.
    SCOPED_TRACE(ui::WideToUtf8(c.text).substr(0, 8));
    const size_t before = Sent().size();
    Type(w, c.text);
    w.Send();
    EXPECT_EQ(Sent().size(), before + (c.sent ? 1 : 0));
    ASSERT_FALSE(Lines(w).empty());
    // After a send the last line is the body itself, and after a refusal it is the reason, so one
    // comparison serves both outcomes.
    EXPECT_EQ(Lines(w).back(), c.last_line);
    EXPECT_EQ(w.input().IsEmpty(), c.sent) << "a refused text stays for the user to mend";
  }
}

TEST_F(ChatWindowTest, ASentLineShowsNameTimeAndBodyAndAFailedOneTheCatalogueLine) {
  ChatWindow& w = Open("1002");
  Type(w, u"hello 你好");
  w.Send();
  std::vector<std::string> lines = Lines(w);
  ASSERT_GE(lines.size(), 2U);
  // rfind with position 0 tests for a prefix. The header is the line before the body.
  EXPECT_EQ(lines[lines.size() - 2].rfind("Me ", 0), 0U) << lines[lines.size() - 2];
  // The time of day is not fixed in this test, so just the length is compared: a message of today
  // has a header of the name, a space and eight characters of time.
  EXPECT_EQ(lines[lines.size() - 2].size(), std::string("Me 12:34:56").size());
  EXPECT_EQ(lines.back(), "hello 你好");
  EXPECT_EQ(Sent().back(), "hello 你好");

  // With the connection closed the send is refused. The window then shows the same line as for
  // sending too fast and keeps the text in the editor.
  client_.state = PUMP_CLOSED;
  Type(w, u"later");
  w.Send();
  EXPECT_EQ(Lines(w).back(),
            "Send：\"later\"Fails, the transmission frequency is too fast.");
  EXPECT_FALSE(w.input().IsEmpty());
  // A message of a session that broke, which the server never confirmed.
  w.ShowUndelivered("hello 你好");
  // A message that was accepted first and lost later gets a shorter line, which says nothing about
  // the frequency.
  EXPECT_EQ(Lines(w).back(), "Send：\"hello 你好\"Fail");
}

// An accepted message reports "chat"; the active time of the window and of its editor is added
// to their statistics when the window goes.
TEST_F(ChatWindowTest, SendingAndTheActiveTimeReachTheStatistics) {
  // Created before the window opens, so that the activity measured in this test follows the manual
  // clock and not real time.
  ui::ManualClock clock;
  jwbase::StatToolWithTimeEx& tool = jwbase::GetStatTool();
  // The statistics tool outlives a single test, so the parameter is set to a known value first.
  tool.SetParam("chat", 0);
  // A key that was never written leaves value at 0, so the first run on an empty store works as
  // well.
  const auto counter = [](const char* key) {
    int64_t value = 0;
    (void)jwbase::StatConfig().GetInt64(key, value);
    return value;
  };
  // The stored counters add up over time, so the test compares the difference and not the total.
  const int64_t window_before = counter("stat.100185");
  const int64_t input_before = counter("stat.100186");
  ChatWindow& w = Open("1002");
  client_.state = PUMP_CLOSED;
  Type(w, u"refused");
  w.Send();
  EXPECT_EQ(tool.fixed().at("chat"), "0") << "only an accepted message counts";
  client_.state = PUMP_ONLINE;
  Type(w, u"accepted");
  // This one key both sends the message and starts the active time of the window and its editor.
  QTest::keyClick(&w.input(), Qt::Key_Return, Qt::ControlModifier);  // a key: the user is active
  ASSERT_EQ(Sent().size(), 1U);
  EXPECT_EQ(tool.fixed().at("chat"), "1");
  clock.Advance(10000);  // the active period ends 10 s after the key
  // Escape is itself a key, but the clock stands still from here on, so it adds no time to the
  // 10000 ms. The totals are written when the window is destroyed, hence the event handling before
  // they are read.
  QTest::keyClick(&w.input(), Qt::Key_Escape);
  QCoreApplication::processEvents();
  ASSERT_TRUE(session_->NoWindowOpen());
  EXPECT_EQ(counter("stat.100185"), window_before + 10000);
  EXPECT_EQ(counter("stat.100186"), input_before + 10000);
}

TEST_F(ChatWindowTest, CommandsShowTheirOutputAndSendNothing) {
  // The key is set to true so that the window treats the typed text as a command.
  client_.config.SetUserValue("chat.parse-command", true);
  ChatWindow& w = Open("1002");
  Type(w, u"/myjid");
  w.Send();
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(Lines(w).back(), client_.data->GetSelf()->jid.Str());
  // A command has to match exactly: with a space after it the same text is an ordinary message and
  // goes out with the space kept.
  Type(w, u"/myjid ");
  w.Send();
  EXPECT_EQ(Sent(), std::vector<std::string>{"/myjid "});
}

TEST_F(ChatWindowTest, AWebOnlyPeerGetsARecommendationWhoseLinkFillsTheInput) {
  Buddy* web = client_.AddFriend(Bare("1005"), "Web Only");
  // A resource of this form makes the friend count as signed on through the website alone.
  client_.SetOnline(web, "web_1");
  ChatWindow& w = Open("1005");
  const std::string label = "Recommended Zarn to him/her";
  EXPECT_EQ(Lines(w).back(),
            "Remind:Website online friends may receive the message with a short delay" + label);
  // A click on the link puts the recommendation at the input's cursor.
  QTextDocument& doc = *w.history().document();
  // If the label is missing, find returns a null cursor whose selectionStart is -1, and the
  // assertion below stops the test before a click goes to a meaningless place.
  const int at = doc.find(QString::fromStdString(label)).selectionStart();
  ASSERT_GE(at, 0);
  // The view needs a size and must be shown before cursorRect can give a position worth clicking.
  w.history().resize(400, 300);
  w.history().show();
  QTextCursor cursor(&doc);
  // Two characters into the label, so that the click lands inside the link and not on its edge.
  cursor.setPosition(at + 2);
  const QPoint point = w.history().cursorRect(cursor).center();
  // cursorRect works in the viewport's coordinates, so the click goes to the viewport and not to
  // the view around it.
  QTest::mouseClick(w.history().viewport(), Qt::LeftButton, {}, point);
  EXPECT_EQ(ui::WideToUtf8(w.input().GetPlainText(0, w.input().GetLength())),
            "Zarn软件比网页版方便好用，下载地址：http://www.zarn.example/download");
}

// Peers whose resources name no client kind (other desktop programs, this one among them) are
// not told apart from the desktop client: no web-online remark, as for a desktop peer.
TEST_F(ChatWindowTest, OnlyAWebOnlyPeerGetsTheWebOnlineRemark) {
  // The resource alone decides. "TalkProxy_2" and "WTalkProxy3" look alike, yet the second counts
  // as a web client and gets the remark.
  const struct {
    const char* uid;
    const char* resource;
    bool remark;
  } peers[] = {{"1006", "TalkProxy_2", false},
               {"1007", "zarn-app_1.127", false},
               {"1008", "WTalkProxy3", true}};
  for (const auto& peer : peers) {
    SCOPED_TRACE(peer.resource);
    // The resource serves as the friend's name too; the expected result depends on the resource
    // passed to SetOnline.
    client_.SetOnline(client_.AddFriend(Bare(peer.uid), peer.resource), peer.resource);
    bool remark = false;
    for (const std::string& line : Lines(Open(peer.uid))) {
      remark = remark || line.find("Website online friends") != std::string::npos;
    }
    EXPECT_EQ(remark, peer.remark);
  }
}

TEST_F(ChatWindowTest, ReceivedLinesOfflineHeaderAndChatStates) {
  ChatWindow& w = Open("1002");
  Message delayed = chat_test::Incoming(Bare("1002") + "/pc", "first");
  delayed.delayed = true;
  w.ShowMessage(delayed);
  // The same object is shown again with a new body; its delayed flag stays set until the live
  // message interrupts the run.
  delayed.body = "second";
  w.ShowMessage(delayed);
  Message live = chat_test::Incoming(Bare("1002") + "/pc", "now");
  w.ShowMessage(live);
  delayed.body = "third";
  w.ShowMessage(delayed);
  std::vector<std::string> bodies;
  int headers = 0;
  for (const std::string& line : Lines(w)) {
    // "first" and "second" share one header. The live "now" ends that run, so "third" needs a
    // header of its own, which makes two.
    if (line == "You receive the following message when you are offline:") {
      ++headers;
    } else if (line.rfind("Alice ", 0) != 0) {
      bodies.push_back(line);
    }
  }
  EXPECT_EQ(headers, 2) << "one header for a run of offline messages";
  EXPECT_EQ(bodies, (std::vector<std::string>{"first", "second", "now", "third"}));

  const size_t shown = Lines(w).size();
  // State 1 is the typing notice tested below. These three other states must leave the status bar
  // empty.
  for (const int state : {2, 3, 4}) {
    Message m = chat_test::Incoming(Bare("1002") + "/pc", "");
    m.state = state;
    w.ShowMessage(m);
    EXPECT_TRUE(w.status_bar().text().isEmpty());
  }
  Message typing = chat_test::Incoming(Bare("1002") + "/pc", "");
  typing.state = 1;
  w.ShowMessage(typing);
  EXPECT_EQ(w.status_bar().text().toStdString(), "Alice Is typing ...");
  EXPECT_EQ(Lines(w).size(), shown) << "chat states add no line";
}

TEST_F(ChatWindowTest, HistoryAtOpeningIsRestyledAndEndsWithTheSeparator) {
  Message stored = chat_test::Incoming(Bare("1002") + "/pc", "stored hello");
  // This time falls on 14 or 15 November 2023, depending on the time zone, so the check below
  // compares the year and the month and leaves out the day.
  stored.time = 1700000000;
  client_.data->AddHistory(stored);
  // Addressed to the friend but sent by someone else. The count of three lines below, header, body
  // and separator, shows that it stays out of this chat.
  Message stranger = chat_test::Incoming(Bare("4444") + "/pc", "from nobody");
  stranger.to = net::Jid(Bare("1002"));
  client_.data->AddHistory(stranger);
  ChatWindow& w = Open("1002");
  const std::vector<std::string> lines = Lines(w);
  ASSERT_EQ(lines.size(), 3U);
  EXPECT_EQ(lines[0].rfind("Alice 2023-11-", 0), 0U) << "another day shows the date: " << lines[0];
  EXPECT_EQ(lines[1], "stored hello");
  EXPECT_EQ(lines[2], "———————————— Chat hat history is listed above ————————————");
}

// A message that came while the window was closed is in the history from its arrival; the
// opened window shows it once, as a new message after the stored lines.
TEST_F(ChatWindowTest, AMessageThatWaitedForTheWindowShowsOnceAsANewMessage) {
  Message earlier = chat_test::Incoming(Bare("1002") + "/pc", "earlier hello");
  earlier.time = 1700000000;
  client_.data->AddHistory(earlier);
  Message waiting = chat_test::Incoming(Bare("1002") + "/pc", "while you were away");
  waiting.time = 1700000100;
  // No window is open yet, so the session keeps the message in pending under the friend's uid as
  // well as in the history. Opening the window must not show both copies.
  session_->OnMessage(waiting);
  ASSERT_EQ(client_.pending.count("1002"), 1U) << "it waits for the window";

  const std::vector<std::string> lines = Lines(Open("1002"));
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "while you were away"), 1) << lines.size();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "earlier hello"), 1);
  // If the separator is missing, find returns end(), which cannot be less than fresh, so the
  // comparison fails as it should.
  const auto separator = std::find(lines.begin(), lines.end(),
                                   "———————————— Chat hat history is listed above ————————————");
  const auto fresh = std::find(lines.begin(), lines.end(), "while you were away");
  EXPECT_LT(separator, fresh) << "the waiting message comes after the stored lines";
}

TEST_F(ChatWindowTest, HistoryAtOpeningOffShowsNothing) {
  // With a number of 0 the window leaves out the separator too, so the view is completely empty.
  client_.config.SetUserInt("chat.show-history_-number", 0);
  client_.data->AddHistory(chat_test::Incoming(Bare("1002") + "/pc", "stored hello"));
  EXPECT_TRUE(Lines(Open("1002")).empty());
}

TEST_F(ChatWindowTest, SendKeysFollowSimpleSend) {
  // simple-send swaps the two Enter keys: plain Enter sends when it is on, Ctrl+Enter when it is
  // off, and the other one does not send. Alt+S sends in both modes.
  const struct {
    bool simple;
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    bool sends;
  } cases[] = {
      {false, Qt::Key_Return, Qt::NoModifier, false},
      {false, Qt::Key_Return, Qt::ControlModifier, true},
      {true, Qt::Key_Return, Qt::NoModifier, true},
      {true, Qt::Key_Return, Qt::ControlModifier, false},
      {false, Qt::Key_S, Qt::AltModifier, true},
      {true, Qt::Key_S, Qt::AltModifier, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.simple) + " " + std::to_string(c.key) + " " +
                 std::to_string(c.mods.toInt()));
    // Set before the window opens, so each case starts with its mode already in force.
    client_.config.SetUserValue("chat.simple-send", c.simple);
    ChatWindow& w = Open("1002");
    const size_t before = Sent().size();
    Type(w, u"hi");
    QTest::keyClick(&w.input(), c.key, c.mods);
    EXPECT_EQ(Sent().size(), before + (c.sends ? 1 : 0));
    // Closing the chat makes the next case start from a newly opened window, without text left by
    // a key that did not send.
    session_->CloseConversation(*session_->FindConversation(net::Jid(Bare("1002"))));
  }
}

TEST_F(ChatWindowTest, NewUserSendsWithCtrlEnter) {
  // No chat.simple-send key has been written here, so this checks the mode that applies by
  // default.
  ChatWindow& w = Open("1002");
  Type(w, u"hi");
  QTest::keyClick(&w.input(), Qt::Key_Return);
  EXPECT_TRUE(Sent().empty());
  QTest::keyClick(&w.input(), Qt::Key_Return, Qt::ControlModifier);
  EXPECT_EQ(Sent().size(), 1U);
}

TEST_F(ChatWindowTest, EscapeClosesTheConversationAfterTheEvent) {
  ChatWindow& w = Open("1002");
  QTest::keyClick(&w.input(), Qt::Key_Escape);
  Conversation* c = session_->FindConversation(net::Jid(Bare("1002")));
  // The reference w is still good here because the destruction waits for the event loop. After
  // processEvents below it must not be used, so the checks go through the conversation.
  EXPECT_EQ(w.dock(), nullptr) << "the tab goes at once";
  ASSERT_NE(c->window, nullptr) << "the window outlives its own key event";
  QCoreApplication::processEvents();
  EXPECT_EQ(c->window, nullptr);
  EXPECT_TRUE(session_->NoWindowOpen());
}

TEST(ChatDockWindowTest, TabLabelsCutWholeCharacters) {
  // The limit is six bytes of UTF-8, and a character that would cross it is dropped whole. "张三" is
  // exactly six bytes and stays, "张三丰" is nine and is cut, and "ab张三" is eight: its sixth byte
  // lies inside 三, so five bytes remain before the dots.
  const struct {
    std::string caption, label;
  } cases[] = {
      {"abcdefghi", "abcdef..."}, {"abcdef", "abcdef"}, {"Bob", "Bob"},
      {"张三丰", "张三..."},      {"张三", "张三"},     {"ab张三", "ab张..."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ChatDockWindow::TabLabel(c.caption), c.label) << c.caption;
  }
}

TEST(ChatDockWindowTest, PreferredSizeFollowsTheWorkArea) {
  // In both rows the height is the width times 1.1, rounded down: 520 gives 572 and 426 gives 468.
  // The width 426 is a third of 1280 rounded down, but a third of 1920 would be 640, so on the
  // larger area a tighter bound applies.
  EXPECT_EQ(ChatWindow::PreferredSizeFor({1920, 1040}), QSize(520, 572));
  EXPECT_EQ(ChatWindow::PreferredSizeFor({1280, 984}), QSize(426, 468));
}

TEST_F(ChatWindowTest, APaneFillsItsDockAtEverySize) {
  // The manager sizes a new dock before it is shown, so the strip lays out its page area only
  // at the first show; the pane must follow then, and at the dock's least size still fit.
  ChatWindow& w = Open("1002");
  ChatDockWindow* dock = w.dock();
  ASSERT_NE(dock, nullptr);
  dock->show();
  QApplication::processEvents();
  const QSize preferred = ChatWindow::PreferredSizeFor(
      QApplication::primaryScreen()->availableGeometry().size());
  // expandedTo takes the larger value for each dimension: a preferred 426 by 468 becomes 502 by
  // 472, while 520 by 572 stays as it is. The origin is (0, 0) because the geometry is relative to
  // the page area.
  EXPECT_EQ(w.geometry(), QRect(QPoint(0, 0), preferred.expandedTo(QSize(502, 472))));
  EXPECT_EQ(w.geometry(), dock->tabs().page_area().rect());
  // The dock's minimum size comes last on purpose, because the check after the loop relies on the
  // dock still having it.
  for (const QSize size : {QSize(700, 700), dock->minimumSize()}) {
    dock->resize(size);
    QApplication::processEvents();
    EXPECT_EQ(w.geometry(), dock->tabs().page_area().rect()) << size.width() << "x" << size.height();
  }
  EXPECT_EQ(w.size(), QSize(502, 472));
}

TEST_F(ChatWindowTest, SixChatsMakeTwoDocksAndClosingTheFirstFiveDropsIt) {
  // A dock takes five chats, so uids 2000 to 2004 fill the first and 2005 opens the second.
  std::vector<ChatWindow*> windows;
  for (int i = 0; i < 6; ++i) {
    const std::string uid = std::to_string(2000 + i);
    client_.AddFriend(Bare(uid), "Friend " + uid);
    windows.push_back(&Open(uid));
  }
  ChatWndManager& manager = views_.manager();
  ASSERT_EQ(manager.docks().size(), 2U);
  EXPECT_EQ(manager.docks()[0]->chats().size(), 5U);
  EXPECT_EQ(manager.docks()[1]->chats().size(), 1U);
  EXPECT_EQ(manager.docks()[0]->tabs().GetCount(), 5);
  ChatDockWindow* first = manager.docks()[0];
  first->CloseAll();
  // The manager forgets the dock as soon as CloseAll returns, before the events that destroy the
  // windows have been handled.
  EXPECT_EQ(manager.docks().size(), 1U);
  QCoreApplication::processEvents();
  // processEvents does not by itself carry out deleteLater requests made outside an event loop, so
  // they are sent explicitly.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(session_->FindConversation(net::Jid(Bare(std::to_string(2000 + i))))->window,
              nullptr);
  }
  EXPECT_NE(session_->FindConversation(net::Jid(Bare("2005")))->window, nullptr);
}

TEST_F(ChatWindowTest, InsertAtTheEndAppendsToListAndStrip) {
  ChatWindow& a = Open("1002");
  ChatDockWindow* dock = a.dock();
  ASSERT_NE(dock, nullptr);
  ChatWindow& b = Open("1003");
  // Takes the pane out of the dock without destroying it, as it is inserted again on the next
  // line. The first chat stays, so the dock does not become empty.
  dock->RemoveChat(&b, false);
  ASSERT_NE(dock->InsertChat(&b, -1), nullptr);
  EXPECT_EQ(dock->chats().back(), &b);
  // An index of -1 appends. With one chat left in the dock the new tab gets index 1, and the strip
  // and the list of chats must agree on that.
  EXPECT_EQ(dock->tabs().FindTab(&b), 1);
  EXPECT_EQ(dock->tabs().GetTab(1)->text().toStdString(), "张三...");
}


TEST_F(ChatWindowTest, FlashInvertsThreeTimesAndStopsAtFourAndAHalfSeconds) {
  ui::ManualClock clock;
  ChatWindow& w = Open("1002");
  ChatDockWindow* dock = w.dock();
  ASSERT_NE(dock, nullptr);
  w.StartFlash();
  // The advances add up to 0, 1, 1500, 1501, 3001, 4500 and 4501 ms. The first inversion comes 1
  // ms after the start and the next two 1500 ms apart; the tick at 4501 ms ends the flash and
  // restores the caption without counting as a fourth inversion.
  const struct {
    uint32_t advance;
    int inversions;
    bool flashing;
    bool inverted;  // the caption paints the other activation's look
  } steps[] = {{0, 0, true, false},    {1, 1, true, true},     {1499, 1, true, true},
               {1, 2, true, false},    {1500, 3, true, true},  {1499, 3, true, true},
               {1, 3, false, false}};
  // Whether the test's window is active depends on the desktop, so the starting look is noted and
  // each step is checked against it.
  const bool active_look = dock->frame().IsActive();
  uint32_t at = 0;
  for (const auto& step : steps) {
    clock.Advance(step.advance);
    at += step.advance;
    EXPECT_EQ(dock->inversions(), step.inversions) << at << " ms";
    EXPECT_EQ(w.IsFlashing(), step.flashing) << at << " ms";
    EXPECT_EQ(dock->caption_inverted(), step.inverted) << at << " ms";
    // The inequality of two bools acts as an exclusive or: the frame shows the noted look, or its
    // opposite while the caption is inverted.
    EXPECT_EQ(dock->frame().IsActive(), active_look != step.inverted) << at << " ms";
  }
}


TEST_F(ChatWindowTest, SettingsChangesReachOpenWindows) {
  ChatWindow& w = Open("1002");
  // The window stays open throughout, so these checks show that a changed key reaches its widgets
  // without opening it again. The number in the button's object name is 0 for plain Enter and 1
  // for Ctrl+Enter.
  client_.config.SetUserString("chat.simple-send", "1");
  EXPECT_FALSE(w.input().enterBreaksLine);
  EXPECT_EQ(w.send_key_button().objectName(), "chat_sendkey0");
  client_.config.SetUserString("chat.simple-send", "0");
  EXPECT_TRUE(w.input().enterBreaksLine);
  EXPECT_EQ(w.send_key_button().objectName(), "chat_sendkey1");

  // The session keeps the font once read; a change of the keys is read again.
  const int before = w.input().GetFont().pixelSize();
  client_.config.SetUserInt("chat.format-font-size", 20);
  EXPECT_NE(w.input().GetFont().pixelSize(), before);
  // The key holds points while the editor's font is set in pixels, hence the conversion; the list
  // in the format bar keeps showing points.
  EXPECT_EQ(w.input().GetFont().pixelSize(), PointsToPixels(20));
  EXPECT_EQ(w.format_bar().sizes().currentText(), "20");

  client_.config.SetUserString("chat.no-face", "true");
  // The callback is tested as a bool: turning emoticons off removes it and turning them on
  // installs it again. Both "true" and "0" are understood as values of the key.
  EXPECT_FALSE(w.input().WhenLinesChanged);
  client_.config.SetUserString("chat.no-face", "0");
  EXPECT_TRUE(w.input().WhenLinesChanged);
}

TEST_F(ChatWindowTest, TheFormatBarWritesTheFontKeys) {
  ChatWindow& w = Open("1002");
  // The opposite direction to the settings test: here the widget changes first, and the key and
  // the session's font have to follow.
  w.format_bar().sizes().setCurrentText("16");
  int size = 0;
  ASSERT_TRUE(client_.config.GetUserValue("chat.format-font-size", size));
  EXPECT_EQ(size, 16);
  w.format_bar().bold().click();
  EXPECT_TRUE(client_.config.GetBool("chat.format-font-bold"));
  EXPECT_TRUE(session_->GetFontFormat().bold);
}


// The chat font's face is the standard font unless a face that is installed is chosen; the
// standard font's name ("Sans Serif" on a desktop without a theme) is no installed face's, and
// the face list showed its first entry in place of the face the editor draws in.
TEST_F(ChatWindowTest, TheFaceListShowsTheFaceTheEditorDrawsIn) {
  ChatWindow& w = Open("1002");
  MyDropList& faces = w.format_bar().faces();
  // QFontInfo reports the family that is really used for drawing, whereas QFont::family would just
  // repeat the name that was asked for.
  const auto drawn = [&] { return QFontInfo(w.input().GetFont()).family().toStdString(); };
  EXPECT_EQ(faces.currentText().toStdString(), drawn());
  // A stored face would look like the user's own choice, so merely opening the window must leave
  // the key unset.
  std::string face;
  EXPECT_FALSE(client_.config.GetUserValue("chat.format-font-face", face))
      << "showing the face wrote " << face;

  client_.config.SetUserString("chat.format-font-face", "No Such Face 7");
  EXPECT_EQ(faces.currentText().toStdString(), drawn());

  // The last entry is taken from the list itself, so the test does not depend on which fonts the
  // machine has.
  const QString chosen = faces.itemText(faces.count() - 1);
  faces.setCurrentText(chosen);
  // The chosen name goes through QFontInfo as well, because the font system may answer with a
  // different family name.
  EXPECT_EQ(drawn(), QFontInfo(QFont(chosen)).family().toStdString());
  EXPECT_EQ(faces.currentText(), chosen);
}

TEST_F(ChatWindowTest, TheColourButtonShowsTheInkAndASizeChangeLeavesIt) {
  ChatWindow& w = Open("1002");
  const auto bar_pixel = [&] {  // the picture's black bar, where the ink shows
    return w.format_bar().color().icon().pixmap(16, 16).toImage().pixelColor(8, 13);
  };
  client_.config.SetUserInt("chat.format-font-color", 0x0000FF);  // red, red in the low byte
  EXPECT_EQ(bar_pixel(), QColor(255, 0, 0));
  EXPECT_EQ(w.format_bar().color().icon().pixmap(16, 16).toImage().pixelColor(0, 0).alpha(), 0)
      << "transparent pixels stay transparent";
  // The cache key changes when the icon gets a new picture, so an equal key after the size change
  // shows that the button was left alone.
  const qint64 picture = w.format_bar().color().icon().cacheKey();
  const QColor ink = w.input().GetColor(ui::TextCtrl::INK_NORMAL);
  client_.config.SetUserInt("chat.format-font-size", 16);
  EXPECT_EQ(w.format_bar().color().icon().cacheKey(), picture);
  EXPECT_EQ(w.input().GetColor(ui::TextCtrl::INK_NORMAL), ink);
  EXPECT_EQ(w.format_bar().bold().sizeHint(), QSize(20, 20));
}

TEST_F(ChatWindowTest, TypingSendsComposingOnceThenPausedFourSecondsAfterTheLastKey) {
  ui::ManualClock clock;
  jwbase::AppConfig().SetValue("chat.chatstates", std::string("1"));  // the program's default
  client_.SetOnline(client_.data->FindBuddy(net::Jid(Bare("1002"))));
  ChatWindow& w = Open("1002");
  // The counterpart of Sent: it keeps the messages that carry a chat state and skips the real
  // ones.
  const auto states = [&] {
    std::vector<int> out;
    for (const Message& m : client_.Posted<Message>(MSG_MESSAGE)) {
      if (m.state != 0) {
        out.push_back(m.state);
      }
    }
    return out;
  };
  QTest::keyClick(&w.input(), Qt::Key_H);
  EXPECT_EQ(states(), std::vector<int>{1});
  clock.Advance(10000);
  EXPECT_EQ(states(), std::vector<int>{1}) << "the key that says composing starts no wait";
  QTest::keyClick(&w.input(), Qt::Key_I);
  clock.Advance(3999);
  EXPECT_EQ(states(), std::vector<int>{1});
  QTest::keyClick(&w.input(), Qt::Key_Backspace);
  clock.Advance(3999);
  EXPECT_EQ(states(), std::vector<int>{1}) << "every key restarts the wait";
  clock.Advance(1);
  EXPECT_EQ(states(), (std::vector<int>{1, 2}));
  // Once paused has been sent, the next key reports composing again.
  QTest::keyClick(&w.input(), Qt::Key_J);
  EXPECT_EQ(states(), (std::vector<int>{1, 2, 1}));
}

TEST_F(ChatWindowTest, TypingNeverUsesUpTheSendingRate) {
  jwbase::AppConfig().SetValue("chat.chatstates", std::string("1"));
  // The session reads its time through the lambda below, which captures this variable by
  // reference, so the test moves time by changing it.
  uint32_t now_ms = 100000;
  session_ = std::make_unique<ChatSession>(client_, views_, [&now_ms] { return now_ms; });
  // The views still refer to the session made in SetUp, which the assignment above has destroyed,
  // so they must be attached again before a chat opens.
  views_.Attach(session_.get());
  now_ms += 3000;  // past the session's start
  ChatWindow& w = Open("1002");
  // Six chat states go first. If they counted towards the rate, the five messages below could not
  // all pass.
  for (int i = 0; i < 3; ++i) {
    w.SetChatState(1);
    w.SetChatState(2);
  }
  // The time does not move between these sends, so all five fall into the same three-second span
  // and use it up; the sixth text is the first to be refused.
  for (int i = 0; i < 5; ++i) {
    Type(w, u"m" + std::u16string(1, static_cast<char16_t>(u'0' + i)));
    w.Send();
  }
  EXPECT_EQ(Sent().size(), 5U) << testing::PrintToString(Lines(w));
  Type(w, u"sixth");
  w.Send();
  EXPECT_EQ(Sent().size(), 5U) << "the sixth within three seconds is refused";
  EXPECT_EQ(Lines(w).back(), "Send：\"sixth\"Fails, the transmission frequency is too fast.");
}

TEST_F(ChatWindowTest, ChatStatesFollowTheProgramsSettingNotAUserKey) {
  // The friend is online and the window is open, so the setting is what keeps the state from being
  // posted.
  jwbase::AppConfig().SetValue("chat.chatstates", std::string("0"));
  client_.SetOnline(client_.data->FindBuddy(net::Jid(Bare("1002"))));
  ChatWindow& w = Open("1002");
  w.SetChatState(1);
  EXPECT_TRUE(client_.Posted<Message>(MSG_MESSAGE).empty());
}

TEST_F(ChatWindowTest, UnavailableCoversTheInputWithThePanel) {
  ChatWindow& w = Open("1002");
  const size_t lines = Lines(w).size();
  // Without a reason the panel falls back to its standard text and the history gets no line. With
  // a reason, as further below, the text goes into the history too.
  w.SetAvailable(false, "");
  EXPECT_FALSE(w.disable_panel().isHidden());
  EXPECT_EQ(w.disable_panel().message().toStdString(), "Chat unavailable");
  EXPECT_EQ(Lines(w).size(), lines) << "no notice without a reason";
  // Text can still be put into the covered editor, so Send has to refuse by itself and not rely on
  // the panel being in the way.
  Type(w, u"x");
  w.Send();
  EXPECT_TRUE(Sent().empty());
  w.SetAvailable(false, "The group chat was closed");
  EXPECT_EQ(Lines(w).back(), "The group chat was closed");
  w.SetAvailable(true, "");
  EXPECT_TRUE(w.disable_panel().isHidden());
}

TEST_F(ChatWindowTest, TheEmoticonButtonOpensAPickerWhosePickGoesIntoTheEditor) {
  ChatWindow& w = Open("1002");
  w.dock()->move(0, 0);  // room above the button and below the pop-up
  w.dock()->show();
  // The window does not hand out its picker, so it is looked for among the top-level widgets. The
  // IsOpen test skips pickers that were closed but may still exist.
  const auto popups = [] {
    std::vector<EmotionWindow*> found;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (auto* popup = dynamic_cast<EmotionWindow*>(widget); popup != nullptr && popup->IsOpen()) {
        found.push_back(popup);
      }
    }
    return found;
  };
  w.face_button().WhenAction();
  ASSERT_EQ(popups().size(), 1U);
  EmotionWindow& popup = *popups().front();
  EXPECT_EQ(popup.faces().Count(), BuiltinFaceSet().Count());
  const QRect button(w.face_button().mapToGlobal(QPoint(0, 0)), w.face_button().size());
  // For a button whose corner is at (300, 200) the picker lies at (80, 112) and is 215 by 90. It
  // ends 5 pixels left of the button and reaches 2 pixels below the button's top edge.
  EXPECT_EQ(popup.geometry(), QRect(button.left() - 220, button.top() - 88, 215, 90));
  // The third cell of the first row, inside the frame.
  QTest::mouseClick(&popup, Qt::LeftButton, {}, QPoint(1 + 63 + 12, 1 + 3 + 12));
  // GetRange returns the text and fills objects with what is embedded in it, so one object means
  // that the picked code was replaced by its picture.
  std::vector<ChatEdit::Object> objects;
  const std::u16string text = w.input().GetRange(0, w.input().GetLength(), objects);
  EXPECT_EQ(objects.size(), 1U) << "the code became the emoticon";
  EXPECT_EQ(text.back(), u' ');
  EXPECT_TRUE(popups().empty());
  w.face_button().WhenAction();
  EXPECT_EQ(popups().size(), 1U) << "each click opens a new one";
  QTest::keyClick(popups().front(), Qt::Key_Escape);
  EXPECT_TRUE(popups().empty());
  objects.clear();
  EXPECT_EQ(w.input().GetRange(0, w.input().GetLength(), objects), text) << "Escape picks nothing";
}

TEST_F(ChatWindowTest, ThePeerHeaderFollowsTheContactModel) {
  ChatWindow& w = Open("1002");
  // Works on a copy, because the change has to go through UpdateBuddy for the open window to hear
  // of it.
  Buddy changed = *client_.data->FindBuddy(net::Jid(Bare("1002")));
  changed.name = "Alice Cooper";
  changed.status = "Back on Monday";
  ASSERT_TRUE(client_.data->UpdateBuddy(changed));
  EXPECT_EQ(w.name_label().text().toStdString(), "Alice Cooper");
  EXPECT_EQ(w.GetCaption(), "Alice Cooper");
  // The status shows read-only: a click shows it selectable, never editable.
  contacts::SignatureCtrl& status = w.status_line();
  EXPECT_TRUE(status.read_only());
  EXPECT_EQ(status.display().toPlainText().toStdString(), "Back on Monday");
  EXPECT_EQ(status.display().toolTip().toStdString(), "Back on Monday");
  // A change to someone else goes through the same model, so the window must check whose change it
  // is before it touches its header.
  Buddy other = *client_.data->FindBuddy(net::Jid(Bare("1003")));
  other.name = "Somebody else";
  ASSERT_TRUE(client_.data->UpdateBuddy(other));
  EXPECT_EQ(w.name_label().text().toStdString(), "Alice Cooper") << "another buddy's change";
}

TEST_F(ChatWindowTest, ADroppedPictureGoesIntoTheEditorUnlessTheChatIsDisabled) {
  ChatWindow& w = Open("1002");
  QImage picture(30, 20, QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::red);
  // Sends the drop even when the enter event was refused, so the editor checks below also cover a
  // drop handler that is called on its own. The result tells whether the drag was accepted.
  const auto drop = [&](const QMimeData& data) {
    QDragEnterEvent enter(QPoint(50, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &enter);
    QDropEvent event(QPointF(50, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &event);
    return enter.isAccepted();
  };
  QMimeData files;
  files.setUrls({QUrl("https://www.zarn.test/a.txt")});
  EXPECT_FALSE(drop(files)) << "only local files are sent";
  QMimeData image;
  image.setImageData(picture);
  // The flag is set on the conversation directly, without SetAvailable, so the drop handling has
  // to read it there.
  w.conversation().disabled = true;
  EXPECT_FALSE(drop(image));
  std::vector<ChatEdit::Object> objects;
  (void)w.input().GetRange(0, w.input().GetLength(), objects);
  // Neither the web address nor the picture dropped on the disabled chat may have left an object
  // behind.
  EXPECT_TRUE(objects.empty());
  w.conversation().disabled = false;
  EXPECT_TRUE(drop(image));
  objects.clear();
  (void)w.input().GetRange(0, w.input().GetLength(), objects);
  ASSERT_EQ(objects.size(), 1U);
}

TEST_F(ChatWindowTest, TheRecordButtonOverTheHistoryTogglesTheStoredHistoryBeside) {
  ChatWindow& w = Open("1002");
  ChatDockWindow* dock = w.dock();
  ASSERT_NE(dock, nullptr);
  const int least = dock->minimumWidth();
  // Starts at the left edge of the screen and at the least width, so the dock has room to grow and
  // a known width to return to.
  dock->setGeometry(0, 0, least, dock->minimumHeight());
  QApplication::processEvents();
  ctrls::Button& record = w.tiny_bar().history_button();
  ASSERT_TRUE(record.isVisibleTo(dock));
  EXPECT_EQ(record.text().toStdString(), "Message record");
  // Over the history view: 90 by 25, 2 from the right and 2 from the top of its band, scaled
  // with the GUI font.
  const QRect placed(record.mapTo(&w.history(), QPoint(0, 0)), record.size());
  // Without scaling, a history view 500 wide puts the button's left edge at 500 - 2 - 90 = 408 and
  // its top at 2.
  EXPECT_EQ(placed, QRect(w.history().width() - ui::Zx(2) - ui::Zx(90), ui::Zy(2), ui::Zx(90),
                          ui::Zy(25)));
  EXPECT_GE(w.history().viewport()->y(), MyTinyBar::kHeight) << "the text starts below the band";
  EXPECT_TRUE(w.side_history().isHidden());

  const int area = dock->screen()->availableGeometry().width();
  // The dock grows by 300 but not beyond the work area: from a least width of 510 it reaches 810,
  // or 800 on a screen that is 800 wide.
  const int wider = std::min(least + 300, area);
  QTest::mouseClick(&record, Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_FALSE(w.side_history().isHidden());
  EXPECT_EQ(w.side_history().page(), 0) << "it opens on the newest page";
  EXPECT_EQ(dock->width(), wider);
  QTest::mouseClick(&record, Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_TRUE(w.side_history().isHidden());
  EXPECT_EQ(dock->width(), least) << "the window gives back what it took";
}

TEST_F(ChatWindowTest, APaneClosedWithTheSideHistoryOpenKeepsItsOwnWidth) {
  ChatWindow& w = Open("1002");
  ChatDockWindow* dock = w.dock();
  ASSERT_NE(dock, nullptr);
  dock->setGeometry(0, 0, dock->minimumWidth(), dock->minimumHeight());
  QApplication::processEvents();
  // The pane's width without the side history; it has to be read before the click that widens the
  // pane.
  const int own = w.width();
  QTest::mouseClick(&w.tiny_bar().history_button(), Qt::LeftButton);
  QApplication::processEvents();
  ASSERT_GT(w.width(), own);
  ASSERT_TRUE(w.Close());
  QApplication::processEvents();  // the session closes the conversation after the event
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  int saved = 0;
  ASSERT_TRUE(client_.config.GetUserValue("chat.prefer-width", saved));
  // The width saved on closing leaves out the part that the side history had added, or the next
  // window would open too wide.
  EXPECT_EQ(saved, own);
}

// A skin whose four chat frames are red, each with these widths.
std::string ChatFramesSkin(int left, int top, int right, int bottom) {
  // For the widths 1, 2, 3, 4 each key gets the line frame0 "#ff0000" { margin [1,2,3,4] }, in the
  // order left, top, right, bottom.
  const std::string frame = "\"#ff0000\" { margin [" + std::to_string(left) + "," +
                            std::to_string(top) + "," + std::to_string(right) + "," +
                            std::to_string(bottom) + "] }";
  std::string text;
  for (const char* key : {"chat_history_frame", "chat_input_frame", "chat_portrait_frame",
                          "chat_muc_list_frame"}) {
    text += std::string(key) + " {\n  frame0 " + frame + "\n}\n";
  }
  return text;
}

TEST_F(ChatWindowTest, TheSkinsFramesGoAroundTheHistoryTheInputThePortraitAndTheMemberList) {
  // The bindings are installed before a skin is loaded, so that the loaded frames have something
  // to take effect on.
  skin::InstallSkinBindings();
  ASSERT_TRUE(skin::LoadSkinFromText(ChatFramesSkin(1, 2, 3, 4), {}));
  ChatWindow& w = Open("1002");
  ASSERT_NE(w.dock(), nullptr);
  w.dock()->resize(600, 520);
  QApplication::processEvents();
  QWidget* input_panel = w.input().parentWidget();
  ASSERT_NE(input_panel, nullptr);
  const std::vector<QWidget*> framed = {&w.history(), input_panel, &w.portrait(),
                                        &w.member_list()};
  // The history view and the input panel may have margins of their own besides the frame, so their
  // values are noted here and later compared by difference. The portrait and the member list have
  // the frame alone and can be checked directly.
  std::vector<QMargins> before;
  for (QWidget* widget : framed) {
    before.push_back(widget->contentsMargins());
  }
  EXPECT_EQ(before[2], QMargins(1, 2, 3, 4)) << "the portrait has the skin's frame alone";
  EXPECT_EQ(before[3], QMargins(1, 2, 3, 4));
  // The left frame is one pixel wide in this skin, so column 0 at half the height shows its
  // colour.
  const QImage shot = w.history().grab().toImage();
  EXPECT_EQ(QColor(shot.pixel(0, shot.height() / 2)), QColor(Qt::red))
      << "the skin's frame is the history view's outermost";

  // Another skin: every frame takes its widths.
  ASSERT_TRUE(skin::LoadSkinFromText(ChatFramesSkin(5, 6, 7, 8), {}));
  w.dock()->resize(620, 520);
  QApplication::processEvents();
  for (size_t i = 0; i < framed.size(); ++i) {
    SCOPED_TRACE(i);
    // The second skin is wider by 5-1, 6-2, 7-3 and 8-4, which is 4 on all sides, whatever margins
    // a widget adds itself.
    EXPECT_EQ(framed[i]->contentsMargins(), before[i] + QMargins(4, 4, 4, 4));
  }
  // The skin images outlive the test, so the default ones are put back for the tests that follow.
  appdata::RegisterDefaultSkinImages();
}

// Adds a group room to the chat fixture. The room is made in the session directly, so no server
// has to answer, and members or records appear just where a test adds them.
class GroupWindowTest : public ChatWindowTest {
 protected:
  // The part after the slash is the user's own nick in the room, a name and a uid joined by a
  // colon. room_ is set to the room opened last, so a test that opens several reads it after each
  // call.
  ChatWindow& OpenRoom(const std::string& node = "g1") {
    const net::Jid room(node + "@group." + ChatServerDomain() + "/Me:1001");
    room_ = session_->CreateConversation(Conversation::kGroupChat, room);
    auto* w = dynamic_cast<ChatWindow*>(session_->EnsureWindow(*room_));
    w->ShowWindow(true);
    return *w;
  }
  // Owned by the session. It outlives its window, so tests can check room_->window after closing.
  Conversation* room_ = nullptr;
};

TEST_F(GroupWindowTest, AGroupChatHasNoRecordButtonNorSideHistory) {
  ChatWindow& w = OpenRoom();
  QApplication::processEvents();
  // isVisibleTo asks whether the button would show if the window did, so the answer does not
  // depend on the dock being on the screen.
  EXPECT_FALSE(w.tiny_bar().history_button().isVisibleTo(&w));
  EXPECT_LT(w.history().viewport()->y(), MyTinyBar::kHeight);
  // Calling the toggle directly shows that the refusal lies in the window and not merely in the
  // hidden button.
  w.ToggleSideHistory();
  EXPECT_TRUE(w.side_history().isHidden());
}

TEST_F(GroupWindowTest, TopicOf256BytesGoesOutAndLongerIsRefused) {
  ChatWindow& w = OpenRoom();
  // Exactly at the limit of 256 bytes; the 257 further below are the first length to be refused.
  const std::string exact(256, 't');
  w.OnTopicCommitted(exact);
  std::vector<Message> sent = client_.Posted<Message>(MSG_MESSAGE);
  // A topic travels as a message with a subject, so it is looked for among the posted messages.
  ASSERT_EQ(sent.size(), 1U);
  EXPECT_EQ(sent[0].subject, exact);
  EXPECT_EQ(Lines(w).back(), "您将会话主题设定为 : " + exact);

  w.OnTopicCommitted(exact);
  EXPECT_EQ(client_.Posted<Message>(MSG_MESSAGE).size(), 1U) << "an unchanged topic is not sent";
  w.OnTopicCommitted(std::string(257, 'u'));
  EXPECT_EQ(client_.Posted<Message>(MSG_MESSAGE).size(), 1U);
  EXPECT_EQ(Lines(w).back(), "The theme is too long, modify failed.");
  EXPECT_EQ(room_->topic, exact);
}

TEST_F(GroupWindowTest, TheTopicLineIsEditedInPlaceAndAPressElsewhereCommitsIt) {
  ChatWindow& w = OpenRoom();
  ASSERT_NE(w.dock(), nullptr);
  w.dock()->show();
  // The edit ends when the user presses elsewhere, so the dock is shown and activated for the
  // clicks and keys to act as on a real window.
  w.dock()->activateWindow();
  QApplication::processEvents();
  SignatureEdit& topic = w.topic_editor();
  EXPECT_EQ(topic.text().toStdString(), ChatWindow::kTopicPlaceholder);
  EXPECT_EQ(topic.max_width(), w.width() - 72);
  const auto press_history = [&] {
    QTest::mousePress(w.history().viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    QTest::mouseRelease(w.history().viewport(), Qt::LeftButton, {}, QPoint(20, 20));
  };
  // In and out again without typing: no topic goes out, the placeholder comes back.
  QTest::mouseClick(&topic, Qt::LeftButton);
  ASSERT_TRUE(topic.IsEditing());
  // The placeholder is ordinary text in the line, so it has to vanish when the edit starts;
  // otherwise it could be committed as a topic.
  EXPECT_TRUE(topic.text().isEmpty());
  press_history();
  EXPECT_TRUE(client_.Posted<Message>(MSG_MESSAGE).empty());
  EXPECT_TRUE(topic.placeholder_shown());

  QTest::mouseClick(&topic, Qt::LeftButton);
  ASSERT_TRUE(topic.IsEditing());
  QTest::keyClicks(&topic, "plans");
  // A press on the history view ends the edit with a commit.
  press_history();
  EXPECT_FALSE(topic.IsEditing());
  std::vector<Message> sent = client_.Posted<Message>(MSG_MESSAGE);
  ASSERT_EQ(sent.size(), 1U);
  EXPECT_EQ(sent[0].subject, "plans");
  EXPECT_EQ(room_->topic, "plans");

  // Escape while editing restores the topic and keeps the window open.
  QTest::mouseClick(&topic, Qt::LeftButton);
  QTest::keyClicks(&topic, " and maps");
  QTest::keyClick(&topic, Qt::Key_Escape);
  // The typed addition is gone and the last committed topic is back, with no second message
  // posted.
  EXPECT_EQ(topic.text(), "plans");
  EXPECT_EQ(client_.Posted<Message>(MSG_MESSAGE).size(), 1U);
  EXPECT_NE(session_->FindConversation(room_->jid), nullptr);
}

TEST_F(GroupWindowTest, CaptionNamesTheFirstTwoOtherMembers) {
  ChatWindow& w = OpenRoom();
  EXPECT_EQ(w.GetCaption(), "Group chat");
  // The user is a member as well but is left out of the caption, which therefore names Alice
  // first.
  room_->SetMember(client_.data->GetSelf()->jid.BareJid().Str(), kMemberPresent, "Me:1001", "");
  room_->SetMember(Bare("1002"), kMemberPresent, "Alice:1002", "");
  w.UpdateCaption({});
  EXPECT_EQ(w.GetCaption(), "Chatting with Alice others");
  room_->SetMember(Bare("1003"), kMemberPresent, "Zhang:1003", "");
  w.UpdateCaption(Bare("1003"));
  // The caption uses the friend's name from the contact data: the nick given for this member is
  // "Zhang:1003", yet 张三丰 is shown.
  EXPECT_EQ(w.GetCaption(), "Chatting with Alice,张三丰 others");
  ASSERT_NE(w.dock(), nullptr);
  // The tab shows the first six bytes of the caption, "Chatti", and then the dots.
  EXPECT_EQ(w.dock()->tabs().current()->text().toStdString(), "Chatti...");
}


TEST_F(GroupWindowTest, ClosingAnUnsavedRoomAsksAndLeavesItOnlyWhenTheUserAgrees) {
  ChatWindow& w = OpenRoom();
  std::vector<std::string> asked;
  bool agree = false;
  // Takes the place of the question box, so the test does not block. agree is captured by
  // reference and can be changed between the two attempts to close.
  w.AskYesNo = [&](const std::string& qtf) {
    asked.push_back(qtf);
    return agree;
  };
  EXPECT_FALSE(w.Close());
  QCoreApplication::processEvents();
  ASSERT_NE(room_->window, nullptr) << "declining keeps the window";
  EXPECT_TRUE(client_.Posted<std::string>(MSG_MUC_EXIT).empty());
  agree = true;
  EXPECT_TRUE(w.Close());
  ASSERT_EQ(asked.size(), 2U);
  EXPECT_NE(asked[0].find("OK to close the window?"), std::string::npos);
  // Declining posted nothing, so the list holds the room exactly once, from the second attempt.
  EXPECT_EQ(client_.Posted<std::string>(MSG_MUC_EXIT),
            std::vector<std::string>{room_->GetJidText()});
  QCoreApplication::processEvents();
  EXPECT_EQ(room_->window, nullptr);
}

// The saved room record decides whether closing leaves the room, whatever its group type.
TEST_F(GroupWindowTest, ClosingLeavesEveryRoomButASavedOne) {
  // record tells whether a room record is stored at all, listed is the flag stored in it, and
  // leaves is the expected outcome.
  struct Case {
    const char* node;
    int type;
    bool record;
    bool listed;
    bool leaves;
  };
  // The third row has the type of a saved room but no record, and it is left; the fourth has a
  // record that is not listed, and it is left too. The first two have a listed record and stay
  // joined although their types differ.
  for (const Case& c : {Case{"counted", kCountedRoom, true, true, false},
                        Case{"saved", kSavedRoom, true, true, false},
                        Case{"unrecorded", kSavedRoom, false, false, true},
                        Case{"unlisted", kStartedRoom, true, false, true}}) {
    SCOPED_TRACE(c.node);
    ChatWindow& w = OpenRoom(c.node);
    room_->group_type = c.type;
    if (c.record) {
      client_.data->AddOrUpdateMucRecord(room_->jid.BareJid(), c.node, c.listed);
    }
    int asked = 0;
    // Counts the question and agrees to it, since the incremented count is above 0.
    w.AskYesNo = [&](const std::string&) { return ++asked > 0; };
    const std::string jid = room_->GetJidText();
    EXPECT_TRUE(w.Close());
    QCoreApplication::processEvents();
    // The list of exits grows over the whole loop, so the check counts this room's own address and
    // not the length of the list.
    const auto exits = client_.Posted<std::string>(MSG_MUC_EXIT);
    EXPECT_EQ(asked, c.leaves ? 1 : 0);
    EXPECT_EQ(std::count(exits.begin(), exits.end(), jid), c.leaves ? 1 : 0);
    EXPECT_EQ(room_->disabled, c.leaves) << "a room left is marked left at once";
  }
}

}  // namespace
}  // namespace jwtalk
