// The comment box: the send rate, the reply signature, the reply target's prefix, the checks of
// the text, the keys and the emoticon picker that opens by itself once.

#include "feed/feed_reply_edit_panel.h"

#include "appdata/translation_catalogue.h"
#include "config/config_impl.h"
#include "config/user_config_manager.h"
#include "ctrls/face_select.h"
#include "feed_test_env.h"
#include "notify/face_select_with_reply_sig.h"
#include "ui/ui_clock.h"

#include <QApplication>
#include <QFocusEvent>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace {

using jwtalk::FeedReplyEditPanel;
using Sent = std::tuple<int64_t, std::string, std::string>;

// Drives a comment box through its editor, with a fake client and a clock moved by hand. Text
// reaches Submit by Enter or by a direct call, and what the panel lets through lands in sent as
// target uid, prefix and text. A refused submit therefore shows as a list that did not grow. The
// send limit and the picker's own opening both hang on the clock, so a test advances it before it
// sends again or looks for the picker.
class FeedReplyEditPanelTest : public testing::Test {
 protected:
  FeedReplyEditPanelTest() {
    panel.SetClient(&client);
    panel.WhenSend = [this](int64_t uid, const std::string& prefix, const std::string& text) {
      sent.emplace_back(uid, prefix, text);
    };
    panel.resize(400, 135);
  }
  // The settings outlive the fixture: a main.faceselect-manual of 1 left by one test would keep
  // the picker closed in the next.
  ~FeedReplyEditPanelTest() override { jwbase::AppConfig().ClearSettings(); }

  void Type(const char* text) { QTest::keyClicks(&panel.edit(), QString::fromUtf8(text)); }
  // Delivers the event straight to the editor's handlers, before returning. No window is
  // activated, so the real keyboard focus does not move.
  void Focus(bool in) {
    QFocusEvent event(in ? QEvent::FocusIn : QEvent::FocusOut);
    QApplication::sendEvent(&panel.edit(), &event);
  }

  // Stands before the panel so that it is constructed first and destroyed last; the panel is never
  // handed it, yet follows its time.
  ui::ManualClock clock;
  feed_test::FakeFeedClient client;
  FeedReplyEditPanel panel;
  std::vector<Sent> sent;
};

TEST_F(FeedReplyEditPanelTest, SendsAtMostOnceInTwoSecondsAndSaysWhy) {
  Type("one");
  QTest::keyClick(&panel.edit(), Qt::Key_Return);
  ASSERT_EQ(sent, (std::vector<Sent>{{0, "", "one"}}));
  EXPECT_EQ(panel.edit().GetText(), "");

  Type("two");
  QString shown;
  // Set before Submit because the prompt opens inside that call: shown is already filled when it
  // returns.
  feed_test::WhenPromptOpen([&](const QString& text) { shown = text; });
  panel.Submit();
  EXPECT_EQ(shown, QString::fromStdString(appdata::Translate(
                       "You have sent too many comments in a short time, please wait a while to "
                       "send comment again.")));
  EXPECT_EQ(sent.size(), 1u);
  EXPECT_EQ(panel.edit().GetText(), "two");  // kept for the next try

  clock.Advance(1999);
  feed_test::WhenPromptOpen([](const QString&) {});
  panel.Submit();
  EXPECT_EQ(sent.size(), 1u);
  // Completes 2000 ms since the first send. The refusals at 0 and 1999 ms did not restart the
  // wait, or this submit would be refused too.
  clock.Advance(1);
  panel.Submit();
  EXPECT_EQ(sent.back(), (Sent{0, "", "two"}));
}

TEST_F(FeedReplyEditPanelTest, BlankTextIsRefusedAndEmptyTextIgnored) {
  std::vector<std::string> texts;
  panel.WhenText = [&](const std::string& text) { texts.push_back(text); };
  panel.Submit();  // nothing at all: no prompt either
  panel.edit().SetText(" \t \n");
  QString shown;
  feed_test::WhenPromptOpen([&](const QString& text) { shown = text; });
  panel.Submit();
  EXPECT_EQ(shown, QStringLiteral("Please input something before you submit!"));
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(texts, (std::vector<std::string>{"", " \t \n"}));  // before every check
}

