// The publish-status window: the counter against 140, what Enter and the close keys do, the
// 420 stop of the editor, the emoticon and "@" buttons, and the post to the own feed through
// the local service, whose answer outlives the window.

#include "mainwnd/pub_status_wnd.h"

#include "appdata/translation_catalogue.h"
#include "base/image_routines.h"
#include "contacts/row_images.h"
#include "contacts_test_env.h"
#include "demo_social_session.h"
#include "fake_main_wnd_client.h"
#include "mainwnd/friend_at_wnd.h"
#include "mainwnd/status_text.h"
#include "social/fb_user_config_info.h"
#include "support/builtin_skin.h"
#include "support/local_service.h"
#include "support/screenshot.h"
#include "support/wait_until.h"
#include "ui/ui_clock.h"

#include <QApplication>
#include <QCursor>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace jwtalk {
namespace {

using mainwnd_test::FakeMainWndClient;
using namespace std::chrono_literals;
using testing_support::LocalService;

// Runs the window on a hand-driven clock: timers move when a test calls Advance. The window
// reports through two callbacks, and their records lie in the fixture, so a test can read them
// after dropping the window.
class PubStatusWndTest : public ::testing::Test {
 protected:
  // The online contact is added before a window exists, so that the mention search has somebody to
  // find: "@ann" ends up as "@Anna Smith(-7) ".
  PubStatusWndTest() {
    client.contacts = &contacts;
    (void)client.config.SetUser("1000");
    contacts.SetPresence(contacts.Add(7, "Anna Smith", {"Friends"}), 1);
  }
  // Members die in reverse order, which would destroy closes while the window, whose WhenClose
  // writes into it, still lives. Dropping the window in the body keeps the record alive for as
  // long as the callback can run.
  ~PubStatusWndTest() override { window.reset(); }

  // A repeated call builds the new window before the assignment destroys the old one, so two exist
  // for a moment. The callbacks are bound before Show. The ASSERT leaves just this helper: the
  // calling test runs on after a failure here.
  void Open(const std::string& text = "") {
    window = std::make_unique<PubStatusWnd>(client, text);
    window->WhenClose = [this](bool ask, bool for_new) { closes.emplace_back(ask, for_new); };
    // Held by the binding: an answer that comes after this test finds its own record.
    window->WhenPublished = [published = published](bool ok, const std::string& posted) {
      published->emplace_back(ok, posted);
    };
    window->Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  }
  StatusEditor& Editor() { return window->editor(); }
  std::string Counter() { return window->counter().text().toStdString(); }
  QColor CounterInk() { return window->counter().text_style().normal; }

