// The @-mentions of the status editor over a real contact model: the recent list on a bare "@",
// the search by name and reading, the inserted mention, the keys and the popup's place.

#include "mainwnd/friend_at_wnd.h"

#include "contacts_test_env.h"
#include "fake_main_wnd_client.h"
#include "storage/buddy.h"
#include "storage/data_manager.h"
#include "ui/ui_clock.h"

#include <QApplication>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace jwtalk {
namespace {

using mainwnd_test::FakeMainWndClient;

class FriendAtWndTest : public ::testing::Test {
 protected:
  FriendAtWndTest() {
    client.contacts = &contacts;
    (void)client.config.SetUser("1000");
    Buddy* self = contacts.model->GetSelf();
    self->name = "Andy Self";
    contacts.model->AddBuddy(*self, {"Friends"});
    anna = contacts.Add(7, "Anna Smith", {"Friends"});
    anjing = contacts.Add(8, "安静", {"同学"});
    bob = contacts.Add(9, "Bob Brown", {"Friends"});
    anita = contacts.Add(10, "Anita Offline", {"Friends"});
    for (Buddy* online : {anna, anjing, bob}) contacts.SetPresence(online, 1);
    window.resize(400, 120);
    editor.setParent(&window);
    editor.setGeometry(20, 40, 360, 60);
  }
  ~FriendAtWndTest() override { mentions.reset(); }

  // The window shown and active with the control attached; `show_offline` as the user set it.
  void Open(bool show_offline = false, QPoint at = {200, 300}) {
    (void)client.config.SetUserValue("buddytree.show-offline", show_offline);
    mentions =
        std::make_unique<CFriendAtWnd>(client, editor, [this](int key, Qt::KeyboardModifiers) {
          owner_keys.push_back(key);
          return true;
        });
    window.move(at);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    editor.setFocus();
    clock.Advance(550);  // the friend tree's first fill
  }
  void Type(const QString& text) {
    QTest::keyClicks(&editor, text);
    clock.Advance(100);  // the update after the last key
    clock.Advance(100);  // and the tick that places the popup
  }
  void Key(Qt::Key key) {
    QTest::keyClick(&editor, key);
    clock.Advance(200);
  }
  // The popup's rows from the highlighted edge on (best first) by display name.
  std::vector<std::string> Rows() {
    std::vector<std::string> names;
    for (const contacts::AtBuddyItem* row : mentions->popup().tree().rows) {
      names.push_back(row->GetBuddy()->GetDisplayName());
    }
    return names;
  }
  std::string Text() const { return editor.toPlainText().toStdString(); }
  int Caret() const { return editor.textCursor().position(); }

  ui::ManualClock clock{0};
  FakeMainWndClient client;
  contacts::TestClient contacts;
  QWidget window;
  StatusEditor editor;
  std::unique_ptr<CFriendAtWnd> mentions;
  std::vector<int> owner_keys;
  Buddy* anna;
  Buddy* anjing;
  Buddy* bob;
  Buddy* anita;
};

TEST_F(FriendAtWndTest, ABareAtOpensTheRecentListAboveItWithoutTheFocusAndABlankClosesIt) {
  Open();
  Type("hi @");
  ASSERT_TRUE(mentions->IsPopupOpen());
  EXPECT_TRUE(mentions->recent_mode());
  // Nobody mentioned yet: the popup says so.
  EXPECT_TRUE(mentions->popup().no_result().isVisible());
  EXPECT_TRUE(editor.hasFocus());
  EXPECT_EQ(QApplication::activeWindow(), &window);
  Type(" ");
  EXPECT_FALSE(mentions->IsPopupOpen());

  contacts.model->AddRecentAtBuddy("-9");
  contacts.model->AddRecentAtBuddy("-7");
  Type("@");
  ASSERT_TRUE(mentions->IsPopupOpen());
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Anna Smith", "Bob Brown"}));
  EXPECT_FALSE(mentions->popup().no_result().isVisible());
  // Its bottom edge stands 2 pixels below the top of the "@" line.
  QTextCursor before_at = editor.textCursor();
  before_at.setPosition(Caret() - 1);
  const QPoint at = editor.viewport()->mapToGlobal(editor.cursorRect(before_at).topLeft());
  EXPECT_EQ(mentions->popup().geometry().bottom() + 1, at.y() + 2);
  EXPECT_EQ(mentions->popup().x(), at.x());
  EXPECT_TRUE(editor.hasFocus());

  Key(Qt::Key_Backspace);
  Type("x");
  EXPECT_FALSE(mentions->IsPopupOpen());
}

TEST_F(FriendAtWndTest, LettersAfterTheAtSearchByNameAndReadingNeverTheUser) {
  Open();
  const struct {
    const char* typed;
    std::vector<std::string> found;  // sorted; empty: the no-result text
  } cases[] = {
      {"@an", {"Anita Offline", "Anna Smith", "安静"}},
      {"@anj", {"安静"}},
      {"@bob", {"Bob Brown"}},
      {"@an(", {"Anita Offline", "Anna Smith", "安静"}},  // the word ends before a "("
      {"@andy", {}},
      {"@qq", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    editor.clear();
    Type(QString::fromUtf8(c.typed));
    ASSERT_TRUE(mentions->IsPopupOpen());
    EXPECT_FALSE(mentions->recent_mode());
    std::vector<std::string> found = Rows();
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, c.found);
    EXPECT_EQ(mentions->popup().no_result().isVisible(), c.found.empty());
    EXPECT_EQ(mentions->popup().tree().isVisible(), !c.found.empty());
  }
}

TEST_F(FriendAtWndTest, APickPutsTheMentionInPlaceOfTheWordAndTheFriendFirstAmongTheRecent) {
  Open();
  contacts.model->AddRecentAtBuddy("-9");
  Type("hi @an");
  ASSERT_EQ(Rows().front(), "Anna Smith");
  Key(Qt::Key_Return);
  EXPECT_EQ(Text(), "hi @Anna Smith(-7) ");
  EXPECT_EQ(Caret(), static_cast<int>(editor.toPlainText().size()));
  EXPECT_FALSE(editor.textCursor().hasSelection());
  EXPECT_FALSE(mentions->IsPopupOpen());
  EXPECT_TRUE(owner_keys.empty());

  Type("@");
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Anna Smith", "Bob Brown"}));

  // A click on a row picks too, from the recent list and in the middle of the text; the text
  // after the caret stays.
  editor.setPlainText("see you @ later");
  QTextCursor cursor = editor.textCursor();
  cursor.setPosition(9);
  editor.setTextCursor(cursor);
  clock.Advance(200);
  ASSERT_TRUE(mentions->IsPopupOpen());
  ASSERT_TRUE(mentions->recent_mode());
  contacts::AtSearchTree& list = mentions->popup().tree();
  int bob_line = -1;
  for (int line = 1; line < list.GetLineCount(); ++line) {
    if (list.GetItemAtLine(line)->GetBuddy()->GetDisplayName() == "Bob Brown") bob_line = line;
  }
  ASSERT_GT(bob_line, 0);
  QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.GetLineRect(bob_line).center());
  EXPECT_EQ(Text(), "see you @Bob Brown(-9)  later");
  EXPECT_EQ(Caret(), 23);
  EXPECT_TRUE(editor.hasFocus());
}

