// Story windows on a real feed session: one window per story, its place, size and title, the
// closing keys and prompt, comments arriving for it, and the comment box's focus.
#include "feed/feed_story_window.h"

#include "base/application_mailbox.h"
#include "config/config_impl.h"
#include "feed/feed_ctrl.h"
#include "feed/feed_ctrl_for_window.h"
#include "feed/feed_info_panel.h"
#include "feed/feed_reply_edit_panel.h"
#include "feed/feed_reply_list.h"
#include "feed/feed_story_window_manager.h"
#include "feed/work_area.h"
#include "feed_escapers.h"
#include "feed_items_env.h"
#include "notify/face_select_with_reply_sig.h"
#include "social/feed_comments.h"
#include "social/feed_realtime_update.h"
#include "social/graph_settings.h"
#include "support/http_test_server.h"
#include "support/wait_until.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace feed_items_test {
namespace {

using namespace std::chrono_literals;
using jwtalk::Feed;

// How far the window system may shift a framed window (its frame) when it shows it.
constexpr int kFrameSlack = 4;

// Deferred deletes (closed windows, dropped pickers) run.
void Settle() {
  // processEvents() alone does not run deferred deletes when called outside an event loop, so they
  // are sent explicitly first.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
}

// Answers the prompt that opens next: button 1 (OK), or 0 to close it; records its text.
void AnswerPrompt(int button, QString* text = nullptr) {
  // Has to be called before the key or click that opens the prompt, because that call does not
  // return until the prompt is answered. The timer fires in the prompt's own event loop; if no
  // prompt is up by then, the test fails.
  QTimer::singleShot(0, [button, text] {
    QWidget* prompt = QApplication::activeModalWidget();
    ASSERT_NE(prompt, nullptr);
    if (text != nullptr) {
      for (ui::RichTextView* view : prompt->findChildren<ui::RichTextView*>()) {
        *text += view->toPlainText();
      }
    }
    if (button == 0) {
      prompt->close();
    } else {
      // Buttons are found by object name, so 1 means "prompt_button1".
      prompt->findChild<QAbstractButton*>(QStringLiteral("prompt_button%1").arg(button))->click();
    }
  });
}

// Story windows of a session made with the real manager; the comment lists' own fetches get
// no comments from a loopback Graph.
class StoryWindowTest : public FeedItemsTest {
 protected:
  // While the base constructor runs, virtual calls do not reach the overrides below, so the
  // session it made lacks the real manager and poll. The views are unregistered from that session,
  // a new one is made now that the overrides are in effect, and the views are registered with it.
  StoryWindowTest() {
    jwbase::PrepareApplicationMailbox();
    (void)jwtalk::TestEscapers();
    ServeNoRows(graph_);
    jwtalk::RegisterFeedViewsClient(*session, nullptr);
    session = NewSession();
    jwtalk::RegisterFeedViewsClient(*session, views.get());
  }
  // Closed windows are deleted while the session is still there. The Graph settings are reset
  // before graph_ goes, since members are destroyed only after this body.
  ~StoryWindowTest() override {
    Settle();
    kerv::ResetGraphSettings();
  }

  // The program's poll, on the session's fake clock: it watches, but asks nothing by itself.
  std::unique_ptr<jwtalk::FeedRealtimeUpdate> CreateRealtimeUpdate(
      jwtalk::FeedSession& owner) override {
    auto made = std::make_unique<jwtalk::FeedRealtimeUpdate>(&owner);
    // The session takes ownership, so a plain pointer is kept for the tests; it is valid only as
    // long as that session lives.
    realtime = made.get();
    return made;
  }
  // The stories the poll watches, in order.
  std::vector<std::string> Watched() const {
    std::vector<std::string> bizs;
    for (const jwtalk::FeedRealtimeUpdate::WatchEntry& entry : realtime->GetWatched()) {
      bizs.push_back(entry.biz);
    }
    return bizs;
  }

  std::unique_ptr<jwtalk::FeedWndManager> CreateFeedWndManager(
      jwtalk::FeedSession& owner) override {
    auto made = std::make_unique<jwtalk::FeedStoryWindowManager>(&owner);
    manager = made.get();
    return made;
  }

  // The story's window, opened as the feeds tab opens a story.
  jwtalk::FeedStoryWindow* Open(const Feed& story) {
    // The row is stored only the first time, so a test can open the same story again and again.
    // The cast is unchecked and relies on the manager being the FeedStoryWindowManager made above;
    // a null window stays null.
    if (!session->HasFeed(story.biz)) {
      StoreRow(story);
    }
    return static_cast<jwtalk::FeedStoryWindow*>(manager->OpenFeedWindow(story));
  }

