// Pictures of story items for a person to look at, drawn on an X server of their own: the
// stories and notices the local service pushes, with the pictures its web half serves, in
// English and in Chinese; an item under the pointer; the actor menu; a story as a toast item.
#include "app/feed_template_files.h"
#include "appdata/default_skin.h"
#include "appdata/menu_cmd.h"
#include "appdata/text_colors_and_menu.h"
#include "base/service_settings.h"
#include "config/config_impl.h"
#include "ctrls/browser_ctrl.h"
#include "ctrls/ctrl_frame.h"
#include "feed/feed_ctrl.h"
#include "feed/feed_info_panel.h"
#include "feed/feed_list.h"
#include "feed/feed_notify_ctrl.h"
#include "feed/feed_video_pannel.h"
#include "feed/table_ctrl.h"
#include "feed_escapers.h"
#include "feed_items_env.h"
#include "mainwnd/loading_animations.h"
#include "skin/bind/menu_style.h"
#include "skin/bind/skin_items.h"
#include "skin/data_loader.h"
#include "skin/framework_colors.h"
#include "social/feed_session.h"
#include "social/feed_templates.h"
#include "storage/jid_convert.h"
#include "support/fixtures.h"
#include "support/screenshot.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

#include <QMenu>
#include <QScreen>
#include <QVBoxLayout>

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace feed_items_test {
namespace {

using namespace std::chrono_literals;
using jwtalk::Feed;
using jwtalk::FeedCtrl;

// The window's own background (a style sheet would also reach the items' children).
void Paint(QWidget& window, const QColor& color) {
  QPalette palette = window.palette();
  palette.setColor(QPalette::Window, color);
  window.setPalette(palette);
  window.setAutoFillBackground(true);
}

class StoryItemScreens : public FeedItemsTest {
 protected:
  static void SetUpTestSuite() {
    FeedItemsTest::SetUpTestSuite();
    dir_ = new testing_support::TempDir();
    service_ = new testing_support::LocalService(dir_->path() / "both", {.peers = false});
    started_ = service_->Start();
  }
  static void TearDownTestSuite() {
    delete service_;
    delete dir_;
    FeedItemsTest::TearDownTestSuite();
  }

  void SetUp() override {
    ASSERT_TRUE(started_) << "the local service did not start:\n" << service_->ReadOutput();
    jwtalk::TestEscapers();
    RegisterTableCtrlType();
    // The built-in skin, as start-up installs it.
    skin::InstallSkinBindings();
    skin::InstallMenuStyle();
    appdata::InstallTextColorsAndMenuStyle();
    appdata::RegisterDefaultSkinImages();
    skin::ApplyFrameworkColors();
    saved_ = jwbase::GetServiceSettings();
    jwbase::ServiceSettings settings = saved_;
    settings.ca_bundle = service_->ca_cert().string();  // the pictures of the web half
    settings.picture_host = service_->Setting("picture_host");
    jwbase::SetServiceSettings(settings);
  }
  void TearDown() override {
    pump_.reset();
    jwbase::SetServiceSettings(saved_);
  }

  // The first pushed item of each sub-kind in `stypes` (0: a notice), with the templates of
  // `file` applied, its actor a friend of the account.
  std::vector<Feed> Pick(const std::map<int64_t, Feed>& pushed, const std::vector<int>& stypes,
                         const std::string& file) {
    const auto templates = jwtalk::FeedTemplates::FromFile(
        (testing_support::FixturePath("../../data") / file).string());
    std::vector<Feed> picked;
    for (const int stype : stypes) {
      for (const auto& [id, item] : pushed) {
        if (item.stype != stype) {
          continue;
        }
        Feed story = item;
        std::vector<jwtalk::FeedReply> replies;
        (void)templates->ApplyTemplates(story, replies);
        // As the web side's stream gives the same post: a Graph object that can be liked.
        story.canlike = story.id > 0;
        story.fbid = story.resource;
        story.replycount = 3;
        story.likescount = stype == 502 ? 12 : 0;
        AddBuddy(story.actor, story.fromname.empty() ? "Friend" : story.fromname);
        picked.push_back(story);
        break;
      }
    }
    return picked;
  }

  // A column of items as the feeds tab lists them, once their pictures are in.
  void SaveColumn(const std::vector<Feed>& stories, const std::string& name) {
    QWidget column;
    Paint(column, Qt::white);
    auto* layout = new QVBoxLayout(&column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    std::vector<FeedCtrl*> items;
    for (const Feed& story : stories) {
      auto* item = new FeedCtrl(story, session.get(), &column);
      item->setFixedWidth(360);
      items.push_back(item);
      layout->addWidget(item);
    }
    column.show();
    WaitForPictures();
    for (FeedCtrl* item : items) {
      item->setFixedHeight(item->sizeHint().height());
    }
    column.adjustSize();
    ASSERT_TRUE(testing_support::SaveWindowPng(column, name));
  }

  // Pictures load from the web half; give them the time a first load takes.
  static void WaitForPictures() {
    (void)testing_support::WaitUntilProcessingEvents([] { return false; }, 1500ms);
  }

  static testing_support::TempDir* dir_;
  static testing_support::LocalService* service_;
  static bool started_;
  jwbase::ServiceSettings saved_;
  std::unique_ptr<jwtalk::TalkPump> pump_;
};

testing_support::TempDir* StoryItemScreens::dir_ = nullptr;
testing_support::LocalService* StoryItemScreens::service_ = nullptr;
bool StoryItemScreens::started_ = false;

TEST_F(StoryItemScreens, StatusPhotoShareAndNoticeItemsInEnglishAndChinese) {
  if (!testing_support::InScreenChild()) {
    ASSERT_TRUE(testing_support::RunThisTestOnXvfb({}));
    return;
  }
  const std::map<int64_t, Feed> pushed = PushedFeed(*service_, pump_, 58);
  const std::vector<int> kinds = {502, 702, 107, 103, 0};
  const std::vector<Feed> english = Pick(pushed, kinds, "templateen.txt");
  ASSERT_EQ(english.size(), kinds.size());
  SaveColumn(english, "feed_items_en");
  SaveColumn(Pick(pushed, {502, 701, 110, 205, 601}, "template.txt"), "feed_items_zh");
}

TEST_F(StoryItemScreens, AnItemUnderThePointerAndItsActorMenu) {
  if (!testing_support::InScreenChild()) {
    ASSERT_TRUE(testing_support::RunThisTestOnXvfb({}));
    return;
  }
  const std::map<int64_t, Feed> pushed = PushedFeed(*service_, pump_, 58);
  const std::vector<Feed> stories = Pick(pushed, {701}, "templateen.txt");
  ASSERT_EQ(stories.size(), 1u);
  QWidget window;
  Paint(window, Qt::white);
  FeedCtrl item(stories.front(), session.get(), &window);
  item.setFixedWidth(360);
  window.show();
  WaitForPictures();
  item.setFixedHeight(item.sizeHint().height());
  window.resize(360, item.height());
  ASSERT_TRUE(testing_support::SaveWindowPng(window, "feed_item_plain"));
  const QPoint middle = item.mapToGlobal(QPoint(item.width() / 2, item.height() / 2));
  ASSERT_TRUE(testing_support::FakePointerMove(middle.x(), middle.y()));
  (void)testing_support::WaitUntilProcessingEvents([&] { return item.underMouse(); }, 2s);
  ASSERT_TRUE(testing_support::SaveWindowPng(window, "feed_item_hover"));

  appdata::MenuCmdList list;
  item.BuildActorMenu(list);
  QMenu menu(&item);
  list.ShowMenu(menu);
  menu.popup(item.mapToGlobal(QPoint(30, 30)));
  ASSERT_TRUE(testing_support::SaveWindowPng(menu, "feed_actor_menu"));
}

TEST_F(StoryItemScreens, AStoryAsAToastItem) {
  if (!testing_support::InScreenChild()) {
    ASSERT_TRUE(testing_support::RunThisTestOnXvfb({}));
    return;
  }
  const std::map<int64_t, Feed> pushed = PushedFeed(*service_, pump_, 58);
  for (const auto& [kind, name] : std::vector<std::pair<int, std::string>>{
           {502, "feed_toast_status"}, {702, "feed_toast_photos"}}) {
    const std::vector<Feed> stories = Pick(pushed, {kind}, "templateen.txt");
    ASSERT_EQ(stories.size(), 1u);
    QWidget frame;
    Paint(frame, QColor(0xf4, 0xf8, 0xfc));
    jwtalk::FeedNotifyCtrl item(stories.front(), session.get(), &frame);
    frame.show();
    WaitForPictures();
    item.resize(item.width(), item.sizeHint().height());
    frame.resize(item.size() + QSize(8, 8));
    item.move(4, 4);
    ASSERT_TRUE(testing_support::SaveWindowPng(frame, name));
  }
}

// The feeds tab's list as the user meets it: the service's stories arriving in a list of the
// tab's size, then the list read empty with its picture, and a list still loading.
TEST_F(StoryItemScreens, TheFeedListWithTwentyStoriesEmptyAndLoading) {
  if (!testing_support::InScreenChild()) {
    ASSERT_TRUE(testing_support::RunThisTestOnXvfb({.window_manager = true}));
    return;
  }
  // The data folder as start-up fills it: every language's templates and the animations.
  const std::string app_data = (home / "data" / "Zarn").string();
  ASSERT_GE(
      jwtalk::InstallFeedTemplates(testing_support::FixturePath("../../data").string(), app_data),
      3);
  ASSERT_TRUE(jwtalk::InstallLoadingAnimations(app_data));
  const std::map<int64_t, Feed> pushed = PushedFeed(*service_, pump_, 58);
  for (const auto& [language, file, name] :
       std::vector<std::tuple<std::string, std::string, std::string>>{
           {"EN-US", "templateen.txt", "feed_list_en"},
           {"ZH-CN", "template.txt", "feed_list_zh"}}) {
    jwbase::AppConfig().SetValue("main.Language", language);
    // A session of the language, as the sign-on makes one.
    std::unique_ptr<jwtalk::FeedSession> own = NewSession();
    jwtalk::RegisterFeedViewsClient(*own, views.get());
    const auto templates = jwtalk::FeedTemplates::FromFile(
        (testing_support::FixturePath("../../data") / file).string());
    jwtalk::FeedList list(own.get());
    own->SignalNewsFeedLoaded();  // the first batch is in: the loading row goes
    list.resize(360, 760);
    list.ShowMode(jwtalk::FeedList::kAllStories);
    int added = 0;
    // Newest first, as the store's pages bring them.
    for (auto it = pushed.rbegin(); it != pushed.rend(); ++it) {
      const auto& [id, item] = *it;
      if (id <= 0 || added == 20) continue;
      Feed story = item;
      std::vector<jwtalk::FeedReply> replies;
      (void)templates->ApplyTemplates(story, replies);
      story.canlike = true;
      story.replycount = added % 3 == 0 ? 3 : 0;
      story.likescount = added % 2 == 0 ? 12 : 0;
      story.sharecount = added % 4 == 0 ? 1 : 0;
      AddBuddy(story.actor, story.fromname.empty() ? "Friend" : story.fromname);
      own->SignalFeedAdded(story);
      ++added;
    }
    ASSERT_EQ(list.GetCount(), 20);
    list.show();
    WaitForPictures();
    list.ScrollTo(0);
    ASSERT_TRUE(testing_support::SaveWindowPng(list, name));
    jwtalk::RegisterFeedViewsClient(*own, nullptr);
    list.Detach();
  }
  jwbase::AppConfig().SetValue("main.Language", "EN-US");

  // Read empty: the category's picture near the top; and a list whose first batch is still due.
  appdata::RegisterDefaultSkinImages();
  jwtalk::FeedList empty(session.get());
  empty.resize(360, 500);
  empty.empty_image = jwbase::GetSkinImage("all_empty_en").image;
  empty.ShowMode(jwtalk::FeedList::kAllStories);
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents([&] { return empty.idle(); }, 10s));
  ASSERT_TRUE(testing_support::SaveWindowPng(empty, "feed_list_empty"));
  EXPECT_EQ(ctrls::FrameCount(empty), 2) << "the loading row until the first batch";
  ASSERT_TRUE(testing_support::SaveWindowPng(empty, "feed_list_loading"));
}

// The video story's window: a window that can stay on top, holding the video panel.
class VideoWindow final : public QWidget, public jwtalk::StayOnTopWindow {
 public:
  // On the platform window, as the story window does: new widget flags would hide it.
  void SetStayOnTop(bool on) override {
    on_top = on;
    windowHandle()->setFlag(Qt::WindowStaysOnTopHint, on);
  }
  bool on_top = false;
};

TEST_F(StoryItemScreens, TheVideoPanelPlaysAndShowsItsErrorWhenTheHostGoes) {
  if (!testing_support::InScreenChild()) {
    ASSERT_TRUE(testing_support::RunThisTestOnXvfb({.window_manager = true}));
    return;
  }
  const std::map<int64_t, Feed> pushed = PushedFeed(*service_, pump_, 58);
  const std::vector<Feed> stories = Pick(pushed, {110}, "templateen.txt");
  ASSERT_EQ(stories.size(), 1u);
  ASSERT_TRUE(jwtalk::VideoPageUrl(stories.front())) << stories.front().content;
  // The web engine's allocations do not pair up the way the sanitizer expects: the host runs
  // without those two checks (this process keeps them).
  const char* asan = std::getenv("ASAN_OPTIONS");
  ::setenv("ASAN_OPTIONS",
           (std::string(asan != nullptr ? asan : "") + ":new_delete_type_mismatch=0:detect_leaks=0")
               .c_str(),
           1);
  VideoWindow window;
  Paint(window, Qt::white);
  jwtalk::FeedVideoPannel panel;
  panel.setParent(&window);
  int reports = 0;
  panel.WhenAction = [&] {
    ++reports;
    panel.resize(panel.GetStdSize());
    window.resize(panel.GetStdSize());
    panel.UpdateLayout();  // a layout from inside one does nothing
  };
  panel.SetFeed(stories.front(), nullptr);
  EXPECT_EQ(panel.GetStdSize(), QSize(756, 634));
  ASSERT_NE(panel.browser(), nullptr);
  const auto use_built_host = [&] {
    panel.browser()->SetHostProgramForTesting(ZARN_BUILD_DIR "/bin/qxbrowser");
  };
  use_built_host();  // the host starts when the window shows
  EXPECT_EQ(panel.browser()->geometry(), QRect(2, 28, 730, 600));
  EXPECT_EQ(panel.hide_link()->pos(), QPoint(10, 2));
  EXPECT_TRUE(panel.small_picture().isHidden());
  window.show();
  EXPECT_EQ(panel.top_link().geometry().right(), panel.width() - 1 - 10);
  EXPECT_EQ(panel.top_link().y(), 6);
  EXPECT_EQ(panel.top_link().text(), "Top");
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents(
      [&] { return panel.browser()->HostPidForTesting() > 0; }, 20s));
  int loaded = 0;
  {
    ctrls::BrowserCtrl& player = *panel.browser();
    auto panels_own = std::move(player.WhenDocumentComplete);
    player.WhenDocumentComplete = [&loaded, panels_own](const std::string& url) {
      panels_own(url);
      ++loaded;
    };
  }
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents([&] { return loaded > 0; }, 60s))
      << "the player did not load the video page";
  // The host paints its popup over the player a moment after the document: the page's dark
  // ground shows in the player's top left corner, which the video's picture never covers (the
  // middle shows the picture once it has loaded, and on a busy machine it has by the first
  // frame). The picture is what the screen shows there, since raising the window (as the usual
  // picture helper does) would cover the popup.
  const auto screen_at = [&](QPoint local) {
    const QPoint at = panel.mapToGlobal(local);
    return window.screen()->grabWindow(0, at.x(), at.y(), 1, 1).toImage().pixelColor(0, 0);
  };
  const QPoint stage = panel.browser()->geometry().topLeft() + QPoint(20, 20);
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents(
      [&] { return screen_at(stage).lightness() < 100; }, 120s))
      << "the video page was not drawn in the player";
  const auto save_screen = [&](const std::string& name) {
    const QRect frame = window.frameGeometry();
    return testing_support::SavePng(
        window.screen()
            ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
            .toImage(),
        name);
  };
  ASSERT_TRUE(save_screen("feed_video_playing"));

  panel.top_link().WhenClick();
  EXPECT_TRUE(window.on_top);
  EXPECT_TRUE(panel.browser()->top_most());
  EXPECT_EQ(panel.top_link().text(), "Unstuck");
  panel.top_link().WhenClick();
  EXPECT_FALSE(window.on_top);
  EXPECT_EQ(panel.top_link().text(), "Top");

  // The host goes: the player with it, and the error text with its refresh link shows.
  // All of it: the web engine's own processes hold none of the host's channel open then.
  ::kill(-::getpgid(panel.browser()->HostPidForTesting()), SIGKILL);
  ASSERT_TRUE(
      testing_support::WaitUntilProcessingEvents([&] { return panel.player() == nullptr; }, 20s));
  EXPECT_TRUE(panel.error_text().isVisible());
  EXPECT_EQ(panel.error_text().x(), (panel.width() - 315) / 2) << "centred, 315 wide";
  EXPECT_EQ(panel.error_text().width(), 315);
  EXPECT_EQ(panel.error_text().y(), 150);
  ASSERT_TRUE(save_screen("feed_video_error"));
  panel.OnErrorLink("jw://other");
  EXPECT_EQ(panel.player(), nullptr);
  panel.OnErrorLink("jw://refresh");
  ASSERT_NE(panel.player(), nullptr);
  use_built_host();

  // "Hide video": the thumbnail's size and 26 x 4 more, the play picture centred in it.
  const int before = reports;
  panel.SetState(jwtalk::FeedVideoPannel::kThumbnail);
  EXPECT_EQ(panel.player(), nullptr);
  const QSize thumb = panel.small_picture().GetStdSize();
  EXPECT_EQ(panel.GetStdSize(), thumb + QSize(26, 4));
  EXPECT_EQ(panel.small_picture().pos(), QPoint(10, 4));
  EXPECT_TRUE(panel.hide_link()->isHidden());
  EXPECT_TRUE(panel.top_link().isHidden());
  EXPECT_EQ(panel.play_picture().width(), 38);
  EXPECT_GT(reports, before);
  const int settled = reports;
  panel.UpdateLayout();
  EXPECT_EQ(reports, settled) << "an unchanged size reports nothing";
  panel.OnLink("jw://video");
  EXPECT_EQ(panel.state(), jwtalk::FeedVideoPannel::kPlaying);
  EXPECT_NE(panel.player(), nullptr);
}

}  // namespace
}  // namespace feed_items_test