TEST_F(FeedReplyEditPanelTest, TheSignatureGoesOutWithTheCommentButNotWithTheOption) {
  client.config().SetUserValue("sig.enable", true);
  client.config().SetString("reply.sig", "S");
  std::vector<std::string> optional;
  panel.WhenOptionSend = [&](const std::string& text) { optional.push_back(text); };
  panel.option().setChecked(true);
  Type("text");
  panel.Submit();
  // The signature follows the text after one space, while the option's callback gets the text as
  // typed.
  EXPECT_EQ(sent, (std::vector<Sent>{{0, "", "text S"}}));
  EXPECT_EQ(optional, std::vector<std::string>{"text"});

  clock.Advance(2000);
  client.config().SetUserValue("sig.enable", false);
  Type("plain");
  panel.Submit();
  EXPECT_EQ(std::get<2>(sent.back()), "plain");
}

TEST_F(FeedReplyEditPanelTest, TheReplyTargetsPrefixStandsBeforeTheTypedText) {
  struct Case {
    int language;
    const char* prefix;
  };
  // The colon is the full-width U+FF1A, three bytes in UTF-8. The Chinese literal is split before
  // "Ann" because a hex escape takes in every hex digit after it, and A is one.
  const Case cases[] = {{appdata::kLangEnUs, "CommentAnn\xEF\xBC\x9A"},
                        {appdata::kLangZhCnUtf8,
                         "\xE8\xAF\x84\xE8\xAE\xBA"
                         "Ann\xEF\xBC\x9A"}};
  constexpr int64_t kBigUid = 5000000000;  // above 2^32: a target all the same
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefix);
    feed_test::LanguageScope language(c.language);
    sent.clear();
    // Gets the second language's comment past the two-second limit set off by the first.
    clock.Advance(2000);
    panel.edit().SetReplyTo(kBigUid, "Ann");
    Type("hi");
    EXPECT_EQ(panel.edit().GetText(), std::string(c.prefix) + "hi");
    panel.Submit();
    EXPECT_EQ(sent, (std::vector<Sent>{{kBigUid, c.prefix, "hi"}}));
    EXPECT_EQ(panel.edit().reply_to_uid(), 0);  // cleared with the text
  }
}

TEST_F(FeedReplyEditPanelTest, AnEditedPrefixDropsTheTargetAndANewTargetKeepsTheText) {
  panel.edit().SetReplyTo(7, "Ann");
  Type("hello");
  panel.edit().SetReplyTo(8, "Bob");
  EXPECT_EQ(panel.edit().GetText(), "CommentBob\xEF\xBC\x9Ahello");
  // Counted in characters, not bytes: 7 for "Comment", 3 for "Bob" and 1 for the colon, which
  // alone takes three bytes.
  EXPECT_EQ(panel.edit().GetCursor(), 11);  // right after the new prefix
  panel.edit().SetReplyTo(0, "");
  EXPECT_EQ(panel.edit().GetText(), "hello");

  panel.edit().SetReplyTo(8, "Bob");
  // One missing character is enough for the prefix to stop counting as one: what is left goes out
  // as plain text, with uid 0 and an empty prefix.
  panel.edit().Remove(0, 1);  // "ommentBob：hello"
  panel.Submit();
  EXPECT_EQ(sent, (std::vector<Sent>{{0, "", "ommentBob\xEF\xBC\x9Ahello"}}));
}

TEST_F(FeedReplyEditPanelTest, PlainEnterSendsAndShiftEnterBreaksTheLine) {
  Type("a");
  QTest::keyClick(&panel.edit(), Qt::Key_Return, Qt::ShiftModifier);
  Type("b");
  EXPECT_EQ(panel.edit().GetText(), "a\nb");
  EXPECT_TRUE(sent.empty());
  QTest::keyClick(&panel.edit(), Qt::Key_Return);
  EXPECT_EQ(sent, (std::vector<Sent>{{0, "", "a\nb"}}));
}