  // Declared first, so it is made before the client and the window and destroyed after them.
  ui::ManualClock clock{0};
  FakeMainWndClient client;
  contacts::TestClient contacts;
  std::unique_ptr<PubStatusWnd> window;
  // One pair (ask, for_new) per WhenClose call, in order. Open does not empty it, so a test that
  // opens several windows clears it itself.
  std::vector<std::pair<bool, bool>> closes;
  using Outcomes = std::vector<std::pair<bool, std::string>>;
  std::shared_ptr<Outcomes> published = std::make_shared<Outcomes>();
};

// Two ASCII characters measure one, and an odd half rounds up: 280 letters give 140, 281 give 141.
// Blanks alone measure 0, which is too little to publish. A link does not count by its letters:
// the last row has over 300 of them and still comes to 16.
TEST_F(PubStatusWndTest, TheCounterMeasuresTheTextAndOnly1To140Publish) {
  const struct {
    std::string text;
    Qt::KeyboardModifiers modifiers;
    const char* counter;
    bool publishes;
  } cases[] = {
      {"", Qt::NoModifier, "0", false},
      {"   ", Qt::NoModifier, "0", false},
      {"a", Qt::NoModifier, "1", true},
      {std::string(280, 'a'), Qt::NoModifier, "140", true},
      {std::string(280, 'a'), Qt::ControlModifier, "140", true},
      {std::string(281, 'a'), Qt::NoModifier, "141", false},
      {std::string(281, 'a'), Qt::ControlModifier, "141", false},
      {"周一见 http://example.org/" + std::string(300, 'x'), Qt::NoModifier, "16", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.counter + std::string(" ") + std::to_string(int(c.modifiers)));
    // The record still holds the close of the case before, which would spoil the comparison below.
    closes.clear();
    Open(c.text);
    EXPECT_EQ(Counter(), c.counter);
    // The colour depends on the upper limit alone. A text measuring 0 is therefore shown in black
    // although its publish button is disabled.
    const bool in_limit = std::stoi(c.counter) <= PubStatusWnd::kStatusLimit;
    EXPECT_EQ(CounterInk(), in_limit ? QColor(0, 0, 0) : QColor(128, 0, 0));
    EXPECT_EQ(window->publish_button().isEnabled(), c.publishes);
    EXPECT_EQ(window->limit_label().text().toStdString(), "/140");
    QTest::keyClick(&Editor(), Qt::Key_Return, c.modifiers);
    using Closes = std::vector<std::pair<bool, bool>>;
    // Publishing shows up as one close request with ask false, since the user has decided already.
    // A text that may not be published leaves no request.
    EXPECT_EQ(closes, c.publishes ? Closes(1, {false, false}) : Closes());
    EXPECT_EQ(Editor().toPlainText().toStdString(), c.text) << "Enter never breaks the line";
  }

  // Typing past 140 turns the counter red at the key, and Backspace brings it back.
  Open(std::string(280, 'a'));
  // Typed keys go in at the caret, so it is moved behind the 280 letters first.
  QTextCursor end = Editor().textCursor();
  end.movePosition(QTextCursor::End);
  Editor().setTextCursor(end);
  QTest::keyClicks(&Editor(), "bb");
  EXPECT_EQ(Counter(), "141");
  EXPECT_FALSE(window->length_ok());
  EXPECT_FALSE(window->publish_button().isEnabled());
  // Two Backspaces are needed: after the first the text has 281 letters, which still round up to
  // 141, and just the second brings back 280 and so 140.
  QTest::keyClick(&Editor(), Qt::Key_Backspace);
  QTest::keyClick(&Editor(), Qt::Key_Backspace);
  EXPECT_EQ(Counter(), "140");
  EXPECT_EQ(CounterInk(), QColor(0, 0, 0));
}

// The window does not close itself: a close key or the close box sends the owner one request with
// ask true and changes neither the text nor the visibility. That is why the same window can serve
// the whole table of keys.
TEST_F(PubStatusWndTest, EveryCloseKeyAndTheCloseBoxAskTheOwner) {
  Open("typed");
  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  } keys[] = {
      {Qt::Key_Escape, Qt::NoModifier},
      {Qt::Key_Escape, Qt::ShiftModifier},
      {Qt::Key_Escape, Qt::ControlModifier},
      {Qt::Key_W, Qt::ControlModifier},
      {Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier},
      {Qt::Key_C, Qt::AltModifier},
  };
  for (const auto& k : keys) {
    SCOPED_TRACE(QKeySequence(k.key | k.modifiers).toString().toStdString());
    closes.clear();
    QTest::keyClick(&Editor(), k.key, k.modifiers);
    EXPECT_EQ(closes, (std::vector<std::pair<bool, bool>>{{true, false}}));
  }
  EXPECT_EQ(Editor().toPlainText(), "typed");
  closes.clear();
  window->close_box.click();
  EXPECT_EQ(closes, (std::vector<std::pair<bool, bool>>{{true, false}}));
  EXPECT_TRUE(window->isVisible()) << "only the owner closes the window";
  EXPECT_FALSE(window->IsTextEmpty());
  // This differs from the counter, which measures blanks as 0: here a single blank already makes
  // the text not empty.
  Editor().setPlainText(" ");
  EXPECT_FALSE(window->IsTextEmpty()) << "a blank is text";
  Editor().clear();
  EXPECT_TRUE(window->IsTextEmpty());
}

