// The top of the main panel: the own head picture downloaded from the local service's social
// profile and kept as the account's picture, the placeholder when there is none, the
// notification button's red look by the unseen count, the home and profile clicks, the
// placement of these parts, and the status display panel that clips its view.

#include "mainwnd/main_panel_self.h"
#include "mainwnd/pub_status_panel.h"

#include "appdata/default_skin.h"
#include "base/image_routines.h"
#include "config/config_impl.h"
#include "contacts_test_env.h"
#include "demo_social_session.h"
#include "ctrls/color_slider.h"
#include "fake_main_wnd_client.h"
#include "local_service_web.h"
#include "mainwnd/main_panel.h"
#include "mainwnd/signature_display_panel.h"
#include "skin/bind/skin_items.h"
#include "skin/data_loader.h"
#include "social/fb_data_manager.h"
#include "social/fb_user_config_info.h"
#include "storage/user_account_store.h"
#include "support/local_service.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"
#include "ui/rich_text_view.h"

#include <QMouseEvent>
#include <QTextCursor>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace jwtalk {
namespace {

using namespace std::chrono_literals;
using mainwnd_test::FakeMainWndClient;
using testing_support::LocalService;

// Runs the panel against a fake client that records what it is asked to do, so a test acts on the
// widgets and then reads the client's counters and lists. The client and contact model are
// members, while the panel is a local of the test body; it is therefore destroyed first and its
// reference to the client stays valid. The derived service fixture adds a social session, which is
// up before its tests make a panel.
class MainPanelSelfTest : public ::testing::Test {
 protected:
  MainPanelSelfTest() {
    client.contacts = &contacts;
    (void)client.config.SetUser("1000");
    appdata::RegisterDefaultSkinImages();
  }
  // The width of 363 is what the expected positions in the placement test are worked out from. The
  // panel is shown because visibility, focus and child lookup need a visible widget. Returning a
  // unique_ptr lets a test end the panel at a chosen moment by closing a block.
  std::unique_ptr<MainPanel> MakePanel() {
    auto panel = std::make_unique<MainPanel>(client);
    panel->resize(363, 650);
    panel->show();
    return panel;
  }
  // Goes through the same squaring routine and side length as the head picture, so the tests can
  // compare whole images. It needs the default skin images the constructor registers.
  static QImage Placeholder() {
    return jwbase::MakeSquareImage(jwbase::GetSkinImage("headimagemask").image,
                                   MainPanelSelf::kHeadSide);
  }