TEST_F(FriendAtWndTest, EnterPicksWhileThePopupIsOpenAndGoesToTheWindowOtherwise) {
  Open();
  Type("hello");
  Key(Qt::Key_Return);
  EXPECT_EQ(owner_keys, (std::vector<int>{Qt::Key_Return}));
  EXPECT_EQ(Text(), "hello");

  Type(" @an");
  ASSERT_EQ(Rows().size(), 3u);
  const int caret = Caret();
  // The popup stands above the caret, best row at the bottom: Up climbs the rows.
  contacts::AtSearchTree& list = mentions->popup().tree();
  const auto highlighted_top = [&] {
    for (int line = 1; line < list.GetLineCount(); ++line) {
      if (list.GetItemAtLine(line)->highlight() != 0) return list.GetLineRect(line).top();
    }
    return -1;
  };
  const int first = highlighted_top();
  Key(Qt::Key_Up);
  EXPECT_EQ(mentions->popup().highlight(), 1);
  EXPECT_LT(highlighted_top(), first);
  Key(Qt::Key_Up);
  Key(Qt::Key_Down);
  EXPECT_EQ(mentions->popup().highlight(), 1);
  EXPECT_EQ(Caret(), caret);
  const std::string second = Rows()[1];
  Key(Qt::Key_Return);
  EXPECT_EQ(owner_keys.size(), 1u);
  EXPECT_EQ(Text().rfind("hello @" + second + "(", 0), 0u) << Text();
}

// The popup is refilled and its highlight moved at each key: none of that is written to the
// log the program keeps.
TEST_F(FriendAtWndTest, TheKeysOfAMentionWriteNothingToTheLog) {
  Open();
  contacts::LogCapture log;
  Type("@an");
  Key(Qt::Key_Up);
  Key(Qt::Key_Down);
  Type("n");
  ASSERT_TRUE(mentions->IsPopupOpen());
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Anna Smith"}));
  EXPECT_EQ(log.text(), "");
}

TEST_F(FriendAtWndTest, AnOfflineFriendIsInsertedOnlyWhileTheListShowsOfflineFriends) {
  for (const bool show_offline : {false, true}) {
    SCOPED_TRACE(show_offline);
    mentions.reset();
    editor.clear();
    Open(show_offline);
    Type("@anit");
    ASSERT_EQ(Rows(), (std::vector<std::string>{"Anita Offline"}));
    Key(Qt::Key_Return);
    EXPECT_EQ(Text(), show_offline ? "@Anita Offline(-10) " : "@anit");
  }
}

TEST_F(FriendAtWndTest, ThePopupStaysOnTheScreenAtBothEdges) {
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  for (const int x : {screen.left() - 150, screen.right() - 60}) {
    SCOPED_TRACE(x);
    mentions.reset();
    editor.clear();
    Open(false, {x, 300});
    Type(x < 0 ? "@" : "a very long line of text, then @an");
    ASSERT_TRUE(mentions->IsPopupOpen());
    const QRect popup = mentions->popup().geometry();
    EXPECT_GE(popup.left(), screen.left());
    EXPECT_LE(popup.right(), screen.right());
    EXPECT_EQ(popup.width(), contacts::AtBuddySearchWnd::kWidth);
  }
}

TEST_F(FriendAtWndTest, AControlGoneWithAnUpdatePendingLeavesNothingBehind) {
  Open();
  QTest::keyClicks(&editor, "@an");
  mentions.reset();
  clock.Advance(500);
  EXPECT_EQ(Text(), "@an");
}

}  // namespace
}  // namespace jwtalk