  jwtalk::FeedStoryWindowManager* manager = nullptr;  // owned by the session
  jwtalk::FeedRealtimeUpdate* realtime = nullptr;     // likewise
  testing_support::HttpTestServer& graph() { return graph_; }

 private:
  testing_support::HttpTestServer graph_;
};

TEST_F(StoryWindowTest, OneWindowPerStoryThatReopensWhereItStood) {
  const Feed story = Status(21, "s_21_502_7", "Dinner at eight");
  jwtalk::FeedStoryWindow* window = Open(story);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->story_width(), 500);
  EXPECT_EQ(window->width(), 500);
  EXPECT_EQ(window->title_text(), QStringLiteral("Ann Lee: Dinner at eight"));
  ASSERT_NE(window->story_ctrl().reply_list(), nullptr);
  EXPECT_FALSE(window->story_ctrl().reply_list()->reply_panel().isVisibleTo(window))
      << "one comment box: the window's";
  EXPECT_TRUE(window->reply_panel().option().isVisibleTo(window)) << "a status is forwarded";
  EXPECT_TRUE(window->reply_panel().WhenOptionSend);
  EXPECT_EQ(window->story_ctrl().info_panel()->comment_button(), nullptr);
  EXPECT_EQ(manager->OpenFeedWindow(story), window) << "an open story is only brought up";
  EXPECT_EQ(session->FindFeedWindow(story.biz), true);

  // The window's share button centres the story's one dialog over the story list.
  window->story_ctrl().OpenShareWindow();
  window->story_ctrl().OpenShareWindow();
  ASSERT_EQ(views->share_windows.size(), 1U);
  // The list's rectangle is turned into screen coordinates, because the geometry of a top-level
  // dialog is given in those.
  const QRect list(window->story_list().mapToGlobal(QPoint(0, 0)), window->story_list().size());
  EXPECT_LE(
      (views->share_windows.Find(story.biz)->geometry().center() - list.center()).manhattanLength(),
      kFrameSlack * 2);

  // Moves the window to a left edge of 300, so that a reopened window standing there can be told
  // from one put at its default place.
  window->setGeometry(QRect(QPoint(300, window->y()), window->size()));
  const QRect stood = window->geometry();
  // Closing makes the manager forget the window but keep its rectangle under the story's biz, from
  // which the next window of that story takes its left edge.
  window->WhenClose();
  EXPECT_EQ(manager->FindWindow(story.biz), nullptr);
  EXPECT_EQ(manager->SavedPlace(story.biz), stood);
  Settle();

  jwtalk::FeedStoryWindow* again = Open(story);
  ASSERT_NE(again, nullptr);
  // The window system may shift a framed window by its frame.
  EXPECT_NEAR(again->x(), stood.x(), kFrameSlack) << "the saved left edge is kept";
}

TEST_F(StoryWindowTest, NewWindowsCascadeBy30AndStartOverBeforeTheLowerThird) {
  std::vector<int> lefts;
  // Sixteen windows are meant to be enough for the cascade to reach its limit and start over at
  // least once, which the last check confirms.
  for (int i = 0; i < 16; ++i) {
    jwtalk::FeedStoryWindow* window =
        Open(Status(30 + i, "s_" + std::to_string(30 + i) + "_502_7"));
    ASSERT_NE(window, nullptr);
    // Measured from the work area's left edge, which need not be 0 on the screen.
    lefts.push_back(window->x() - jwtalk::WorkAreaOf(*window).left());
  }
  bool started_over = false;
  for (size_t i = 1; i < lefts.size(); ++i) {
    // Every window stands either 30 to the right of the one before or back at the left edge, give
    // or take 4: after 60, both 88 and 3 would pass, but 60 would not.
    const bool next = std::abs(lefts[i] - (lefts[i - 1] + 30)) <= kFrameSlack;
    const bool again = lefts[i] <= kFrameSlack;
    EXPECT_TRUE(next || again) << i << ": " << lefts[i - 1] << " then " << lefts[i];
    started_over = started_over || again;
  }
  EXPECT_TRUE(started_over);
}

