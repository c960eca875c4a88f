// Share dialogs: the quote of each kind of shared object, one dialog per story, the share of the
// link with its comment at the local service (cut at 300 units), the count that goes up, a
// refused share that keeps the dialog, the cascade and the closing keys.
#include "feed/feed_share_window.h"

#include "appdata/translation_catalogue.h"
#include "base/application_mailbox.h"
#include "config/config_impl.h"
#include "feed/feed_ctrl.h"
#include "feed/feed_reply_edit_panel.h"
#include "feed/full_screen_share_window.h"
#include "feed/work_area.h"
#include "feed_items_env.h"
#include "feed_test_env.h"
#include "local_service_web.h"
#include "storage/jid_convert.h"
#include "support/local_service.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <fstream>

namespace feed_items_test {
namespace {

using namespace std::chrono_literals;
using jwtalk::Feed;

void Settle() {
  // Deferred deletes are sent by name because processEvents() alone does not run them when called
  // outside the event loop that posted them.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
}

TEST(ShareQuote, QuotesTheSharedObjectByItsKind) {
  // The quotes hold translated words such as "Album that belongs:", so the language is fixed here;
  // the scope puts the previous one back when the test ends.
  feed_test::LanguageScope english(appdata::kLangEnUs);
  Feed story;
  story.title = "Trip [2] `best`";
  story.link = "https://example.org/a";
  story.singer = "Amy";
  story.actorname = "Ann";
  story.ownername = "Bob";
  // The title as it has to appear inside a quote: each bracket and each backtick gets a backtick
  // in front. The colon of the link is escaped the same way in the 107 and 110 cases.
  const std::string t = "Trip `[2`] ``best``";
  // The second bracket depends on the kind: the actor for 102 to 104, the link for 107 and 110,
  // the singer for 111 and the owner for 601, 701 and 709. Kinds 101 and 106 have no second
  // bracket, and a status (502) gives an empty quote.
  const std::pair<int, std::string> kCases[] = {
      {101, "[a20+75 Friends Name " + t + "]"},
      {102, "[a20+75 " + t + "]&[@(128)+75 from:Ann]"},
      {103, "[a20+75 Album that belongs:" + t + "]&[@(128)+75 from:Ann]"},
      {104, "[a20+75 Album that belongs:" + t + "]&[@(128)+75 from:Ann]"},
      {106, "[a20+75 Theme:" + t + "]"},
      {107, "[a20+75 " + t + "]&[@(128)+75 https`://example.org/a]"},
      {110, "[a20+75 " + t + "]&[@(128)+75 https`://example.org/a]"},
      {111, "[a20+75 Music name " + t + "]&[@(128)+75 Amy]"},
      {601, "[a20+75 " + t + "]&[@(128)+75 from:Bob]"},
      {701, "[a20+75 Album that belongs:" + t + "]&[@(128)+75 from:Bob]"},
      {709, "[a20+75 Album that belongs:" + t + "]&[@(128)+75 from:Bob]"},
      {502, ""}};
  for (const auto& [stype, quote] : kCases) {
    story.stype = stype;
    EXPECT_EQ(jwtalk::MakeShareQuoteQtf(story), quote) << stype;
  }
}

// Share dialogs of a session whose views share at the local service's web half.
class ShareOnTheWeb : public WebHalfTest {
 protected:
  void SetUp() override {
    WebHalfTest::SetUp();
    // A failed ASSERT in the base SetUp only leaves that function, so without this check the code
    // below would go on with a half-made fixture.
    if (HasFatalFailure()) return;
    jwbase::PrepareApplicationMailbox();
    // The user's own id is the demo account's, which the link test later expects as "uid" in the
    // request.
    views->contacts.own_jid =
        jwtalk::UidToJidText(std::to_string(testing_support::LocalService::kDemoUid));
    session->SignalShareCountChanged.connect(&counts_, &Counts::On);
    // A switch left over from an earlier run would make the shares of this test fail.
    std::filesystem::remove(RefusalSwitch());
    // A refused share tells the user in a modal prompt: closed here, so that a share that fails
    // where a test expects none fails the test instead of holding it in the prompt for good.
    prompt_watch_.setInterval(20);
    // The prompt runs an event loop of its own, in which this timer keeps firing. Every 20 ms it
    // looks for a modal widget, adds its text to told_ and then closes it, so the text is read
    // while the prompt is still there.
    QObject::connect(&prompt_watch_, &QTimer::timeout, [this] {
      if (QWidget* prompt = QApplication::activeModalWidget()) {
        for (ui::RichTextView* view : prompt->findChildren<ui::RichTextView*>()) {
          told_ += view->toPlainText();
        }
        prompt->close();
      }
    });
    prompt_watch_.start();
  }
  void TearDown() override {
    // Closed dialogs are deleted first, before the base class takes down its own part. Removing
    // the switch then keeps one test's refusal out of the next.
    Settle();
    std::filesystem::remove(RefusalSwitch());
    WebHalfTest::TearDown();
  }
  // While this file exists in the service's state directory, links.post is refused; tests switch
  // the refusal on by creating it.
  static std::filesystem::path RefusalSwitch() { return web_->state() / "refuse-links-post"; }
  // Returns every links.post request logged so far, not just those of the running test, so callers
  // compare against a count taken earlier.
  static std::vector<Json::Value> Shares() {
    return kerv::WebRequestLog(*web_).Requests("/method/links.post");
  }