TEST_F(PubStatusWndTest, TheEditorStopsAt420MeasuredCharacters) {
  // 838 letters measure 419, one below the stop, so exactly one more key goes in. The "c" would
  // make 840 letters, still 420, yet it is refused: what counts is that the text already held has
  // reached the stop.
  Open(std::string(838, 'a'));
  QTextCursor end = Editor().textCursor();
  end.movePosition(QTextCursor::End);
  Editor().setTextCursor(end);
  QTest::keyClicks(&Editor(), "bcd");
  // 839 ASCII halves round up to 420: the next key is refused.
  EXPECT_EQ(Editor().toPlainText().toStdString(), std::string(838, 'a') + "b");
  EXPECT_EQ(Counter(), "420");
  EXPECT_EQ(CounterInk(), QColor(128, 0, 0));
  // A paste is cut at the limit: a Chinese character counts one.
  Editor().clear();
  Editor().insertPlainText(QString(500, QChar(0x5468)));
  EXPECT_EQ(Editor().toPlainText(), QString(420, QChar(0x5468)));
  EXPECT_EQ(Counter(), "420");
  // An emoji is two units of one each: the cut that would halve one leaves it out.
  Editor().clear();
  QString emoji;
  for (int i = 0; i < 300; ++i) emoji += QString::fromUtf8("😀");
  Editor().insertPlainText(QStringLiteral("a") + emoji);
  const QString kept = Editor().toPlainText();
  // The "a" is a half and 418 emoji units are 209 whole pairs: 418.5, shown as 419. One more unit
  // would give 419.5, rounded to 420 and within the stop, but it would be the first half of a
  // pair.
  EXPECT_EQ(kept, QStringLiteral("a") + emoji.left(418));
  EXPECT_FALSE(kept.back().isHighSurrogate());
  EXPECT_EQ(Counter(), "419");
}

TEST_F(PubStatusWndTest, TheFaceAndAtButtonsWriteIntoTheEditorAndTheMentionPopupClosesThePicker) {
  Open("hi");
  QTextCursor end = Editor().textCursor();
  end.movePosition(QTextCursor::End);
  Editor().setTextCursor(end);
  ASSERT_TRUE(window->face_button().isVisible());
  // The picker is reached through face_picker() after this click. The editor must still have the
  // focus afterwards, so that typing can go on with the picker open.
  window->face_button().click();
  ASSERT_NE(window->face_picker(), nullptr);
  EXPECT_TRUE(window->face_picker()->isVisible());
  EXPECT_TRUE(Editor().hasFocus());
  // The expected text comes from the face table itself, so the test does not depend on how a code
  // is spelled. The selection is then reported by calling the picker's callback directly.
  const std::string code = GetFaceTable()[2];
  window->face_picker()->WhenSelect(2);
  EXPECT_EQ(Editor().toPlainText().toStdString(), "hi" + code);
  EXPECT_EQ(Counter(), std::to_string(MeasureStatusText("hi" + code)));
  // Indexes just outside the table, -1 and its size, must be ignored and leave the text as it is.
  window->InsertFace(-1);
  window->InsertFace(int(GetFaceTable().size()));
  EXPECT_EQ(Editor().toPlainText().toStdString(), "hi" + code);

  // The button writes the "@" at once, while the popup is checked after 200 ms on the clock. With
  // nothing typed after the "@" the popup is in its recent mode, and its opening hides the face
  // picker.
  window->at_button().click();
  EXPECT_EQ(Editor().toPlainText().toStdString(), "hi" + code + "@");
  clock.Advance(200);
  EXPECT_TRUE(window->mentions().IsPopupOpen());
  EXPECT_TRUE(window->mentions().recent_mode());
  EXPECT_FALSE(window->face_picker()->isVisible());
  EXPECT_TRUE(Editor().hasFocus());
}