TEST_F(StoryWindowTest, TitlesOfMoreThan40CharactersAreCut) {
  // "Ann Lee: " and the message.
  const std::pair<int, QString> kCases[] = {
      {31, QStringLiteral("Ann Lee: ") + QString(31, QLatin1Char('a'))},
      {32, QStringLiteral("Ann Lee: ") + QString(31, QLatin1Char('a')) + QStringLiteral("...")}};
  for (const auto& [length, shown] : kCases) {
    const std::string biz = "s_4" + std::to_string(length) + "_502_7";
    jwtalk::FeedStoryWindow* window =
        Open(Status(400 + length, biz, std::string(static_cast<size_t>(length), 'a') + "  "));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->title_text(), shown) << length;
    EXPECT_EQ(window->windowTitle(), shown) << length;
  }
}

TEST_F(StoryWindowTest, ClosingKeysAskFirstUnlessTheUserSaidSo) {
  const Feed story = Status(50, "s_50_502_7");
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    bool closes;
  };
  // Escape closes with each of the modifiers tried here, while W and C need Ctrl and Alt. The
  // plain letters come last and leave the window open.
  const Case kCases[] = {
      {Qt::Key_Escape, Qt::NoModifier, true},      {Qt::Key_Escape, Qt::ShiftModifier, true},
      {Qt::Key_Escape, Qt::ControlModifier, true}, {Qt::Key_W, Qt::ControlModifier, true},
      {Qt::Key_C, Qt::AltModifier, true},          {Qt::Key_W, Qt::NoModifier, false},
      {Qt::Key_C, Qt::NoModifier, false}};
  // With 1 the keys close the window at once; with 0, set further down, they ask first.
  jwbase::AppConfig().SetValue("main.feedwnd-notify", 1);
  for (const Case& c : kCases) {
    jwtalk::FeedStoryWindow* window = Open(story);
    ASSERT_NE(window, nullptr);
    QTest::keyClick(window, c.key, c.mods);
    // Where the key closes nothing, the window stays, and the next Open() brings up that same
    // window.
    EXPECT_EQ(manager->FindWindow(story.biz) == nullptr, c.closes) << c.key << " " << c.mods;
    Settle();
  }

  jwbase::AppConfig().SetValue("main.feedwnd-notify", 0);
  jwtalk::FeedStoryWindow* window = Open(story);
  ASSERT_NE(window, nullptr);
  QString asked;
  // Queued before the key press, which returns only after the prompt has gone.
  AnswerPrompt(0, &asked);  // Cancel
  QTest::keyClick(window, Qt::Key_Escape);
  EXPECT_EQ(asked, QStringLiteral("Do you want to close the current window?"));
  EXPECT_EQ(manager->FindWindow(story.biz), window) << "Cancel keeps the window";
  AnswerPrompt(1);  // OK: the window closes from inside its own key handler
  QTest::keyClick(window, Qt::Key_W, Qt::ControlModifier);
  // The manager forgets the window at once, while the object itself is deleted later, in Settle(),
  // once its key handler has returned.
  EXPECT_EQ(manager->FindWindow(story.biz), nullptr);
  Settle();
}

TEST_F(StoryWindowTest, StoredCommentsReachTheWindowAndOnlyABackgroundWindowFlashes) {
  const Feed story = Status(60, "s_60_502_7");
  jwtalk::FeedStoryWindow* window = Open(story);
  ASSERT_NE(window, nullptr);
  jwtalk::FeedReplyList& list = *window->story_ctrl().reply_list();
  QApplication::setActiveWindow(window);
  // One batch with comments for two stories: only the two of this story may become rows, so the
  // list ends at 2 and not 3.
  session->SignalRepliesLoaded({feed_test::StoredComment(story, 1, "first"),
                                feed_test::StoredComment(Status(61, "s_61_502_7"), 2, "x"),
                                feed_test::StoredComment(story, 3, "second")});
  ASSERT_TRUE(
      testing_support::WaitUntilProcessingEvents([&] { return list.row_count() == 2; }, 10s));
  EXPECT_EQ(window->flash_count(), 0) << "the foreground window does not flash";

  QWidget elsewhere;
  elsewhere.show();
  // With another window active the story's window is in the background, where a new comment makes
  // it flash.
  QApplication::setActiveWindow(&elsewhere);
  session->SignalRepliesLoaded({feed_test::StoredComment(story, 4, "third")});
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents(
      [&] { return list.row_count() == 3 && window->flash_count() == 1; }, 10s));
  // Gives a second flash for the same batch time to show up before the count is checked again.
  QTest::qWait(20);
  EXPECT_EQ(window->flash_count(), 1) << "once per batch";

  window->AddressReplyTo(5000000000, "Bob");
  EXPECT_EQ(window->reply_panel().edit().reply_to_uid(), 5000000000);
  EXPECT_EQ(window->reply_panel().edit().GetText(), "CommentBob\xEF\xBC\x9A");
}

