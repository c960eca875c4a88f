// Pictures of the story windows for a person to look at, with the built-in skin, in English and
// Chinese, under a window manager on an X server of their own: a status in its window with three
// comments and the comment box, the window's close prompt, the share dialog of a link and the
// photo viewer's full-screen share window.
#include "appdata/translation_catalogue.h"
#include "base/application_mailbox.h"
#include "feed/feed_ctrl_base.h"
#include "feed/feed_reply_edit_panel.h"
#include "feed/feed_reply_list.h"
#include "feed/feed_share_window.h"
#include "feed/feed_story_window.h"
#include "feed/feed_story_window_manager.h"
#include "feed/full_screen_share_window.h"
#include "feed/table_ctrl.h"
#include "feed_escapers.h"
#include "feed_items_env.h"
#include "feed_test_env.h"
#include "notify/face_select_with_reply_sig.h"
#include "social/graph_settings.h"
#include "storage/jid_convert.h"
#include "support/builtin_skin.h"
#include "support/http_test_server.h"
#include "support/screenshot.h"
#include "support/wait_until.h"

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

namespace feed_items_test {
namespace {

using namespace std::chrono_literals;
using jwtalk::Feed;

// Each test runs in two passes: where InScreenChild is false it only starts itself again through
// RunThisTestOnXvfb and returns, and the pass on that X server does the work. There it sets the
// language, builds a story, opens the window under test and keeps the event loop turning until the
// layout has settled. Then it saves a PNG whose name ends in the language suffix, so the two runs
// do not overwrite each other. The tests also check what can be measured, such as stacking, the
// picker's place and whether a window survives its prompt. Modal steps are driven by timers armed
// beforehand, because the call that opens them does not return until they end.
std::string Suffix(int language) { return language == appdata::kLangEnUs ? "_en" : "_zh"; }

// The whole screen: a window with its prompt or a dialog as the user sees them together.
bool SaveScreenPng(const std::string& name) {
  QCoreApplication::processEvents();
  // The window manager and the painting need real time, so a single turn of the event loop is not
  // enough. Callers that arm a timer must add these 300 ms to their own delay.
  QTest::qWait(300);
  return testing_support::SavePng(QGuiApplication::primaryScreen()->grabWindow(0).toImage(), name);
}

class StoryWindowScreens : public FeedItemsTest, public testing::WithParamInterface<int> {
 protected:
  // The skin and the language-independent services are set up here, before a test body creates its
  // first window. The account's own id, -100000, differs from the stories' actor, -100007, so the
  // stories belong to somebody else.
  StoryWindowScreens() {
    jwbase::PrepareApplicationMailbox();
    (void)jwtalk::TestEscapers();
    RegisterTableCtrlType();
    testing_support::UseBuiltInSkin();  // as at start-up
    ServeNoRows(graph_);
    views->contacts.own_jid = jwtalk::UidToJidText("-100000");
  }
  // The body runs before the members are destroyed, so the graph settings are reset while graph_
  // still exists.
  ~StoryWindowScreens() override { kerv::ResetGraphSettings(); }

  // Actor ids are negative in the story and positive in the profile address: actor -100007 links
  // to id=100007. The template's placeholders and the content's elements must be kept in step when
  // either changes.
  Feed StatusStory(bool chinese) {
    Feed story = feed_test::Story(11, "s_11_502_7", -100007);
    story.actorname = chinese ? "\xE7\x8E\x8B\xE5\xB0\x8F\xE6\x98\x8E" : "Ann Lee";  // 王小明
    story.statusraw = chinese ? "\xE4\xBB\x8A\xE6\x99\x9A\xE5\x85\xAB\xE7\x82\xB9\xE5\x90\x83"
                                "\xE9\xA5\xAD\xEF\xBC\x8C\xE8\xB0\x81\xE6\x9D\xA5\xEF\xBC\x9F"
                              : "Dinner at eight tonight, who is coming?";
    story.SetHtmlTemplate(
        "<table><tr><td><font><a href=\"http://www.social.example/"
        "profile.do?id=100007\">{{actor}}</a> {{title}}</font></td></tr>"
        "</table>");
    // The texts are joined into the markup without escaping, so a test text must not hold a '<' or
    // an '&'.
    story.content =
        "<f><title>" + story.statusraw + "</title><actor>" + story.actorname + "</actor></f>";
    story.canlike = true;
    story.likescount = 2;
    // Equals the number of comments that Comments returns, so the count shown and the list agree
    // once they are added.
    story.replycount = 3;
    story.sharecount = 1;
    return story;
  }