TEST_F(PubStatusWndTest, AMentionPickedWithEnterDoesNotPublishAndTheNextEnterDoes) {
  Open();
  // Gives the contact trees time for their first fill before a mention is searched in them.
  clock.Advance(550);
  QTest::keyClicks(&Editor(), "@ann");
  clock.Advance(200);
  ASSERT_TRUE(window->mentions().IsPopupOpen());
  // With the popup open, Enter belongs to it: the typed "@ann" is replaced by the full mention
  // with a closing blank, and no close request may reach the owner.
  QTest::keyClick(&Editor(), Qt::Key_Return);
  EXPECT_EQ(Editor().toPlainText(), "@Anna Smith(-7) ");
  EXPECT_TRUE(closes.empty());
  // Lets a search that the inserted mention might have started run out, so that the next Enter
  // meets the editor and not a popup.
  clock.Advance(200);
  QTest::keyClick(&Editor(), Qt::Key_Return);
  EXPECT_EQ(closes, (std::vector<std::pair<bool, bool>>{{false, false}}));
}

TEST_F(PubStatusWndTest, TheHeadShowsTheOwnPictureAndTheDefaultHeadBeforeItCame) {
  Open();
  const QImage placeholder = window->head().image();
  EXPECT_EQ(placeholder.size(), QSize(40, 40));
  EXPECT_EQ(placeholder.pixelColor(20, 20), contacts::DefaultHead(40).pixelColor(20, 20));
  // The picture is neither square nor 40 pixels high, so the size check proves the scaling, and
  // its single colour makes the centre pixel predictable.
  QImage own(90, 60, QImage::Format_ARGB32);
  own.fill(QColor(200, 40, 40));
  client.SetOwnHeadImage(own);
  // The picture is checked in a fresh window, made after the client has it.
  Open();
  EXPECT_EQ(window->head().image().size(), QSize(40, 40));
  EXPECT_EQ(window->head().image().pixelColor(20, 20), QColor(200, 40, 40));
  EXPECT_EQ(window->head().image().pixelColor(0, 0).alpha(), 0) << "rounded corners";
}

TEST_F(PubStatusWndTest, TheOutcomeBecomesTheOwnStatusOrABalloon) {
  // The "%25" must reach the status unchanged: the outcome is not decoded on the way.
  ShowPublishOutcome(client, true, "50%25 up");
  EXPECT_EQ(client.status_texts, (std::vector<std::string>{"50%25 up"}));
  EXPECT_TRUE(client.balloons.empty());
  ShowPublishOutcome(client, false, "lost");
  // Still the one entry from the success above: a failed text does not become the status, and the
  // balloon is the sole sign of it.
  EXPECT_EQ(client.status_texts.size(), 1u);
  ASSERT_EQ(client.balloons.size(), 1u);
  EXPECT_EQ(client.balloons[0].title, appdata::Translate("Publish status"));
  EXPECT_EQ(client.balloons[0].text, appdata::Translate("Fail"));
}

// The demo account of the local service's web half, signed in to the social network.
class PubStatusWndServiceTest : public PubStatusWndTest {
 protected:
  void SetUp() override { ASSERT_TRUE(session_.Start(client.home.path())); }

  // Must stand before service_, which is a reference taken out of it and is bound in declaration
  // order.
  mainwnd_test::DemoSocialSession session_;
  LocalService& service_ = session_.service();
};