  FakeMainWndClient client;
  contacts::TestClient contacts;
};

// The steps run on one panel, so each depends on the ones before it. Five unseen turns the button
// red and a repeated five leaves it red. The click opens the notification centre and marks those
// five as seen, so a later five is no news; six is more than was seen and turns it red again, and
// zero clears it.
TEST_F(MainPanelSelfTest, TheNotificationButtonTurnsRedForNewUnseenCounts) {
  auto panel = MakePanel();
  MainPanelSelf& self = panel->self_area();
  struct Step {
    int count;  // -1: a click on the button
    const char* key;
    // A running total since the panel was made, not the number opened by this step: it stays 1
    // after the single click.
    int centres;
  };
  const Step steps[] = {{5, "main_notify_red_btn", 0}, {5, "main_notify_red_btn", 0},
                        {-1, "main_notify_btn", 1},    {5, "main_notify_btn", 1},
                        {6, "main_notify_red_btn", 1}, {0, "main_notify_btn", 1}};
  EXPECT_EQ(skin::GetSkinItemKey(&self.notify_button()), "main_notify_btn");
  for (const Step& step : steps) {
    SCOPED_TRACE(step.count);
    if (step.count < 0) {
      QTest::mouseClick(&self.notify_button(), Qt::LeftButton);
    } else {
      self.OnNotificationCount(step.count);
    }
    EXPECT_EQ(skin::GetSkinItemKey(&self.notify_button()), step.key);
    EXPECT_EQ(client.notification_centres, step.centres);
  }
}

TEST_F(MainPanelSelfTest, TheTopPartsArePlacedAndLeadToTheirPages) {
  auto panel = MakePanel();
  MainPanelSelf& self = panel->self_area();
  // Picture and overlay must share one rectangle, or part of the picture would not answer to a
  // click.
  EXPECT_EQ(self.head().geometry(), QRect(12, 32, 40, 40));
  EXPECT_EQ(self.head_overlay().geometry(), QRect(12, 32, 40, 40));
  // Counted from the right edge: x is 241, so the button ends at 263. The home button starts at
  // 268 and ends at 353, which leaves five pixels between the two and ten to the edge.
  EXPECT_EQ(self.notify_button().geometry(), QRect(363 - 100 - 22, 42, 22, 22));
  EXPECT_EQ(self.home_button().geometry(), QRect(363 - 10 - 85, 42, 85, 22));
  EXPECT_EQ(self.head().toolTip(), QStringLiteral("Facebook main page"));
  EXPECT_EQ(self.signature_display().geometry(), QRect(58, 63, 363 - 58 - 110, 18));
  EXPECT_EQ(self.status_view().document()->toPlainText(), QStringLiteral("What's on your mind?"));
  // The overlay lies over the picture and takes its clicks.
  EXPECT_EQ(panel->childAt(30, 50), &self.head_overlay());
  QTest::mouseClick(&self.head_overlay(), Qt::LeftButton);
  EXPECT_EQ(client.profile_pages, 1);
  QTest::mouseClick(&self.home_button(), Qt::LeftButton);
  EXPECT_EQ(client.home_pages, 1);
  EXPECT_EQ(skin::GetSkinItemKey(&self.home_button()), "gotofacebook_btn");
}

TEST_F(MainPanelSelfTest, AClickOnTheOwnStatusEditsItAndAnAcceptedChangeGoesToTheClient) {
  auto panel = MakePanel();
  panel->activateWindow();
  // Keyboard focus is given in an active window, so the focus checks below would fail without this
  // wait.
  ASSERT_TRUE(QTest::qWaitForWindowActive(panel.get()));
  MainPanelSelf& self = panel->self_area();
  // The status the chat record holds shows under the name.
  ASSERT_NE(contacts.model->GetSelf(), nullptr);
  // A copy is changed and handed back through UpdateBuddy, so the new status takes the model's own
  // update path to the view.
  jwtalk::Buddy me = *contacts.model->GetSelf();
  me.SetStatusText("Climbing");
  ASSERT_TRUE(contacts.model->UpdateBuddy(me));
  EXPECT_EQ(self.status_view().document()->toPlainText(), QStringLiteral("Climbing"));
  // The resting position of the tabs; the open and closed editor are both measured against it.
  const int tabs_top = panel->main_tabs().y();

  // The text view is a scrolling area, and such widgets take mouse events on their viewport, so
  // the click is sent there.
  QTest::mouseClick(self.status_view().viewport(), Qt::LeftButton, {}, QPoint(5, 5));
  ASSERT_TRUE(self.status_editor_open());
  EXPECT_TRUE(self.status_editor().editor().hasFocus());
  EXPECT_EQ(self.status_editor().editor().toPlainText(), QStringLiteral("Climbing"));
  EXPECT_EQ(panel->main_tabs().y(), tabs_top + MainPanelSelf::kStatusEditorHeight + 2)
      << "the open editor pushes the tabs down";
  // Escape drops the edit: the tabs return to their place and nothing reaches the client.
  QTest::keyClick(&self.status_editor().editor(), Qt::Key_Escape);
  EXPECT_FALSE(self.status_editor_open());
  EXPECT_EQ(panel->main_tabs().y(), tabs_top);
  EXPECT_TRUE(client.status_texts.empty());

  const struct {
    const char* typed;
    // The whole list the client holds after the step, not just the new entry. The third row
    // therefore repeats the Monday text before the empty string that clears the status.
    std::vector<std::string> sent;
    const char* shown;
  } steps[] = {
      {"  Climbing  ", {}, "Climbing"},  // unchanged once trimmed: nothing is sent
      {"Back on Monday 周一", {"Back on Monday 周一"}, "Back on Monday 周一"},
      {" ", {"Back on Monday 周一", ""}, "What's on your mind?"},  // cleared
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.typed);
    self.OpenStatusEditor();
    // The table holds UTF-8 with Chinese characters, so both the typed and the shown text are
    // converted explicitly.
    self.status_editor().editor().setPlainText(QString::fromUtf8(step.typed));
    QTest::keyClick(&self.status_editor().editor(), Qt::Key_Return);
    EXPECT_FALSE(self.status_editor_open());
    EXPECT_EQ(client.status_texts, step.sent);
    EXPECT_EQ(self.status_view().document()->toPlainText(), QString::fromUtf8(step.shown));
  }
}