  // The list is the same for both languages, so the English pictures also show Chinese glyphs next
  // to Latin ones.
  static std::vector<jwtalk::FeedReply> Comments(const Feed& story) {
    return {feed_test::StoredComment(story, 1, "Count me in!"),
            feed_test::StoredComment(story, 2, "\xE6\x88\x91\xE4\xB9\x9F\xE5\x8E\xBB"),
            feed_test::StoredComment(story, 3, "See you there (\xE5\xBE\xAE\xE7\xAC\x91)")};
  }

 private:
  testing_support::HttpTestServer graph_;
};

TEST_P(StoryWindowScreens, AStatusInItsWindowWithThreeCommentsAndItsClosePrompt) {
  if (!testing_support::InScreenChild()) {
    ASSERT_TRUE(testing_support::RunThisTestOnXvfb({.window_manager = true}));
    return;
  }
  // Declared before the manager and therefore destroyed after it: the language stays in force for
  // as long as the manager exists.
  feed_test::LanguageScope language(GetParam());
  const bool chinese = GetParam() != appdata::kLangEnUs;
  const Feed story = StatusStory(chinese);
  StoreRow(story);
  jwtalk::FeedStoryWindowManager manager(session.get());
  // A null result stays null through the cast, so the check on the next line still catches a
  // window that did not open.
  auto* window = static_cast<jwtalk::FeedStoryWindow*>(manager.OpenFeedWindow(story));
  ASSERT_NE(window, nullptr);
  jwtalk::FeedReplyList& list = *window->story_ctrl().reply_list();
  list.AddReplies(Comments(story));
  // The list is polled because its rows need not be there when AddReplies returns.
  ASSERT_TRUE(
      testing_support::WaitUntilProcessingEvents([&] { return list.row_count() == 3; }, 10s));
  (void)testing_support::WaitUntilProcessingEvents([] { return false; }, 1200ms);
  // The wait just before has a condition that is never true, which makes it a plain pause of 1200
  // ms with events still handled, so the new rows are laid out and painted in the picture.
  ASSERT_TRUE(testing_support::SaveWindowPng(*window, "story_window" + Suffix(GetParam())));

  bool saved = false;
  // Armed before the key press, since the prompt holds keyClick in its own event loop until it is
  // closed. The timer fires inside that loop after 300 ms, and SaveScreenPng waits another 300 ms,
  // so the picture is taken some 600 ms after arming. Closing the prompt then lets keyClick
  // return.
  QTimer::singleShot(300, [&] {
    saved = SaveScreenPng("story_window_close_prompt" + Suffix(GetParam()));
    QApplication::activeModalWidget()->close();
  });
  QTest::keyClick(window, Qt::Key_Escape);
  EXPECT_TRUE(saved);
  EXPECT_NE(manager.FindWindow(story.biz), nullptr) << "closing the prompt keeps the window";
}

// Gives "x,y WIDTHxHEIGHT" for the failure message: QRect(10, 20, 300, 40) reads "10,20 300x40".
std::string Describe(const QRect& rect) {
  return std::to_string(rect.x()) + "," + std::to_string(rect.y()) + " " +
         std::to_string(rect.width()) + "x" + std::to_string(rect.height());
}

// As the user opens a story from the top-most main window: the story window comes above it, the
// emoticon picker opens on the comment box's first focus, over the input and inside the window,
// and the comments the service sends afterwards grow the window, whose input and button the
// picker still leaves free.
TEST_P(StoryWindowScreens, OpenedFromATopMostWindowItsWindowAndPickerStayClearOfTheirOwners) {
  if (!testing_support::InScreenChild()) {
    ASSERT_TRUE(testing_support::RunThisTestOnXvfb({.window_manager = true}));
    return;
  }
  feed_test::LanguageScope language(GetParam());
  const Feed story = StatusStory(GetParam() != appdata::kLangEnUs);
  StoreRow(story);
  QWidget main_window;
  main_window.setWindowFlag(Qt::WindowStaysOnTopHint);
  // The main window fills the whole usable screen, so a story window that came up below it would
  // be hidden completely and not just in part.
  main_window.setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
  main_window.show();
  main_window.activateWindow();
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents(
      [&] { return QApplication::activeWindow() == &main_window; }, 20s));