TEST_F(PubStatusWndServiceTest, APublishPostsTheTextAsTypedAndItsAnswerOutlivesTheWindow) {
  kerv::WebRequestLog log(service_);
  const std::string feed = "/" + std::to_string(LocalService::kDemoUid) + "/feed";
  // The text brings together what could suffer on the way: leading white space, a link with a
  // comma, a percent sign, a plus and a mention with its closing blank. As expected below, the
  // leading white space goes, the link gets a second blank behind it, and the rest arrives as
  // typed.
  Open(" \tsee http://example.org/a,b 50%25+1 @Anna Smith(-7) ");
  window->publish_button().click();
  EXPECT_EQ(closes, (std::vector<std::pair<bool, bool>>{{false, false}}));
  window.reset();  // the owner closes it at once
  // The service answers in real time, which the manual clock does not drive, so the test processes
  // events until the record fills or 30 seconds pass.
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents([&] { return !published->empty(); }, 30s))
      << log.Text();
  const std::string expected = "see http://example.org/a,b  50%25+1 @Anna Smith(-7) ";
  EXPECT_EQ(*published, (Outcomes{{true, expected}}));
  // One click makes one post, and the form field the service received is compared, not just what
  // the window reported.
  ASSERT_EQ(log.Requests(feed).size(), 1u);
  EXPECT_EQ(log.Requests(feed).front()["form"]["message"].asString(), expected);

  // A refused post is reported with its text, for the owner to keep.
  kerv::FBUserConfigInfo::Instance().SetAccessToken("not-a-token");
  // The record still holds the first outcome, hence the wait for a second entry. The old window is
  // gone, and this one posts with the replaced token.
  Open("second try");
  window->publish_button().click();
  ASSERT_TRUE(
      testing_support::WaitUntilProcessingEvents([&] { return published->size() == 2; }, 30s));
  EXPECT_EQ(published->back(), (std::pair<bool, std::string>{false, "second try"}));
}

