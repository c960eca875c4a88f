// The forward window as the status window manager opens it, over the main window's client
// double, a real contact model and a real feed session: its prefill and quote, the comment
// options, what a publish sends, and the questions before an unpublished text is given up.
#include "mainwnd/forward_status_wnd.h"

#include "appdata/translation_catalogue.h"
#include "base/jwapi/rest_client.h"
#include "config/config_impl.h"
#include "ctrls/button.h"
#include "ctrls/option.h"
#include "feed_panel_env.h"
#include "mainwnd/status_text.h"
#include "mainwnd/status_wnd_mgr.h"
#include "status_feeds.h"
#include "support/builtin_skin.h"
#include "support/screenshot.h"
#include "support/wait_until.h"
#include "ui/rich_text_view.h"
#include "ui/ui_clock.h"

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace mainwnd_test {
namespace {

using jwtalk::RepubStatusWnd;
using jwtalk::StatusWndMgr;
using jwtalk::testing_feeds::MakeStatusFeed;
using jwtalk::testing_feeds::StatusStory;
using namespace std::chrono_literals;

// The name holds characters that matter to HTML and to Qt labels, and differs from the contact's
// name "Anna Smith" for the same id, so the checks show that the window uses the name from the
// feed.
const StatusStory kOwnStatus{.status_id = 51,
                             .author_id = 7,
                             .author = "Anna <b>&",
                             .raw = "Rainy day, hot tea.",
                             .title = "Rainy day, hot tea."};
// The text is built as a real forward is: her words, the marker with the root author's name, a
// colon, then the root's text. The prefill keeps all of it up to that colon.
const StatusStory kForwardOfAnother{.status_id = 52,
                                    .author_id = 7,
                                    .author = "Anna Smith",
                                    .raw = "So true! Transfer from张三:今天天气真好。",
                                    .title = "So true! Transfer from张三:今天天气真好。",
                                    .root_id = 40,
                                    .root_author_id = 8,
                                    .root_author = "张三",
                                    .root_raw = "今天天气真好。",
                                    .root_title = "今天天气真好。"};
// The author and the root author are both 7, so there is a root to quote but no second person to
// comment to.
const StatusStory kForwardOfHerOwn{.status_id = 53,
                                   .author_id = 7,
                                   .author = "Anna Smith",
                                   .raw = "Again Transfer fromAnna Smith:old news",
                                   .title = "Again Transfer fromAnna Smith:old news",
                                   .root_id = 41,
                                   .root_author_id = 7,
                                   .root_author = "Anna Smith",
                                   .root_raw = "old news",
                                   .root_title = "old news"};

// Runs `act` on the next question once it is open; records its text.
void WhenPromptOpen(std::function<void(QWidget& prompt)> act) {
  // A zero timer fires as soon as an event loop runs, which is the question's own modal loop if
  // the next call asks. Call this directly before the line that asks: handling events in between
  // would fire it with no question open.
  QTimer::singleShot(0, [act = std::move(act)] {
    QWidget* prompt = QApplication::activeModalWidget();
    ASSERT_NE(prompt, nullptr) << "no question was asked";
    act(*prompt);
  });
}

// Button 1 answers yes and button 2 no in the questions below. The result is null when the
// question has no such button.
ctrls::Button* PromptButton(QWidget& prompt, int i) {
  return prompt.findChild<ctrls::Button*>(QStringLiteral("prompt_button%1").arg(i));
}

std::string PromptText(QWidget& prompt) {
  auto* body = prompt.findChild<ui::RichTextView*>(QStringLiteral("prompt_body"));
  return body != nullptr ? body->toPlainText().toStdString() : "";
}

// Opens forward windows through the shared manager, on the client and session of the base fixture.
// Tests get a window from Open() and leave it to the manager to destroy, so a reference to it is
// good only until the manager closes it or a publish succeeds in closing it.
class ForwardStatusWndTest : public FeedPanelTest {
 protected:
  ForwardStatusWndTest() {
    testing_support::UseBuiltInSkin();
    contacts.Add(7, "Anna Smith", {"Friends"});
    contacts.Add(8, "张三", {"同学"});
    // An answer stored under this key would suppress the questions that the tests wait for.
    jwbase::AppConfig().RemoveBranch("feed.status-noclosequery");
    manager.SetClient(&client);
  }
  ~ForwardStatusWndTest() override {
    // This body runs before the base class destroys the client and the session, so the manager has
    // let go of them by then.
    manager.Detach(&client);
    jwbase::AppConfig().RemoveBranch("feed.status-noclosequery");
  }

  RepubStatusWnd& Open(const StatusStory& story) {
    manager.ShowRepubWindow(MakeStatusFeed(story));
    EXPECT_NE(manager.window(), nullptr);
    return *manager.window();
  }
  static void TypeInFront(RepubStatusWnd& window, const QString& text) {
    // Keys go in at the caret, which a new window puts at position 0, so the text lands before the
    // prefill.
    QTest::keyClicks(&window.editor(), text);
  }

  // Delays in these tests pass only when a test advances this clock, so the 15 s wait takes no
  // real time and can be checked to the millisecond.
  ui::ManualClock clock{0};
  StatusWndMgr& manager = StatusWndMgr::Instance();
};

// Goes through the three kinds of status. An own status is quoted itself and its prefill is just
// the marker; a forward quotes the root instead, and its prefill carries the friend's words with
// the quoted root text cut off. For kForwardOfAnother, "So true! Transfer from张三:今天天气真好。" gives
// "Transfer fromAnna Smith:So true! Transfer from张三".
TEST_F(ForwardStatusWndTest, ThePrefillTheQuoteAndTheOptionsFollowTheForwardedStatus) {
  struct Case {
    const char* what;
    StatusStory story;
    std::string prefill;
    std::wstring quote;  // the quote's text
    bool root_option;
    std::string root_label;
  };
  const Case cases[] = {
      {"the friend's own status: a name with markup shows as text", kOwnStatus,
       "Transfer fromAnna <b>&", L"Anna <b>&:Rainy day, hot tea.", false,
       "Comments to the original author "},
      {"a forward of another friend: the root is quoted", kForwardOfAnother,
       "Transfer fromAnna Smith:So true! Transfer from张三", L"张三:今天天气真好。", true,
       "Comments to the original author 张三"},
      {"a forward of the friend's own status", kForwardOfHerOwn,
       "Transfer fromAnna Smith:Again Transfer fromAnna Smith", L"Anna Smith:old news", false,
       "Comments to the original author Anna Smith"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RepubStatusWnd& window = Open(c.story);
    EXPECT_EQ(window.windowTitle().toStdString(), "Forwarding state");
    EXPECT_EQ(window.editor().GetUtf8(), c.prefill);
    EXPECT_EQ(window.editor().textCursor().position(), 0) << "the caret in front of the prefill";
    EXPECT_FALSE(window.editor().textCursor().hasSelection());
    EXPECT_EQ(window.quote().GetFirstCellText(), c.quote);
    EXPECT_TRUE(window.friend_option().isChecked());
    // Qt takes a single & in a label as a shortcut mark, so the name has to be stored with it
    // doubled: "Anna <b>&" becomes "Anna <b>&&".
    EXPECT_EQ(window.friend_option().text().toStdString(),
              "Commenting to the " +
                  QString::fromStdString(c.story.author).replace("&", "&&").toStdString())
        << "the name as written, no shortcut";
    // A doubled & is drawn as one, so the width is measured on the text as the user sees it.
    const QString shown = window.friend_option().text().replace("&&", "&");
    EXPECT_GE(window.friend_option().width(),
              window.friend_option().fontMetrics().horizontalAdvance(shown) + 16)
        << "the label is not cut";
    EXPECT_FALSE(window.root_option().isChecked());
    // Asks for the option's own hidden flag, which does not depend on whether the window around it
    // is on screen.
    EXPECT_EQ(!window.root_option().isHidden(), c.root_option);
    EXPECT_EQ(window.root_option().text().toStdString(), c.root_label);
    // The options stand under the quote, and the window ends under them.
    const QWidget& last =
        c.root_option ? static_cast<QWidget&>(window.root_option()) : window.friend_option();
    // bottom() is the last row inside the quote, so 1 leads to the first row below it and 5 is the
    // gap: a quote from row 100 with height 40 ends at 139 and puts the option at 145.
    EXPECT_EQ(window.friend_option().y(), window.quote().geometry().bottom() + 1 + 5);
    // Measured from the last option that is shown, so a hidden root option leaves no empty space
    // at the bottom.
    EXPECT_EQ(window.height(), last.y() + 24);
    EXPECT_EQ(window.counter().text().toStdString(),
              std::to_string(jwtalk::MeasureStatusText(c.prefill)));
    // The first argument turns the question off. The prefill counts as unpublished text, so
    // without this the next window would not open unasked.
    manager.CloseWindow(false, false);
  }
}

// Follows one forward from typing to its failed publish, then a second one with the prefill
// removed. The comments and the status call are independent: both comments go out although the
// status itself is never published.
TEST_F(ForwardStatusWndTest, PublishSendsTheWordsInFrontAsCommentsTheSecondOne15SecondsLater) {
  client.rest = std::make_shared<jwapi::RestClient>();  // no addresses: the status call fails
  RepubStatusWnd* window = &Open(kForwardOfAnother);
  // Copied now, because the publish destroys the window and the text is compared again later.
  const std::string prefill = window->prefill();
  // The friend's option is ticked from the start and the root's is not, so one click gives both
  // comments.
  window->root_option().click();
  ASSERT_TRUE(window->root_option().isChecked());
  TypeInFront(*window, QStringLiteral("Great! "));
  window->publish_button().click();
  EXPECT_EQ(manager.window(), nullptr) << "a publish closes the window without a question";

  ASSERT_EQ(client.feed_replies.size(), 1U) << "the friend's comment at once";
  // The reply addresses the author by the negated id: author 7 becomes -7 and root author 8
  // becomes -8.
  EXPECT_EQ(client.feed_replies[0].feed.actor, -7);
  EXPECT_EQ(client.feed_replies[0].feed.objid, 52);
  EXPECT_EQ(client.feed_replies[0].text, "Great! ");
  // One millisecond short of the 15000 ms delay nothing more may be sent; the next step of 1
  // reaches it exactly.
  clock.Advance(14999);
  EXPECT_EQ(client.feed_replies.size(), 1U);
  clock.Advance(1);
  ASSERT_EQ(client.feed_replies.size(), 2U) << "the root's comment, with the window gone";
  EXPECT_EQ(client.feed_replies[1].feed.actor, -8);
  EXPECT_EQ(client.feed_replies[1].feed.objid, 40);
  EXPECT_EQ(client.feed_replies[1].text, "Great! ");

  // The status call failed: told, and the text (its marker once) waits for the next window.
  ASSERT_TRUE(
      testing_support::WaitUntilProcessingEvents([&] { return !client.balloons.empty(); }, 30s));
  EXPECT_TRUE(client.status_texts.empty());
  window = &Open(kForwardOfAnother);
  // The kept text already contains the prefill, so the new window must show it as it is and not
  // put another prefill in front.
  EXPECT_EQ(window->editor().GetUtf8(), "Great! " + prefill);
  EXPECT_EQ(jwtalk::CountSubstring(window->editor().GetUtf8(), "Transfer fromAnna Smith"), 1);

  // Without the prefill there is no comment; the marker is added to what was written.
  window->editor().SetUtf8("my own words");
  window->UpdateCounter();
  window->publish_button().click();
  // Well past the 15000 ms delay, so a comment that was sent late would be counted as well as one
  // sent at once.
  clock.Advance(20000);
  EXPECT_EQ(client.feed_replies.size(), 2U);
}

// Covers both ways to be asked, opening another forward and closing the window, then the cases
// that close without a question. The questions are modal, so each answer is set up before the call
// that asks, and that call returns only once the answer is given.
TEST_F(ForwardStatusWndTest, AnUnpublishedTextIsGivenUpOnlyWhenTheUserAgrees) {
  RepubStatusWnd* first = &Open(kOwnStatus);
  // The wait can handle events, so it comes before the answer is set up; afterwards it could fire
  // the timer too early.
  ASSERT_TRUE(QTest::qWaitForWindowActive(first));
  std::string asked;
  WhenPromptOpen([&](QWidget& prompt) {
    asked = PromptText(prompt);
    auto* option = prompt.findChild<ctrls::Option*>(QStringLiteral("prompt_option"));
    ASSERT_NE(option, nullptr);
    EXPECT_EQ(option->text().toStdString(), "Don't ask me again");
    PromptButton(prompt, 2)->click();  // no
  });
  manager.ShowRepubWindow(MakeStatusFeed(kForwardOfAnother));
  EXPECT_EQ(asked,
            "The status has not being published, do you want to abandon it and open a new "
            "window?");
  ASSERT_EQ(manager.window(), first) << "no keeps the old window";
  EXPECT_TRUE(first->isVisible());
  EXPECT_TRUE(QTest::qWaitForWindowActive(first)) << "in front";
  EXPECT_EQ(first->forwarded().status_id, 51);

  // Cleared so that the text of the first question cannot pass for the second.
  asked.clear();
  WhenPromptOpen([&](QWidget& prompt) {
    asked = PromptText(prompt);
    PromptButton(prompt, 1)->click();  // yes
  });
  QTest::keyClick(&first->editor(), Qt::Key_Escape, Qt::ShiftModifier);
  EXPECT_EQ(asked, "The status has not being published, are you sure to close the window?");
  EXPECT_EQ(manager.window(), nullptr);

  // No question for an empty editor, nor once told not to ask ("1", "true", or the box).
  RepubStatusWnd* empty = &Open(kOwnStatus);
  empty->editor().clear();
  // No answer is set up here or in the loop below, so an unexpected question would hold the test
  // up instead of passing unnoticed.
  manager.CloseWindow(true, false);
  EXPECT_EQ(manager.window(), nullptr);
  for (const char* stored : {"1", "true"}) {
    SCOPED_TRACE(stored);
    jwbase::AppConfig().SetValue("feed.status-noclosequery", std::string(stored));
    (void)Open(kOwnStatus);
    manager.CloseWindow(true, false);
    EXPECT_EQ(manager.window(), nullptr);
  }
  // The loop left "true" stored, which would keep the next question from being asked.
  jwbase::AppConfig().RemoveBranch("feed.status-noclosequery");
  (void)Open(kOwnStatus);
  // The box is ticked before yes is pressed, as the press ends the question and its answer is
  // stored with the box's state.
  WhenPromptOpen([&](QWidget& prompt) {
    prompt.findChild<ctrls::Option*>(QStringLiteral("prompt_option"))->click();
    PromptButton(prompt, 1)->click();
  });
  manager.CloseWindow(true, false);
  EXPECT_EQ(manager.window(), nullptr);
  EXPECT_EQ(jwbase::AppConfig().GetString("feed.status-noclosequery"), "1");
  (void)Open(kOwnStatus);
  manager.CloseWindow(true, true);
  EXPECT_EQ(manager.window(), nullptr) << "no question after \"Don't ask me again\"";
}

TEST_F(ForwardStatusWndTest, TheQuotesAuthorLinkShowsTheShownAuthorsFeeds) {
  struct Case {
    const char* what;
    StatusStory story;
    int64_t shown;
  };
  const Case cases[] = {
      {"the friend's own status: the friend", kOwnStatus, -7},
      {"a forward: the root author", kForwardOfAnother, -8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RepubStatusWnd& window = Open(c.story);
    // The count is compared with its value before the link, because it runs on from one case to
    // the next.
    const int shown = client.main_windows_shown;
    TdCtrl* cell = window.quote().GetCell(0);
    ASSERT_NE(cell, nullptr);
    ASSERT_TRUE(cell->WhenLink);
    // The handler is called directly with the address of the quoted author: the root author for a
    // forward, with root id 40, and the friend when the root id is 0.
    cell->WhenLink(jwtalk::ProfilePageAddress(c.story.root_id != 0 ? c.story.root_author_id
                                                                   : c.story.author_id));
    EXPECT_EQ(client.main_windows_shown, shown + 1);
    manager.CloseWindow(false, false);
  }
  // A profile address is handled inside the program, so it must not reach the web page call as
  // well.
  EXPECT_TRUE(client.web_pages.empty());
}

// Saves four pictures, each form in each language, named like forward_status_forward_zh.
TEST_F(ForwardStatusWndTest, ScreensOfBothFormsInEnglishAndChinese) {
  // The first run only starts this same test again on its own X server with a window manager and
  // reports how that went; the child process runs the part below.
  if (!testing_support::InScreenChild()) {
    ASSERT_TRUE(testing_support::RunThisTestOnXvfb({.window_manager = true}));
    return;
  }
  for (const auto& [language, suffix] :
       {std::pair{appdata::kLangEnUs, "en"}, std::pair{appdata::kLangZhCnUtf8, "zh"}}) {
    // Set before the window opens, so that the window's texts are made in this language.
    appdata::SetCurrentLanguage(language);
    for (const auto& [story, form] :
         {std::pair{kOwnStatus, "status"}, std::pair{kForwardOfAnother, "forward"}}) {
      RepubStatusWnd& window = Open(story);
      // Inserted at the caret in front of the prefill without key events, so the Chinese text
      // needs no input method.
      window.editor().insertPlainText(
          QString::fromUtf8(language == appdata::kLangEnUs ? "Great! " : "好！"));
      ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
      EXPECT_TRUE(testing_support::SaveWindowPng(
          window, std::string("forward_status_") + form + "_" + suffix));
      manager.CloseWindow(false, false);
    }
  }
  // The language is shared by the whole process, and the other tests compare English texts.
  appdata::SetCurrentLanguage(appdata::kLangEnUs);
}

}  // namespace
}  // namespace mainwnd_test