  jwtalk::FeedStoryWindowManager manager(session.get());
  auto* window = static_cast<jwtalk::FeedStoryWindow*>(manager.OpenFeedWindow(story));
  ASSERT_NE(window, nullptr);
  jwtalk::FeedReplyEdit& edit = window->reply_panel().edit();
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents(
      [&] { return edit.face_select() != nullptr && edit.face_select()->isVisible(); }, 20s))
      << "the picker opens on the box's first focus";
  // Taken after the picker has opened and before the comments are added, so that only later growth
  // satisfies the wait below.
  const int before = window->height();
  window->story_ctrl().reply_list()->AddReplies(Comments(story));
  ASSERT_TRUE(
      testing_support::WaitUntilProcessingEvents([&] { return window->height() > before; }, 10s))
      << "the comments grow the window";
  // A child control's own geometry is relative to its parent, while the picker's and the window's
  // are compared in screen coordinates, so the control is mapped first.
  const auto on_screen = [](const QWidget& control) {
    return QRect(control.mapToGlobal(QPoint(0, 0)), control.size());
  };
  const QWidget& button = window->reply_panel().button();
  // Polled, because the picker may follow the grown window a little later. QRect::bottom() is top
  // + height - 1: a picker at 100 with height 50 ends at 149 and passes against an input that
  // starts at 150, so touching edges are allowed.
  EXPECT_TRUE(testing_support::WaitUntilProcessingEvents(
      [&] {
        if (edit.face_select() == nullptr) return false;
        const QRect picker = edit.face_select()->geometry();
        return !picker.intersects(on_screen(edit)) && !picker.intersects(on_screen(button)) &&
               picker.bottom() < on_screen(edit).top() && window->geometry().contains(picker);
      },
      10s))
      << "the picker " << Describe(edit.face_select()->geometry()) << " is not over the input "
      << Describe(on_screen(edit)) << " inside the window " << Describe(window->geometry());
  (void)testing_support::WaitUntilProcessingEvents([] { return false; }, 800ms);
  ASSERT_TRUE(SaveScreenPng("story_window_over_top_most" + Suffix(GetParam())));
  // The window without its own picker over it: nothing else covers it.
  edit.CloseFaceSelect();
  (void)testing_support::WaitUntilProcessingEvents([] { return false; }, 400ms);
  EXPECT_GT(testing_support::ShareOnView(*window), 0.9)
      << "the top-most window it opened from covers it";

  // Its share dialog comes above both.
  window->story_ctrl().OpenShareWindow();
  // The dialog is looked up by the story's key, the same key that closes it at the end of the
  // test.
  jwtalk::FeedShareWindow* dialog = views->share_windows.Find(story.biz);
  ASSERT_NE(dialog, nullptr);
  // windowHandle() is null until the native window has been created, so it is tested before
  // isExposed().
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents(
      [&] { return dialog->windowHandle() != nullptr && dialog->windowHandle()->isExposed(); },
      20s));
  (void)testing_support::WaitUntilProcessingEvents([] { return false; }, 800ms);
  ASSERT_TRUE(SaveScreenPng("share_dialog_over_top_most" + Suffix(GetParam())));
  dialog->reply_panel().edit().CloseFaceSelect();
  (void)testing_support::WaitUntilProcessingEvents([] { return false; }, 400ms);
  EXPECT_GT(testing_support::ShareOnView(*dialog), 0.9)
      << "the top-most windows cover the share dialog";
  views->share_windows.CloseShareWindow(story.biz);
}

