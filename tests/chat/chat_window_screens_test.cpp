// Pictures of the chat windows for a person to look at, on an X server of their own with the
// CJK font: a dock with an English and a Chinese conversation, and a group chat.

#include "appdata/default_skin.h"
#include "appdata/translation_catalogue.h"
#include "chat/chat_dock_window.h"
#include "chat/chat_images.h"
#include "chat/chat_session.h"
#include "chat/chat_window.h"
#include "chat/chat_window_views.h"
#include "chat/conversation.h"
#include "chat/dnd_snapshot_wnd.h"
#include "chat/emotion_window.h"
#include "chat_test_env.h"
#include "config/config_impl.h"
#include "skin/bind/skin_items.h"
#include "storage/buddy.h"
#include "storage/chat_domains.h"
#include "support/builtin_skin.h"
#include "support/qt_widget_app.h"
#include "support/screenshot.h"
#include "support/wait_until.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace jwtalk {
namespace {

using testing_support::InScreenChild;
using testing_support::RunThisTestOnXvfb;

// Builds chat windows with sample talk and saves them as PNG pictures, checking little more than
// that the windows exist and the files were written. A test runs in two roles: the first process
// starts the same test again on Xvfb and takes over its result, and that child does the drawing.
// There, a Screens object sets the language and the skin, then makes the client and the session,
// and Say and Hear fill the conversations. The shoot functions run once for each language and add
// its suffix to the picture's name; the other tests use English alone.
std::string Bare(const std::string& uid) { return uid + "@" + ChatServerDomain(); }

// The user-interface languages the windows are shot in: the catalogue's code and a suffix of
// the picture's name.
struct ScreenLanguage {
  // Also written to the settings as "main.Language" and shown in the trace of a failed shot.
  const char* name;
  int code;
  const char* suffix;
};
// The first entry is the default of Screens, so its place matters to the tests that give no
// language.
constexpr ScreenLanguage kLanguages[] = {{"EN-US", appdata::kLangEnUs, "en"},
                                         {"ZH-CN", appdata::kLangZhCnUtf8, "zh_cn"}};

// One complete set-up for a shot: a fresh client, friends and session, so nothing said in one
// picture shows up in the next.
struct Screens {
  explicit Screens(const ScreenLanguage& language = kLanguages[0]) {
    // Language and skin are both set before the session and its windows are made, so the windows
    // are built with them from the start.
    jwbase::AppConfig().SetValue("main.Language", std::string(language.name));
    appdata::SetCurrentLanguage(language.code);
    testing_support::UseBuiltInSkin();  // as at start-up
    client.data->GetSelf()->name = "Me";
    Buddy* alice = client.AddFriend(Bare("1002"), "Alice Walker");
    alice->status = "Out hiking this weekend";
    client.SetOnline(alice);
    client.SetOnline(client.AddFriend(Bare("1003"), "王小明"));
    // Unlike the two friends above, this one is not set online; the group shot uses this uid for
    // the person who was invited.
    client.AddFriend(Bare("1004"), "李华");
    session = std::make_unique<ChatSession>(client, views);
    views.Attach(session.get());
  }
  // The uid must be one of the friends added in the constructor, because the buddy found is
  // dereferenced.
  ChatWindow& Open(const std::string& uid) {
    Conversation* c = session->OpenChatWith(*client.data->FindBuddy(net::Jid(Bare(uid))));
    return *dynamic_cast<ChatWindow*>(c->window.get());
  }
  // Goes through the input like typed text, so anything already waiting there would be sent along.
  // ShootDock therefore inserts its unsent draft after the last Say in that window.
  void Say(ChatWindow& w, const std::u16string& text) {
    w.input().InsertText(&text);
    w.Send();
  }
  void Hear(ChatWindow& w, const std::string& uid, const std::string& body) {
    Message m = chat_test::Incoming(Bare(uid) + "/pc", body);
    // Stamps the message with the present time in seconds, so the time shown beside it fits the
    // messages sent with Say.
    m.time = QDateTime::currentSecsSinceEpoch();
    w.ShowMessage(m);
  }