TEST_F(MainPanelSelfTest, WithoutAPictureOrWithABadOneThePlaceholderStays) {
  auto panel = MakePanel();
  MainPanelSelf& self = panel->self_area();
  EXPECT_TRUE(self.head_url().empty()) << "no social profile loaded";
  EXPECT_FALSE(self.head_pending());
  const QImage placeholder = Placeholder();
  // A null placeholder would equal a null head image and make the comparisons below meaningless.
  ASSERT_FALSE(placeholder.isNull());
  EXPECT_EQ(self.head().image(), placeholder);
  // Two ways to fail: an error status, and a success status whose body is not an image. Both must
  // leave the placeholder and hand the client no picture.
  self.OnSelfHeadLoaded(404, "not found");
  self.OnSelfHeadLoaded(200, "no picture at all");
  EXPECT_EQ(self.head().image(), placeholder);
  EXPECT_TRUE(client.head_images.empty());
}

// The demo account's social profile from the local service's web half: its picture address and
// its unseen notifications.
class MainPanelSelfServiceTest : public MainPanelSelfTest {
 protected:
  // Placed in SetUp because a fatal assertion returns from its function, which a constructor does
  // not allow; a failure here also keeps the test body from running. The address must be filled
  // in, or comparing it with the panel's would prove nothing.
  void SetUp() override {
    ASSERT_TRUE(session_.Start(client.home.path()));
    ASSERT_FALSE(kerv::FBDataManager::Instance().data().me.pic_big.empty());
  }
  // The file is named after the social account's uid, not after the user number the base
  // constructor sets in the configuration.
  std::string PicturePath() const {
    return (client.home.path() / "data" / "pic" / (std::to_string(LocalService::kDemoUid) + ".png"))
        .string();
  }

  // Must stay ahead of service_, which is a reference taken from it during construction.
  mainwnd_test::DemoSocialSession session_;
  LocalService& service_ = session_.service();
};

TEST_F(MainPanelSelfServiceTest, TheOwnPictureIsShownAndKeptUnderTheOwnUid) {
  auto panel = MakePanel();
  MainPanelSelf& self = panel->self_area();
  EXPECT_EQ(self.head_url(), kerv::FBDataManager::Instance().data().me.pic_big);
  // The download ends while events are processed. No longer being pending does not tell success
  // from failure, so the received picture is checked next.
  ASSERT_TRUE(
      testing_support::WaitUntilProcessingEvents([&] { return !self.head_pending(); }, 30s));
  ASSERT_EQ(client.head_images.size(), 1U);
  const QImage& picture = client.head_images.front();
  EXPECT_FALSE(picture.isNull());
  EXPECT_EQ(self.head().image().size(), QSize(40, 40));
  // The client gets the picture as it came, and the panel shows a square of 40 made from it.
  // Repeating that step on the client's copy gives the expected image.
  EXPECT_EQ(self.head().image(), jwbase::MakeSquareImage(picture, 40));
  EXPECT_NE(self.head().image(), Placeholder());
  const std::string path = PicturePath();
  EXPECT_TRUE(std::filesystem::exists(path)) << path;
  EXPECT_EQ(std::filesystem::path(path).parent_path().filename(), "pic");
  // The service counts unseen notifications for the demo account: the button turns red.
  EXPECT_TRUE(testing_support::WaitUntilProcessingEvents(
      [&] { return skin::GetSkinItemKey(&self.notify_button()) == "main_notify_red_btn"; }, 30s));
}

TEST_F(MainPanelSelfServiceTest, APanelGoneBeforeThePictureCameTouchesNothing) {
  {
    auto panel = MakePanel();
    // Shows that the download is still under way when the block ends and destroys the panel;
    // otherwise the test would not cover a late answer.
    ASSERT_TRUE(panel->self_area().head_pending());
  }
  // The condition is never met, so this processes events for the full 1.5 seconds and gives a late
  // answer time to arrive.
  testing_support::WaitUntilProcessingEvents([] { return false; }, 1500ms);
  EXPECT_TRUE(client.head_images.empty());
  EXPECT_FALSE(std::filesystem::exists(PicturePath()));
}