TEST_P(StoryWindowScreens, TheShareDialogOfALinkAndTheFullScreenShareWindow) {
  if (!testing_support::InScreenChild()) {
    ASSERT_TRUE(testing_support::RunThisTestOnXvfb({.window_manager = true}));
    return;
  }
  feed_test::LanguageScope language(GetParam());
  const bool chinese = GetParam() != appdata::kLangEnUs;
  Feed link = feed_test::Story(12, "s_12_107_7", -100007);
  link.stype = 107;
  link.actorname = "Ann Lee";
  link.title = chinese ? "\xE5\x91\xA8\xE6\x9C\xAB\xE5\x8E\xBB\xE5\x93\xAA\xE5\x84\xBF"
                         "\xE7\x8E\xA9\xEF\xBC\x9F"
                       : "Ten places to walk this weekend [guide]";
  link.link = "http://www.example.org/walks/weekend?ref=feed";
  jwtalk::FeedShareWindow* dialog = views->share_windows.GetShareWindow(link, session.get());
  // Both corners are the same point, and QRect counts corners inclusively, so this is a 1x1
  // rectangle at (-1, -1) and not an empty one.
  dialog->ShowAt(QRect(QPoint(-1, -1), QPoint(-1, -1)));
  dialog->reply_panel().edit().SetText(chinese ? "\xE5\x80\xBC\xE5\xBE\x97\xE4\xB8\x80\xE7\x9C"
                                                 "\x8B"
                                               : "Worth a look");
  (void)testing_support::WaitUntilProcessingEvents([] { return false; }, 800ms);
  ASSERT_TRUE(testing_support::SaveWindowPng(*dialog, "share_dialog" + Suffix(GetParam())));
  views->share_windows.CloseShareWindow(link.biz);

  Feed photo = feed_test::Story(13, "s_13_701_7", -100007);
  photo.type = 7;
  photo.stype = 701;
  photo.title = chinese ? "\xE5\x8E\xBB\xE5\xB9\xB4\xE5\xA4\x8F\xE5\xA4\xA9\xE5\x9C\xA8"
                          "\xE6\xB5\xB7\xE8\xBE\xB9\xE7\x9A\x84\xE7\x85\xA7\xE7\x89\x87"
                        : "Summer by the sea, the whole week in pictures";
  photo.ownername = chinese ? "\xE6\x9D\x8E\xE5\x9B\x9B" : "Bob Smith";
  // Larger than 4294967295, so an owner id squeezed into 32 bits would not survive.
  photo.ownerid = 5000000000;
  jwtalk::FullScreenShareWindow full(photo, session.get(), 77);
  bool saved = false;
  // A zero timer does not fire until an event loop turns, here the one inside Run. It fills the
  // editor, saves the picture and calls Break, without which Run would not come back to the checks
  // below.
  QTimer::singleShot(0, [&] {
    full.editor().setPlainText(chinese ? "\xE5\xA4\xAA\xE7\xBE\x8E\xE4\xBA\x86" : "Lovely");
    (void)testing_support::WaitUntilProcessingEvents([] { return false; }, 800ms);
    saved = testing_support::SaveWindowPng(full, "full_screen_share" + Suffix(GetParam()));
    full.Break();
  });
  EXPECT_EQ(full.Run(), jwtalk::FullScreenShareWindow::kDone);
  EXPECT_TRUE(saved);
}

// The names become part of the test names and must be unique. Here and in Suffix whatever is not
// English counts as Chinese, so a third language needs its own branch in both places.
INSTANTIATE_TEST_SUITE_P(Languages, StoryWindowScreens,
                         testing::Values(appdata::kLangEnUs, appdata::kLangZhCnUtf8),
                         [](const testing::TestParamInfo<int>& info) {
                           return info.param == appdata::kLangEnUs ? "English" : "Chinese";
                         });

}  // namespace
}  // namespace feed_items_test