  // Stores the row as well as returning it. For id 81 the biz is "s_81_107_7" and the link ends in
  // "id=81", so each id gives a story of its own. The share count starts at 2.
  Feed LinkStory(int64_t id) {
    Feed story = feed_test::Story(id, "s_" + std::to_string(id) + "_107_7", -100007);
    story.type = 1;
    story.stype = 107;
    story.title = "A page worth reading";
    story.link = "https://example.org/page?id=" + std::to_string(id);
    story.sharecount = 2;
    StoreRow(story);
    return story;
  }

  // The share dialog the story's list item opens.
  jwtalk::FeedShareWindow* OpenFromItem(const Feed& story) {
    // The list item lives only for this call. The dialog has to outlive it, which is why it is
    // looked up by biz in share_windows and not reached through the item; the result is null if
    // none opened.
    jwtalk::FeedCtrl item(story, session.get());
    item.OpenShareWindow();
    return views->share_windows.Find(story.biz);
  }

  QTimer prompt_watch_;
  QString told_;  // what the prompts said

  // Gathers each reported pair of biz and new count in order of arrival, so a test can check the
  // values as well as how many changes there were.
  struct Counts : sigslot::has_slots<> {
    void On(const jwtalk::BizCounts& changed) {
      seen.insert(seen.end(), changed.begin(), changed.end());
    }
    jwtalk::BizCounts seen;
  } counts_;
};

TEST_F(ShareOnTheWeb, TheLinkGoesOutWithTheFirst300UnitsAndTheCountGoesUpByOne) {
  const Feed story = LinkStory(81);
  // Typed length and sent length: exactly 300 units go out whole, 301 lose the last one, and an
  // empty comment is still shared.
  const std::pair<int, int> kCases[] = {{300, 300}, {301, 300}, {0, 0}};
  // The service's log may already hold shares of other tests, so each round is measured against
  // the size before it.
  size_t before = Shares().size();
  for (const auto& [typed, sent] : kCases) {
    jwtalk::FeedShareWindow* dialog = OpenFromItem(story);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(OpenFromItem(story), dialog) << "one dialog per story";
    EXPECT_EQ(views->share_windows.size(), 1U);
    dialog->reply_panel().edit().SetText(std::string(static_cast<size_t>(typed), 'c'));
    dialog->reply_panel().button().click();
    EXPECT_TRUE(dialog->sharing());
    EXPECT_FALSE(dialog->reply_panel().button().isEnabled()) << "the button waits for the answer";
    // A share that worked shows itself by the dialog leaving share_windows. A refused one would
    // keep it there until the 60 s are over, and told_ then says why.
    ASSERT_TRUE(testing_support::WaitUntilProcessingEvents(
        [&] { return views->share_windows.Find(story.biz) == nullptr; }, 60s))
        << typed << " " << told_.toStdString();
    const std::vector<Json::Value> shares = Shares();
    // Exactly one more request per click; a second one for the same share would fail here.
    ASSERT_EQ(shares.size(), before + 1) << typed;
    before = shares.size();
    EXPECT_EQ(shares.back()["query"]["comment"].asString(),
              std::string(static_cast<size_t>(sent), 'c'));
    EXPECT_EQ(shares.back()["query"]["url"].asString(), story.link);
    EXPECT_EQ(shares.back()["query"]["uid"].asString(),
              std::to_string(testing_support::LocalService::kDemoUid));
    // The closed dialog is really deleted before the next round opens one for the same story.
    Settle();
  }
  EXPECT_EQ(told_, QString()) << "no share was refused";
  // Each dialog started from the stored count.
  EXPECT_EQ(counts_.seen, (jwtalk::BizCounts{{story.biz, 3}, {story.biz, 3}, {story.biz, 3}}));
}

TEST_F(ShareOnTheWeb, ARefusedShareKeepsTheDialogAndTheComment) {
  const Feed story = LinkStory(82);
  // The temporary stream creates the file and closes it within this statement, so the switch is on
  // before the button is clicked.
  std::ofstream(RefusalSwitch()) << "on";
  jwtalk::FeedShareWindow* dialog = OpenFromItem(story);
  ASSERT_NE(dialog, nullptr);
  dialog->reply_panel().edit().SetText("look at this");
  dialog->reply_panel().button().click();
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents([&] { return !dialog->sharing(); }, 60s));
  // The end of the share and the reading of the prompt are separate events: told_ is filled only
  // when the watching timer next fires, hence a second wait.
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents([&] { return !told_.isEmpty(); }, 60s));
  EXPECT_EQ(told_, QStringLiteral("Sharing failed, please try again later."));
  EXPECT_EQ(views->share_windows.Find(story.biz), dialog);
  EXPECT_EQ(dialog->reply_panel().edit().GetText(), "look at this");
  EXPECT_TRUE(dialog->reply_panel().button().isEnabled());
  EXPECT_TRUE(counts_.seen.empty());
}