TEST_F(MainPanelSelfTest, ThePublishPanelClosesOnEscapeOnAClickElsewhereAndWhenTheFocusLeaves) {
  auto panel = MakePanel();
  panel->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(panel.get()));
  PubStatusPanel& pub = panel->pub_status_panel();
  SignatureEdits& edit = pub.edit();
  const int tabs_top = panel->main_tabs().y();
  EXPECT_TRUE(panel->pub_status_button().isVisible());

  // Escape has to close the panel with Control or Shift held as well. Each round reopens it
  // through the button, which also shows that closing leaves it usable.
  for (const Qt::KeyboardModifiers modifiers : {Qt::KeyboardModifiers(Qt::NoModifier),
                                                Qt::KeyboardModifiers(Qt::ControlModifier),
                                                Qt::KeyboardModifiers(Qt::ShiftModifier)}) {
    panel->pub_status_button().click();
    ASSERT_TRUE(pub.isVisible());
    EXPECT_TRUE(edit.hasFocus());
    EXPECT_EQ(panel->main_tabs().y(), tabs_top + MainPanel::kPubStatusHeight + 2);
    QTest::keyClick(&edit, Qt::Key_Escape, modifiers);
    EXPECT_FALSE(pub.isVisible());
    EXPECT_EQ(panel->main_tabs().y(), tabs_top);
  }

  // Enter neither posts nor breaks the line; Up and Down leave the caret.
  panel->ShowPubStatusPanel();
  // Position 5 lies in the second line, after the "t": "one" takes 0 to 2, the line break 3, and
  // "two" starts at 4. Up would move the caret to the first line, and Return would split the word.
  edit.setPlainText("one\ntwo");
  QTextCursor cursor = edit.textCursor();
  cursor.setPosition(5);
  edit.setTextCursor(cursor);
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Up, Qt::Key_Down}) {
    QTest::keyClick(&edit, key);
  }
  EXPECT_EQ(edit.toPlainText(), "one\ntwo");
  EXPECT_EQ(edit.textCursor().position(), 5);
  EXPECT_TRUE(pub.isVisible());
  EXPECT_TRUE(client.balloons.empty());

  // A click on another part of the panel closes it, and so does the focus going elsewhere.
  QTest::mouseClick(&panel->main_tabs(), Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_FALSE(pub.isVisible());
  panel->ShowPubStatusPanel();
  panel->search_edit().setFocus();
  // Waits because the panel may close only once the focus change has passed through the event
  // loop.
  EXPECT_TRUE(testing_support::WaitUntilProcessingEvents([&] { return !pub.isVisible(); }, 10s));
  EXPECT_FALSE(pub.focus_watched());
  EXPECT_EQ(edit.toPlainText(), "one\ntwo") << "the text stays for the next time";
}

TEST_F(MainPanelSelfTest, APostThatCannotGoOutIsReportedAndItsTextKept) {
  auto panel = MakePanel();  // no access token: the post is refused before it is sent
  panel->ShowPubStatusPanel();
  panel->pub_status_panel().edit().setPlainText("not sent");
  panel->pub_status_panel().post_button().click();
  // The panel closes on the click, before the outcome is known; the failure follows as a balloon
  // while events are processed.
  EXPECT_FALSE(panel->pub_status_panel().isVisible());
  ASSERT_TRUE(
      testing_support::WaitUntilProcessingEvents([&] { return !client.balloons.empty(); }, 30s));
  EXPECT_EQ(client.balloons[0].title, "Publish status");
  EXPECT_EQ(client.balloons[0].text, "Fail");
  EXPECT_EQ(panel->pub_status_panel().edit().toPlainText(), "not sent");
}

