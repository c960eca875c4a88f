// Pictures of story items for a person to look at, drawn on an X server of their own: the
// stories and notices the local service pushes, with the pictures its web half serves, in
// English and in Chinese; an item under the pointer; the actor menu; a story as a toast item.
#include "appdata/default_skin.h"
#include "appdata/menu_cmd.h"
#include "appdata/text_colors_and_menu.h"
#include "base/service_settings.h"
#include "feed/feed_ctrl.h"
#include "feed/feed_info_panel.h"
#include "feed/feed_notify_ctrl.h"
#include "feed/table_ctrl.h"
#include "feed_escapers.h"
#include "feed_items_env.h"
#include "skin/bind/menu_style.h"
#include "skin/bind/skin_items.h"
#include "skin/framework_colors.h"
#include "social/feed_session.h"
#include "social/feed_templates.h"
#include "storage/jid_convert.h"
#include "support/fixtures.h"
#include "support/screenshot.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

#include <QMenu>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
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

}  // namespace
}  // namespace feed_items_test