TEST_F(ShareOnTheWeb, DialogsCascadeBy15AndTheClosingKeysCloseThemWhenTheUserSaidSo) {
  jwtalk::FeedShareWindow* first = OpenFromItem(LinkStory(83));
  jwtalk::FeedShareWindow* second = OpenFromItem(LinkStory(84));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // The window system may shift a framed window by its frame.
  const QPoint step = second->pos() - first->pos();
  // The horizontal and vertical errors are added up: a step of (19, 19) is off by 4 + 4 = 8 and
  // just passes.
  EXPECT_LE((step - QPoint(15, 15)).manhattanLength(), 8) << step.x() << "," << step.y();
  EXPECT_TRUE(jwtalk::WorkAreaOf(*first).contains(first->geometry()));

  // With 1 the dialogs close without asking. The setting belongs to the whole program, so it is
  // put back to 0 at the end for the tests that follow.
  jwbase::AppConfig().SetValue("main.sharewnd-notify", 1);
  QTest::keyClick(first, Qt::Key_Escape, Qt::ShiftModifier);
  QTest::keyClick(second, Qt::Key_W, Qt::ControlModifier);
  EXPECT_EQ(views->share_windows.size(), 0U);
  jwbase::AppConfig().SetValue("main.sharewnd-notify", 0);
}

TEST(FullScreenShare, IsOfferedForPhotosAndVideosOnly) {
  // The kinds of photo and album map to share type 2 and video (110) to 10. No value means the
  // window is not offered, even for kinds that do have a quote, such as 107 and 601.
  const std::pair<int, std::optional<int>> kCases[] = {{103, 2},
                                                       {104, 2},
                                                       {701, 2},
                                                       {704, 2},
                                                       {709, 2},
                                                       {110, 10},
                                                       {107, std::nullopt},
                                                       {502, std::nullopt},
                                                       {601, std::nullopt}};
  for (const auto& [stype, type] : kCases) {
    Feed story;
    story.stype = stype;
    EXPECT_EQ(jwtalk::FullScreenShareWindow::ShareTypeOf(story), type) << stype;
  }
}

TEST(FullScreenShare, LongTitlesAreCutAt30And60Characters) {
  using jwtalk::FullScreenShareWindow;
  const std::string thirty(30, 'a');
  EXPECT_EQ(FullScreenShareWindow::ShortText(thirty, 30), thirty);
  EXPECT_EQ(FullScreenShareWindow::ShortText(thirty + "b", 30), thirty + "...");
  // Characters, not bytes: 31 Chinese characters are cut after the 30th.
  std::string chinese;
  for (int i = 0; i < 31; ++i) chinese += "\xE7\x8C\xAB";  // 猫
  // Each of these characters takes three bytes in UTF-8, so 30 of them are the first 90 bytes.
  EXPECT_EQ(FullScreenShareWindow::ShortText(chinese, 30), chinese.substr(0, 90) + "...");
  EXPECT_EQ(FullScreenShareWindow::ShortText("a[b", 60), "a`[b");
}