  // The current language is shared by the whole process, so it is put back to English for whatever
  // runs next.
  ~Screens() { appdata::SetCurrentLanguage(appdata::kLangEnUs); }

  // Members are destroyed in reverse order, so the session, which was built on the client and the
  // views, goes first.
  chat_test::FakeClient client;
  ChatWindowViews views;
  std::unique_ptr<ChatSession> session;
};

// Takes the shots of `shoot` in English, then in Chinese.
void ShootInEachLanguage(void (*shoot)(const ScreenLanguage&)) {
  // Must come before the first Screens, since its skin and windows need the application object.
  testing_support::EnsureWidgetApp();
  for (const ScreenLanguage& language : kLanguages) {
    SCOPED_TRACE(language.name);
    // A failed assertion inside shoot leaves only that function, so the Chinese pictures are still
    // tried when an English one fails.
    shoot(language);
  }
}

// A dock with an English conversation, then a Chinese one as its second tab.
void ShootDock(const ScreenLanguage& language) {
  Screens s(language);
  const std::string suffix = language.suffix;
  ChatWindow& english = s.Open("1002");
  s.Hear(english, "1002", "Hi! Are we still on for lunch tomorrow?");
  s.Say(english, u"Yes, 12:30 at the usual place :)");
  s.Hear(english, "1002", "Great, see you there.");
  // Left in the input unsent, so the first picture shows an editor with text in it.
  const std::u16string draft = u"Bring the slides";
  english.input().InsertText(&draft);
  ChatDockWindow* dock = english.dock();
  ASSERT_NE(dock, nullptr);
  ASSERT_TRUE(testing_support::SaveWindowPng(*dock, "chat_window_one_tab_" + suffix));

  ChatWindow& chinese = s.Open("1003");
  ASSERT_EQ(chinese.dock(), dock) << "the second conversation is a tab of the same dock";
  s.Hear(chinese, "1003", "你好！明天下午三点开会，别忘了带电脑。");
  s.Say(chinese, u"好的，我会准时到。会议室在几楼？");
  s.Hear(chinese, "1003", "在五楼，靠近电梯的那间。");
  // An empty body with state 1 is a typing notice, not a message, so it adds no line of talk.
  Message typing = chat_test::Incoming(Bare("1003") + "/pc", "");
  typing.state = 1;
  chinese.ShowMessage(typing);
  ASSERT_TRUE(testing_support::SaveWindowPng(*dock, "chat_window_two_tabs_" + suffix));
}

TEST(ChatWindowScreens, DockWithEnglishAndChineseConversations) {
  // In the first process this starts the test again under Xvfb and returns, so no window is opened
  // on the user's own screen. In the child the condition is false and the shots are taken.
  if (!InScreenChild()) {
    ASSERT_TRUE(RunThisTestOnXvfb({}));
    return;
  }
  ShootInEachLanguage(ShootDock);
}

// A room with two members in it, one invited who left, one typing, and a topic.
void ShootGroup(const ScreenLanguage& language) {
  Screens s(language);
  const net::Jid room("g1@group." + ChatServerDomain() + "/Me:1001");
  Conversation* c = s.session->CreateConversation(Conversation::kGroupChat, room);
  ASSERT_NE(c, nullptr);
  // Members and topic are put into the conversation before EnsureWindow, so the window has to fill
  // its list from what is stored there.
  c->SetMember(s.client.data->GetSelf()->jid.BareJid().Str(), kMemberPresent, "Me:1001", "");
  c->SetMember(Bare("1002"), kMemberPresent, "Alice:1002", "");
  c->SetMember(Bare("1003"), kMemberPresent, "Wang:1003", "");
  // Written straight into the states, so this person is an invitee before the window exists. The
  // later SetMember call then shows the change to having left.
  c->member_states[Bare("1004")] = kMemberInvited;
  c->topic = "Weekend hiking plans 周末爬山";
  auto* w = dynamic_cast<ChatWindow*>(s.session->EnsureWindow(*c));
  ASSERT_NE(w, nullptr);
  w->ShowWindow(true);
  Message m = chat_test::Incoming(room.BareJid().Str() + "/Alice:1002", "Who is bringing the map?",
                                  Message::kGroupChat);
  m.time = QDateTime::currentSecsSinceEpoch();
  w->ShowMessage(m);
  // The same message is used again with another sender and body; its time and its group-chat type
  // stay as they were.
  m.from = net::Jid(room.BareJid().Str() + "/Wang:1003");
  m.body = "我带地图和水。";
  w->ShowMessage(m);
  // A copy of the last message, so its body must be cleared or the notice would repeat that text
  // under Alice's name.
  Message typing = m;
  typing.from = net::Jid(room.BareJid().Str() + "/Alice:1002");
  typing.body.clear();
  typing.state = 1;
  w->ShowMessage(typing);
  (void)w->SetMember(Bare("1004"), kMemberLeft);
  ASSERT_NE(w->dock(), nullptr);
  ASSERT_TRUE(
      testing_support::SaveWindowPng(*w->dock(), std::string("chat_window_group_") + language.suffix));
  // The topic line while the user edits it.
  w->dock()->activateWindow();
  // The click puts the topic line into editing; without it the keys that follow would have no
  // editor to go to.
  QTest::mouseClick(&w->topic_editor(), Qt::LeftButton);
  QTest::keyClicks(&w->topic_editor(), " & lunch");
  ASSERT_TRUE(testing_support::SaveWindowPng(
      *w->dock(), std::string("chat_window_group_topic_edit_") + language.suffix));
}

TEST(ChatWindowScreens, GroupChatWithMembers) {
  if (!InScreenChild()) {
    ASSERT_TRUE(RunThisTestOnXvfb({}));
    return;
  }
  ShootInEachLanguage(ShootGroup);
}

// A conversation whose stored history the user opened beside it with "Message record".
void ShootSideHistory(const ScreenLanguage& language) {
  Screens s(language);
  ChatWindow& w = s.Open("1002");
  s.Hear(w, "1002", "Did you get the tickets?");
  s.Say(w, u"Yes, two for Saturday. 周六见！");
  ChatDockWindow* dock = w.dock();
  ASSERT_NE(dock, nullptr);
  QTest::mouseClick(&w.tiny_bar().history_button(), Qt::LeftButton);
  // The click is only useful if it opened the pane, so this is checked before a picture without it
  // could be saved.
  ASSERT_FALSE(w.side_history().isHidden());
  ASSERT_TRUE(testing_support::SaveWindowPng(
      *dock, std::string("chat_window_side_history_") + language.suffix));
}

TEST(ChatWindowScreens, OneToOneWithTheStoredHistoryBeside) {
  if (!InScreenChild()) {
    ASSERT_TRUE(RunThisTestOnXvfb({}));
    return;
  }
  ShootInEachLanguage(ShootSideHistory);
}

TEST(ChatWindowScreens, UnavailableConversation) {
  if (!InScreenChild()) {
    ASSERT_TRUE(RunThisTestOnXvfb({}));
    return;
  }
  testing_support::EnsureWidgetApp();
  Screens s;
  ChatWindow& w = s.Open("1002");
  s.Hear(w, "1002", "Are you there?");
  // Made unavailable after the message has arrived, so the picture shows existing talk in a window
  // that can no longer be used.
  w.SetAvailable(false, "");
  ASSERT_NE(w.dock(), nullptr);
  ASSERT_TRUE(testing_support::SaveWindowPng(*w.dock(), "chat_window_unavailable"));
}

// What the screen shows of an area, once two grabs agree.
QImage GrabScreenArea(const QRect& area) {
  // Starts as a null image, so the first grab cannot count as a match and at least two are taken.
  QImage shot;
  (void)testing_support::WaitUntilProcessingEvents(
      [&] {
        // Lets the X server work off what was sent to it before the pixels are read.
        QGuiApplication::sync();
        const QImage next = QGuiApplication::primaryScreen()
                                ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                                .toImage();
        // Two equal grabs in a row mean that the drawing has settled. A null grab does not count,
        // or two failed ones would end the wait.
        const bool same = next == shot && !next.isNull();
        shot = next;
        return same;
      },
      std::chrono::seconds(5));
  // If nothing settles within five seconds, this is simply the latest grab; the caller gets no
  // sign of the timeout.
  return shot;
}

TEST(ChatWindowScreens, EmoticonPickerOverTheEditor) {
  if (!InScreenChild()) {
    ASSERT_TRUE(RunThisTestOnXvfb({}));
    return;
  }
  testing_support::EnsureWidgetApp();
  Screens s;
  ChatWindow& w = s.Open("1002");
  s.Hear(w, "1002", "How was the trip?");
  const std::u16string draft = u"It was great ";
  w.input().InsertText(&draft);
  ChatDockWindow* dock = w.dock();
  ASSERT_NE(dock, nullptr);
  ASSERT_TRUE(testing_support::SaveWindowPng(*dock, "chat_window_before_emoticons"));
  w.OpenEmoticonWindow();
  // The window hands out no pointer to its popup, so it is looked for among the application's
  // top-level widgets.
  EmotionWindow* popup = nullptr;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* found = dynamic_cast<EmotionWindow*>(widget); found != nullptr) {
      popup = found;
    }
  }
  ASSERT_NE(popup, nullptr);
  // The picture is read from the screen, so the popup must be exposed there first; existing as a
  // widget is not enough.
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents(
      [&] { return popup->windowHandle() != nullptr && popup->windowHandle()->isExposed(); },
      std::chrono::seconds(10)));
  // The pointer over the fourth emoticon of the second row.
  const QPoint over(1 + 3 * 30 + 3 + 12, 1 + 29 + 3 + 12);
  // The point works out to (106, 45): three columns of 30 and one row of 29 beyond the offset of
  // 1, then 15 pixels into the cell. The event is delivered directly, so hover can be checked at
  // once.
  QMouseEvent move(QEvent::MouseMove, over, popup->mapToGlobal(over), Qt::NoButton,
                   Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(popup, &move);
  ASSERT_EQ(popup->hover(), 10);
  // The popup is a window of its own and may reach past the dock, so the area covers both. Saving
  // the dock alone would leave the popup out.
  const QRect area = dock->frameGeometry().united(popup->geometry());
  ASSERT_TRUE(testing_support::SavePng(GrabScreenArea(area), "chat_window_emoticons"));
  popup->close();
}

