// The top of the main panel: the own head picture downloaded from the local service's social
// profile and kept as the account's picture, the placeholder when there is none, the
// notification button's red look by the unseen count, the home and profile clicks, the
// placement of these parts, and the status display panel that clips its view.

#include "appdata/default_skin.h"
#include "base/image_routines.h"
#include "config/config_impl.h"
#include "contacts_test_env.h"
#include "ctrls/color_slider.h"
#include "fake_main_wnd_client.h"
#include "local_service_web.h"
#include "mainwnd/main_panel.h"
#include "mainwnd/main_panel_self.h"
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

class MainPanelSelfTest : public ::testing::Test {
 protected:
  MainPanelSelfTest() {
    client.contacts = &contacts;
    (void)client.config.SetUser("1000");
    appdata::RegisterDefaultSkinImages();
  }
  std::unique_ptr<MainPanel> MakePanel() {
    auto panel = std::make_unique<MainPanel>(client);
    panel->resize(363, 650);
    panel->show();
    return panel;
  }
  static QImage Placeholder() {
    return jwbase::MakeSquareImage(jwbase::GetSkinImage("headimagemask").image,
                                   MainPanelSelf::kHeadSide);
  }

  FakeMainWndClient client;
  contacts::TestClient contacts;
};

TEST_F(MainPanelSelfTest, TheNotificationButtonTurnsRedForNewUnseenCounts) {
  auto panel = MakePanel();
  MainPanelSelf& self = panel->self_area();
  struct Step {
    int count;  // -1: a click on the button
    const char* key;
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
  EXPECT_EQ(self.head().geometry(), QRect(12, 32, 40, 40));
  EXPECT_EQ(self.head_overlay().geometry(), QRect(12, 32, 40, 40));
  EXPECT_EQ(self.notify_button().geometry(), QRect(363 - 100 - 22, 42, 22, 22));
  EXPECT_EQ(self.home_button().geometry(), QRect(363 - 10 - 85, 42, 85, 22));
  EXPECT_EQ(self.head().toolTip(), QStringLiteral("Facebook main page"));
  EXPECT_FALSE(self.signature_display().isVisible()) << "built, not placed";
  const auto* status = dynamic_cast<ui::RichTextView*>(self.signature_display().display());
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->document()->toPlainText(), QStringLiteral("What's on your mind?"));
  // The overlay lies over the picture and takes its clicks.
  EXPECT_EQ(panel->childAt(30, 50), &self.head_overlay());
  QTest::mouseClick(&self.head_overlay(), Qt::LeftButton);
  EXPECT_EQ(client.profile_pages, 1);
  QTest::mouseClick(&self.home_button(), Qt::LeftButton);
  EXPECT_EQ(client.home_pages, 1);
  EXPECT_EQ(skin::GetSkinItemKey(&self.home_button()), "gotofacebook_btn");
}

TEST_F(MainPanelSelfTest, WithoutAPictureOrWithABadOneThePlaceholderStays) {
  auto panel = MakePanel();
  MainPanelSelf& self = panel->self_area();
  EXPECT_TRUE(self.head_url().empty()) << "no social profile loaded";
  EXPECT_FALSE(self.head_pending());
  const QImage placeholder = Placeholder();
  ASSERT_FALSE(placeholder.isNull());
  EXPECT_EQ(self.head().image(), placeholder);
  self.OnSelfHeadLoaded(404, "not found");
  self.OnSelfHeadLoaded(200, "no picture at all");
  EXPECT_EQ(self.head().image(), placeholder);
  EXPECT_TRUE(client.head_images.empty());
}

// The demo account's social profile from the local service's web half: its picture address and
// its unseen notifications.
class MainPanelSelfServiceTest : public MainPanelSelfTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(service_.Start()) << service_.ReadOutput();
    settings_ = std::make_unique<kerv::ScopedLocalServiceSettings>(service_);
    const std::string token = kerv::DemoAccessToken(service_);
    ASSERT_FALSE(token.empty());
    kerv::FBUserConfigInfo::Instance().SetAccessToken(token);
    GetUserAccountStore().CreateTable((client.home.path() / "data").string());
    kerv::FBDataManager& data = kerv::FBDataManager::Instance();
    bool loaded = false;
    data.WhenFriendsLoaded = [&loaded](const std::string&) { loaded = true; };
    data.LoadFriends();
    ASSERT_TRUE(testing_support::WaitUntilProcessingEvents([&] { return loaded; }, 30s));
    data.WhenFriendsLoaded = nullptr;
    ASSERT_FALSE(data.data().me.pic_big.empty());
  }
  void TearDown() override {
    kerv::FBDataManager::Instance().Reset();
    kerv::FBUserConfigInfo::Instance().ClearAccessToken();
    settings_.reset();
  }
  std::string PicturePath() const {
    return (client.home.path() / "data" / "pic" / (std::to_string(LocalService::kDemoUid) + ".png"))
        .string();
  }

  testing_support::TempDir dir_;
  LocalService service_{dir_.path() / "service", {.half = LocalService::Half::kWebOnly}};
  std::unique_ptr<kerv::ScopedLocalServiceSettings> settings_;
};

TEST_F(MainPanelSelfServiceTest, TheOwnPictureIsShownAndKeptUnderTheOwnUid) {
  auto panel = MakePanel();
  MainPanelSelf& self = panel->self_area();
  EXPECT_EQ(self.head_url(), kerv::FBDataManager::Instance().data().me.pic_big);
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents([&] { return !self.head_pending(); }, 30s));
  ASSERT_EQ(client.head_images.size(), 1U);
  const QImage& picture = client.head_images.front();
  EXPECT_FALSE(picture.isNull());
  EXPECT_EQ(self.head().image().size(), QSize(40, 40));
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
    ASSERT_TRUE(panel->self_area().head_pending());
  }
  testing_support::WaitUntilProcessingEvents([] { return false; }, 1500ms);
  EXPECT_TRUE(client.head_images.empty());
  EXPECT_FALSE(std::filesystem::exists(PicturePath()));
}

TEST(SignatureDisplayPanel, TheViewTakesTheFullWidthAndAFixedHeight) {
  mainwnd_test::FakeMainWndClient client;  // the application and a temporary home
  ctrls::MouseEvent2Parent<SignatureDisplayPanel> panel;
  auto* view = new QWidget;
  panel.SetDisplay(view);
  panel.show();
  EXPECT_EQ(view->parentWidget(), &panel);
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
  void mousePressEvent(QMouseEvent* event) override {
    presses.push_back(event->position().toPoint());
  }
};

TEST(SignatureDisplayPanel, MouseEventsReachTheMainPanel) {
  mainwnd_test::FakeMainWndClient client;
  PressRecorder parent;
  parent.resize(300, 300);
  auto* panel = new ctrls::MouseEvent2Parent<SignatureDisplayPanel>(&parent);
  panel->setGeometry(20, 30, 200, 60);
  auto* view = new QWidget;
  panel->SetDisplay(view);
  parent.show();
  QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(5, 5));
  QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(7, 9));
  ASSERT_EQ(parent.presses.size(), 2U);
  EXPECT_EQ(parent.presses[0], QPoint(25, 35));
  EXPECT_EQ(parent.presses[1], QPoint(27, 39));
}

}  // namespace
}  // namespace jwtalk