// The photo viewer's share: share.publish at the local service with the whole owner id.
TEST_F(ShareOnTheWeb, TheFullScreenShareWindowPublishesThePhotoWithItsWholeOwner) {
  views->rest = DemoRestClient(*web_);
  Feed story = feed_test::Story(90, "s_90_701_7", -100007);
  story.type = 7;
  story.stype = 701;
  story.title = std::string(31, 't');
  story.ownername = "Bob";
  // The id does not fit in 32 bits: cut to 32 it would arrive as 705032704, and the check of "uid"
  // below would fail.
  story.ownerid = 5000000000;
  jwtalk::FullScreenShareWindow window(story, session.get(), 77);
  EXPECT_EQ(window.share_type(), 2);
  EXPECT_EQ(window.title_label().text(), QStringLiteral("Share photo"));
  EXPECT_EQ(window.album_value().toPlainText(), QString(30, QLatin1Char('t')) + "...");
  EXPECT_EQ(window.owner_value().toPlainText(), QStringLiteral("Bob"));
  EXPECT_FALSE(window.quote().isVisibleTo(&window));

  // Run() returns only when the window is done, so the typing and the click are queued beforehand
  // and happen inside its event loop.
  QTimer::singleShot(0, [&] {
    window.editor().setPlainText(QStringLiteral("a good one"));
    window.share_button().click();
  });
  EXPECT_EQ(window.Run(), jwtalk::FullScreenShareWindow::kDone);
  std::vector<Json::Value> calls;
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents(
      [&] {
        // Each try reads the whole log again, so the calls found by the try before are dropped
        // first.
        calls.clear();
        for (const Json::Value& call : kerv::WebRequestLog(*web_).Requests("/restserver.do")) {
          if (call["form"]["method"].asString() == "share.publish") calls.push_back(call);
        }
        return !calls.empty();
      },
      20s));
  EXPECT_EQ(calls.back()["form"]["uid"].asString(), "5000000000");
  EXPECT_EQ(calls.back()["form"]["id"].asString(), "77");
  EXPECT_EQ(calls.back()["form"]["type"].asString(), "2");
  EXPECT_EQ(calls.back()["form"]["comment"].asString(), "a good one");
  views->rest = nullptr;
}

TEST_F(ShareOnTheWeb, EscapeAndShiftEscapeEndTheFullScreenShareWindow) {
  Feed story = feed_test::Story(91, "s_91_110_7", -100007);
  story.stype = 110;
  story.title = std::string(61, 'v');
  jwtalk::FullScreenShareWindow window(story, session.get(), 5);
  EXPECT_EQ(window.title_label().text(), QStringLiteral("Share video"));
  EXPECT_EQ(window.quote().toPlainText(), QString(60, QLatin1Char('v')) + "...");
  // A video is shown through its quote, a photo through the album and owner fields; the photo test
  // above checks the reverse.
  EXPECT_FALSE(window.album_value().isVisibleTo(&window));
  // The same window is run twice, so this also covers showing it again after it was closed.
  for (const Qt::KeyboardModifier mods : {Qt::NoModifier, Qt::ShiftModifier}) {
    bool still_open_after_ctrl = false;
    QTimer::singleShot(0, [&] {
      // Ctrl+Escape goes first and the window's visibility is noted at once; the second key then
      // ends Run(). The variables captured by reference stay valid because Run() returns within
      // the same round.
      QTest::keyClick(&window, Qt::Key_Escape, Qt::ControlModifier);
      still_open_after_ctrl = window.isVisible();
      QTest::keyClick(&window, Qt::Key_Escape, mods);
    });
    EXPECT_EQ(window.Run(), jwtalk::FullScreenShareWindow::kDone);
    EXPECT_TRUE(still_open_after_ctrl) << "Ctrl+Escape is no closing key here";
    EXPECT_FALSE(window.isVisible());
  }
}

}  // namespace
}  // namespace feed_items_test