TEST(PubStatusWndScreens, EnglishAndChinese) {
  using testing_support::InScreenChild;
  // The first run merely starts this same test again on a virtual X server and passes on its
  // result; the pictures and checks below happen in that child.
  if (!InScreenChild()) {
    ASSERT_TRUE(testing_support::RunThisTestOnXvfb({.window_manager = true}));
    return;
  }
  testing_support::UseBuiltInSkin();
  const struct {
    int language;
    const char* name;
    const char* typed;
    const char* mention;
  } looks[] = {
      {appdata::kLangEnUs, "pub_status_wnd_en", "Back from the mountains, photos soon ", "@an"},
      {appdata::kLangZhCnUtf8, "pub_status_wnd_zh", "从山里回来了，照片马上就到 ", "@zh"},
  };
  for (const auto& look : looks) {
    // Set before the window is made, so that its texts are built in this language.
    appdata::SetCurrentLanguage(look.language);
    FakeMainWndClient client;
    contacts::TestClient contacts;
    client.contacts = &contacts;
    (void)client.config.SetUser("1000");
    for (auto [id, name] : std::vector<std::pair<int, std::string>>{
             {7, "Anna Smith"}, {8, "张三"}, {9, "Andrew Li"}, {10, "赵四"}}) {
      contacts.SetPresence(contacts.Add(id, name, {"Friends"}), 1);
    }
    if (look.language == appdata::kLangEnUs) {  // the Chinese window shows the default head
      QImage head(80, 80, QImage::Format_ARGB32);
      head.fill(QColor(90, 150, 210));
      client.SetOwnHeadImage(head);
    }
    PubStatusWnd window(client, "");
    window.Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    window.editor().insertPlainText(QString::fromUtf8(look.typed));
    ASSERT_TRUE(testing_support::SaveWindowPng(window, look.name));
    // The white title stands on a dark caption: the band beside its text, as the screen shows it.
    const QRect title = window.title().geometry();
    // Two pixels inside the title's right edge, at half its height. A single pixel is taken from
    // the screen rather than from the widget, so it has the caption as it is really shown.
    const QPoint beside = window.mapToGlobal(QPoint(title.right() - 2, title.center().y()));
    const QImage band = window.screen()->grabWindow(0, beside.x(), beside.y(), 1, 1).toImage();
    EXPECT_LT(qGray(band.pixel(0, 0)), 128) << "a light caption under the white title";

    // Over the limit: the counter at 141 in dark red, Publish disabled.
    window.editor().setPlainText(QString(141, QChar(0x597D)));
    ASSERT_EQ(window.counter().text(), "141");
    ASSERT_TRUE(testing_support::SaveWindowPng(window, std::string(look.name) + "_141"));

    // The mention popup above the "@".
    window.editor().setPlainText(QString::fromUtf8(look.typed));
    // setPlainText leaves the caret at the start, but the mention has to follow the typed
    // sentence.
    QTextCursor end = window.editor().textCursor();
    end.movePosition(QTextCursor::End);
    window.editor().setTextCursor(end);
    // The condition is never true, so this simply processes events for 600 ms; no manual clock is
    // in use here.
    testing_support::WaitUntilProcessingEvents([] { return false; }, 600ms);  // the trees' fill
    QTest::keyClicks(&window.editor(), QString::fromUtf8(look.mention));
    ASSERT_TRUE(testing_support::WaitUntilProcessingEvents(
        [&] { return window.mentions().IsPopupOpen() && window.mentions().popup().y() > 0; }, 10s));
    testing_support::WaitUntilProcessingEvents([] { return false; }, 300ms);
    EXPECT_TRUE(window.editor().hasFocus());
    // The popup is a window of its own, so one picture of both needs the rectangle around the two,
    // grabbed from the screen.
    const QRect both = window.geometry().united(window.mentions().popup().geometry());
    const QImage shot =
        window.screen()->grabWindow(0, both.x(), both.y(), both.width(), both.height()).toImage();
    ASSERT_TRUE(testing_support::SavePng(shot, std::string(look.name) + "_mention"));

    // A click on a row picks it on the real windowing layer: the popup took no focus, the
    // editor keeps it and the window stays active.
    // The popup is placed again every 100 ms while its list fills: the row is aimed at once it
    // has stood still for a few of those, or the click can land beside it on a busy machine.
    QRect placed = window.mentions().popup().geometry();
    auto since = std::chrono::steady_clock::now();
    ASSERT_TRUE(testing_support::WaitUntilProcessingEvents(
        [&] {
          const QRect now = window.mentions().popup().geometry();
          if (now != placed) {
            placed = now;
            since = std::chrono::steady_clock::now();
          }
          // A changed rectangle restarts the time, so 400 ms means about four placements in a row
          // without a move.
          return std::chrono::steady_clock::now() - since >= 400ms;
        },
        10s));
    contacts::AtSearchTree& list = window.mentions().popup().tree();
    const contacts::AtBuddyItem* first = list.GetItemAtLine(1);
    ASSERT_NE(first, nullptr);
    // Built from the contact in the row that will be clicked, so the test holds whichever match is
    // listed first.
    const std::string mention =
        "@" + first->GetBuddy()->GetDisplayName() + "(" + first->GetBuddy()->jid.node() + ") ";
    const QPoint row = list.viewport()->mapToGlobal(list.GetLineRect(1).center());
    ASSERT_TRUE(testing_support::FakePointerMove(row.x(), row.y()));
    // The pointer's move arrives asynchronously; pressing before it has arrived would click at the
    // old place.
    ASSERT_TRUE(testing_support::WaitUntilProcessingEvents(
        [&] { return QCursor::pos() == row; }, 10s));
    ASSERT_TRUE(testing_support::FakeLeftButton(true));
    ASSERT_TRUE(testing_support::FakeLeftButton(false));
    ASSERT_TRUE(testing_support::WaitUntilProcessingEvents(
        [&] { return !window.mentions().IsPopupOpen(); }, 10s));
    // The sentence typed earlier still stands in front, so just the end of the text is compared.
    EXPECT_TRUE(window.editor().toPlainText().toStdString().ends_with(mention))
        << window.editor().toPlainText().toStdString();
    EXPECT_TRUE(window.editor().hasFocus());
    EXPECT_TRUE(window.isActiveWindow());
  }
}

}  // namespace
}  // namespace jwtalk