TEST_F(FeedReplyEditPanelTest, ThePickerOpensByItselfOnlyOnTheFirstFocus) {
  panel.show();
  Focus(true);
  // Moves no time but runs what is already due; the picker opens from such a deferred step, not
  // within the focus event.
  clock.Advance(0);
  jwtalk::FaceSelectWithReplySig* faces = panel.edit().face_select();
  ASSERT_NE(faces, nullptr);
  EXPECT_TRUE(faces->isVisible());
  client.config().SetString("reply.sig", "S2");  // the open picker follows the setting
  EXPECT_EQ(faces->label().text(), QStringLiteral("S2"));
  faces->WhenSelect(0);
  EXPECT_EQ(panel.edit().GetText(), jwtalk::GetFaceTable()[0]);
  Focus(false);
  EXPECT_EQ(panel.edit().face_select(), nullptr);
  Focus(true);
  clock.Advance(0);
  EXPECT_EQ(panel.edit().face_select(), nullptr);

  // Opened and closed by hand, the choice is remembered.
  panel.ToggleFaceSelect(true);
  EXPECT_NE(panel.edit().face_select(), nullptr);
  // The argument is not the wanted state: the same call with true opened the picker before and
  // closes it now.
  panel.ToggleFaceSelect(true);
  EXPECT_EQ(jwbase::AppConfig().GetString("main.faceselect-manual"), "1");
}

TEST_F(FeedReplyEditPanelTest, APickerThatTakesTheFocusAsItOpensClosesWithoutHarm) {
  // The window system activates the picker as it opens (the test platform activates every
  // window it shows): the editor loses the focus to its own pop-up, which stays for the user to
  // pick from, and goes once another window takes the activation from it, after that change.
  panel.show();
  panel.activateWindow();
  panel.edit().setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return panel.edit().hasFocus(); }));
  clock.Advance(0);  // the picker opens by itself
  QPointer<jwtalk::FaceSelectWithReplySig> faces = panel.edit().face_select();
  ASSERT_FALSE(faces.isNull());
  ASSERT_TRUE(QTest::qWaitFor([&] { return faces.isNull() || !panel.edit().hasFocus(); }));
  // When the editor still has the focus, the wait ended because the picker was gone, and there is
  // nothing more to check.
  if (!panel.edit().hasFocus()) {
    ASSERT_FALSE(faces.isNull()) << "the picker that took the focus stays";
    EXPECT_EQ(panel.edit().face_select(), faces.data());
    QWidget elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    EXPECT_TRUE(QTest::qWaitFor([&] { return faces.isNull(); })) << "deleted once idle";
    EXPECT_EQ(panel.edit().face_select(), nullptr);
  }
}

TEST_F(FeedReplyEditPanelTest, ThePickerStaysClosedWhenTheUserClosedItByHand) {
  jwbase::AppConfig().SetValue("main.faceselect-manual", 1);
  // The fixture's panel was made before the setting was written, so a new one is used. Focus()
  // serves only the fixture's editor, hence the event sent by hand below.
  FeedReplyEditPanel other;
  other.SetClient(&client);
  other.show();
  QFocusEvent in(QEvent::FocusIn);
  QApplication::sendEvent(&other.edit(), &in);
  clock.Advance(0);
  EXPECT_EQ(other.edit().face_select(), nullptr);
}

TEST_F(FeedReplyEditPanelTest, AnyPanelIsAHundredByAHundredAndThirtyFive) {
  panel.show();
  EXPECT_EQ(panel.GetStdSize(), QSize(100, 135));
  EXPECT_EQ(jwtalk::FeedShareReplyPanel().GetStdSize(), QSize(100, 135));
  // The standard placement with the head picture.
  ASSERT_NE(panel.head(), nullptr);
  EXPECT_EQ(panel.head()->geometry(), QRect(6, 25, 32, 32));
  EXPECT_EQ(panel.edit().geometry(), QRect(44, 26, 400 - 44 - 6, 70));
  // Sits 6 from the right edge, at x = 318, and ends at 105 + 28 = 133 of the 135 high panel.
  EXPECT_EQ(panel.button().geometry(), QRect(400 - 6 - 76, 105, 76, 28));
  EXPECT_FALSE(panel.option().isVisibleTo(&panel));
}

}  // namespace