TEST(ChatWindowScreens, TabDragSnapshot) {
  if (!InScreenChild()) {
    ASSERT_TRUE(RunThisTestOnXvfb({}));
    return;
  }
  testing_support::EnsureWidgetApp();
  Screens s;
  ChatWindow& w = s.Open("1003");
  s.Hear(w, "1003", "把这个标签拖出来试试。");
  s.Say(w, u"好的，正在拖。");
  ChatDockWindow* dock = w.dock();
  ASSERT_NE(dock, nullptr);
  ASSERT_TRUE(testing_support::SaveWindowPng(*dock, "chat_window_drag_source"));
  // Moves only the top edge down by 68 pixels, so the area keeps its width and loses 68 pixels of
  // height.
  const QRect below_tabs = dock->frameGeometry().adjusted(0, 68, 0, 0);
  DndSnapshotWnd snapshot;
  // The picture is taken while the snapshot window is not yet shown, so it cannot appear in its
  // own image. The coordinates are those of the screen, as frameGeometry gives them for a
  // top-level window.
  snapshot.SetSnapshot(CaptureScreenRect(below_tabs.x(), below_tabs.y(), below_tabs.width(),
                                         below_tabs.height()));
  snapshot.move(dock->frameGeometry().topLeft() + QPoint(120, 90));
  ASSERT_TRUE(testing_support::SaveWindowPng(snapshot, "chat_tab_drag_snapshot"));
}

}  // namespace
}  // namespace jwtalk