TEST_F(StoryWindowTest, TheRealtimePollWatchesAnOpenStoryAndItsNoticeFetchesTheNewerComments) {
  const Feed story = Status(65, "s_65_502_7");
  jwtalk::FeedStoryWindow* window = Open(story);
  ASSERT_NE(window, nullptr);
  ASSERT_NE(realtime, nullptr);
  EXPECT_EQ(Watched(), std::vector<std::string>{story.biz});
  jwtalk::FeedReplyList& list = *window->story_ctrl().reply_list();
  // The window fetches comments when it opens. That has to be over before the requests are
  // counted, or it would be mistaken for the one the notice causes.
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents([&] { return list.fetch_done(); }, 10s));
  const int fetched = graph().request_count("/fql");

  // A notice carries the story's biz, and the list has to ignore those of other stories.
  realtime->SignalNewComments("s_66_502_7", 1700000000);
  EXPECT_FALSE(list.newer_running()) << "another story's notice";
  realtime->SignalNewComments(story.biz, 1700000000);
  EXPECT_TRUE(list.newer_running());
  // Exactly one more request than before: the notice for the other story must not have asked for
  // anything either.
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents(
      [&] { return !list.newer_running() && graph().request_count("/fql") == fetched + 1; }, 10s));

  window->WhenClose();
  Settle();
  EXPECT_TRUE(Watched().empty()) << "a closed window watches nothing";
}

TEST_F(StoryWindowTest, AStoryTallerThanTheWorkAreaGetsAWindowAsHighAsIt) {
  Feed story = Status(70, "s_70_502_7");
  // Eighty extra lines make the story taller than the work area; the ASSERT_GT below makes sure of
  // it, since the other checks mean nothing otherwise.
  std::string tall = "<table><tr><td><font>{{title}}";
  for (int i = 0; i < 80; ++i) {
    tall += "<br/>line " + std::to_string(i);
  }
  story.SetHtmlTemplate(tall + "</font></td></tr></table>");
  jwtalk::FeedStoryWindow* window = Open(story);
  ASSERT_NE(window, nullptr);
  const QRect area = jwtalk::WorkAreaOf(*window);
  ASSERT_GT(window->story_ctrl().height(), area.height());
  EXPECT_EQ(window->height(), area.height());
  // The list starts at 30 and is 180 shorter than the window. In a work area 1000 high it is 820
  // high and ends at 850, which leaves 150 below it.
  EXPECT_EQ(window->story_list().height(), area.height() - 180);
  EXPECT_EQ(window->story_list().y(), 30);
}

// The comment box opens its emoticon picker on the first focus and drops it when the focus
// goes; focusing the box of a shown item and moving the focus away again must be sound.
TEST_F(StoryWindowTest, FocusingTheCommentBoxOfAShownItemAndLeavingItIsSound) {
  // With 0 the picker opens by itself when the box gets the focus.
  jwbase::AppConfig().SetValue("main.faceselect-manual", 0);
  const Feed story = Status(11, "s_11_502_7");
  StoreRow(story);
  jwtalk::FeedCtrl item(story, session.get());
  item.resize(400, 10);
  item.ShowReplyList(true);
  item.show();
  // Qt gives a widget the keyboard focus only in the active window, so the item is activated
  // before its box is focused.
  QApplication::setActiveWindow(&item);
  item.FocusReplyEdit();
  jwtalk::FeedReplyEdit& edit = item.reply_list()->reply_edit();
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents(
      [&] { return edit.face_select() != nullptr && edit.face_select()->isVisible(); }, 10s));

  QWidget elsewhere;
  elsewhere.show();
  QApplication::setActiveWindow(&elsewhere);
  elsewhere.setFocus();
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents(
      [&] { return edit.face_select() == nullptr; }, 10s));
  // The dropped picker is deleted before the box is focused again, so a pointer still kept to it
  // would show up here.
  Settle();
  QApplication::setActiveWindow(&item);
  item.FocusReplyEdit();
  Settle();
  EXPECT_TRUE(edit.hasFocus());
  EXPECT_EQ(edit.face_select(), nullptr) << "the picker opens by itself only once";
}

}  // namespace
}  // namespace feed_items_test