TEST_F(MainPanelSelfServiceTest, APostedStatusReachesTheOwnFeedWithoutLeadingBlanks) {
  // Attached before the panel exists, so that no request to the feed is missed.
  kerv::WebRequestLog log(service_);
  const std::string feed = "/" + std::to_string(LocalService::kDemoUid) + "/feed";
  {
    auto panel = MakePanel();
    panel->ShowPubStatusPanel();
    // Blank, tab and line break at the front are dropped. The address runs on to the next blank,
    // so the comma and "then" belong to it, and the added blank gives two before "50". The percent
    // and plus signs must come through the form encoding unchanged.
    panel->pub_status_panel().edit().setPlainText(" \t\nsee http://example.org/a,then 50%25+1");
    panel->pub_status_panel().post_button().click();
    ASSERT_TRUE(testing_support::WaitUntilProcessingEvents(
        [&] { return !log.Requests(feed).empty(); }, 30s))
        << log.Text();
    const Json::Value request = log.Requests(feed).front();
    EXPECT_EQ(request["method"].asString(), "POST");
    EXPECT_EQ(request["form"]["message"].asString(), "see http://example.org/a,then  50%25+1");  // a blank after the address
    // Leaves 300 ms for the service's answer, so that a wrongly reported failure would have time
    // to show up.
    testing_support::WaitUntilProcessingEvents([] { return false; }, 300ms);
    EXPECT_TRUE(client.balloons.empty()) << "a post the service took is not reported";

    // A post still out when the panel goes: its answer finds nothing to touch.
    panel->ShowPubStatusPanel();
    // The block ends straight after the click. The request must still reach the service, as the
    // second log entry shows, and its answer comes when the panel no longer exists.
    panel->pub_status_panel().post_button().click();
  }
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents(
      [&] { return log.Requests(feed).size() == 2; }, 30s));
  testing_support::WaitUntilProcessingEvents([] { return false; }, 300ms);
  EXPECT_TRUE(client.balloons.empty());
}

TEST(SignatureDisplayPanel, TheViewTakesTheFullWidthAndAFixedHeight) {
  // Declared before the panel so that it outlives it: widgets must be gone before the application
  // object is.
  mainwnd_test::FakeMainWndClient client;  // the application and a temporary home
  ctrls::MouseEvent2Parent<SignatureDisplayPanel> panel;
  auto* view = new QWidget;
  panel.SetDisplay(view);
  panel.show();
  EXPECT_EQ(view->parentWidget(), &panel);
  // The height stays 400 whatever the panel's own: a panel of 40 cuts the view off, while one of
  // 500 leaves 100 free below it.
  for (const QSize size : {QSize(300, 40), QSize(120, 500), QSize(1, 1), QSize(640, 400)}) {
    panel.resize(size);
    EXPECT_EQ(view->geometry(), QRect(0, 0, size.width(), 400)) << size.width();
  }
  // Another view replaces the first, which goes.
  QPointer<QWidget> first(view);
  panel.SetDisplay(new QWidget);
  EXPECT_TRUE(first.isNull());
}

// The parent of the display panel, recording the presses that reach it.
class PressRecorder : public QWidget {
 public:
  std::vector<QPoint> presses;

 protected:
  // The position is relative to this widget, so the recorded points also show whether a forwarded
  // press was translated.
  void mousePressEvent(QMouseEvent* event) override {
    presses.push_back(event->position().toPoint());
  }
};

TEST(SignatureDisplayPanel, MouseEventsReachTheMainPanel) {
  mainwnd_test::FakeMainWndClient client;
  PressRecorder parent;
  parent.resize(300, 300);
  // Owned by the parent on the stack, as the view is by the panel, so neither is deleted by hand.
  auto* panel = new ctrls::MouseEvent2Parent<SignatureDisplayPanel>(&parent);
  panel->setGeometry(20, 30, 200, 60);
  auto* view = new QWidget;
  panel->SetDisplay(view);
  parent.show();
  QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(5, 5));
  QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(7, 9));
  // Exactly two: a press on the view must not arrive twice on its way through the panel. The panel
  // lies at (20, 30) and the view at its corner, so (5, 5) becomes (25, 35) and (7, 9) becomes
  // (27, 39).
  ASSERT_EQ(parent.presses.size(), 2U);
  EXPECT_EQ(parent.presses[0], QPoint(25, 35));
  EXPECT_EQ(parent.presses[1], QPoint(27, 39));
}

}  // namespace
}  // namespace jwtalk
