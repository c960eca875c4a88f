// Every kind of story the local service pushes, through the shipped templates of each language
// and the story layout: the actor's name as a link to the actor's profile, the kind's own text,
// and the pictures of picture kinds at addresses the service serves. A friend activity of the
// web stream shows what the same story of the chat feed shows.
#include "base/image_downloader.h"
#include "base/service_settings.h"
#include "feed/table_ctrl.h"
#include "feed_escapers.h"
#include "feed_items_env.h"
#include "local_service_stories.h"
#include "local_service_web.h"
#include "net/ssl_adapter.h"
#include "social/fb_data_manager.h"
#include "social/fb_user_config_info.h"
#include "social/feed.h"
#include "social/feed_templates.h"
#include "support/fixtures.h"
#include "support/local_service.h"
#include "support/qt_application.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"
#include "talk/talk_pump.h"
#include "talk/xmpp_names.h"
#include "ui/aic_data.h"
#include "ui/rich_object.h"

#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace jwtalk {
namespace {

using testing_support::LocalService;

// What one laid-out story shows: its text, its links and its pictures' sources, over all cells.
struct Shown {
  QString text;
  std::vector<std::string> links;
  std::vector<std::string> pictures;
};

void Collect(const QTextDocument& doc, Shown& shown) {
  shown.text += doc.toPlainText();
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextCharFormat format = it.fragment().charFormat();
      if (format.isAnchor() && !format.anchorHref().isEmpty()) {
        shown.links.push_back(format.anchorHref().toStdString());
      }
    }
  }
  ui::ForEachRichObject(doc, [&](ui::RichObject& object, int) {
    if (const auto data = ui::ReadAicData(object.data().data.toStdString())) {
      shown.pictures.push_back(data->source);
    }
  });
}

// `arrived` laid out as the feeds tab lays it out, with the HTML template of its kind from
// `templates`.
Shown Show(const FeedTemplates& templates, const Feed& arrived) {
  Feed story = arrived;
  std::vector<FeedReply> replies;
  Shown shown;
  EXPECT_TRUE(templates.ApplyTemplates(story, replies));
  std::string html;
  EXPECT_TRUE(story.Render(html, "CONTENT"));
  TableCtrl table;
  table.SetHtml(html.c_str());
  EXPECT_GT(table.GetCellCount(), 0) << "the template is no story markup:\n" << html;
  for (int i = 0; i < table.GetCellCount(); ++i) {
    Collect(*table.GetCell(i)->document(), shown);
  }
  return shown;
}

const char* const kTemplateFiles[] = {"templateen.txt", "template.txt", "templatetw.txt"};

class StoryKinds : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new testing_support::TempDir();
    service_ = new LocalService(dir_->path() / "service", {.peers = false});
    started_ = service_->Start();
  }
  static void TearDownTestSuite() {
    delete service_;
    delete dir_;
  }

  void SetUp() override {
    ASSERT_TRUE(started_) << "the local service did not start:\n" << service_->ReadOutput();
    testing_support::EnsureQtApplication("feed_tests");
    TestEscapers();
    RegisterTableCtrlType();
    settings_ = std::make_unique<kerv::ScopedLocalServiceSettings>(*service_);
    saved_names_ = XmppServiceSettings{ServiceNamespacePrefix(), GroupChatDomain()};
    SetXmppServiceSettings(XmppServiceSettings());
  }
  void TearDown() override {
    pump_.reset();
    kerv::FBDataManager::Instance().Reset();
    kerv::FBUserConfigInfo::Instance().ClearAccessToken();
    kerv::FBUserConfigInfo::Instance().SetDataPath({});
    net::SSLAdapter::SetExtraCaFile({});
    settings_.reset();
    SetXmppServiceSettings(saved_names_);
  }

  // The service's 50 stories, by id.
  std::map<int64_t, Feed> AllStories() {
    std::map<int64_t, Feed> stories = feed_items_test::PushedFeed(*service_, pump_, 58);
    std::erase_if(stories, [](const auto& item) { return item.first < 0; });
    EXPECT_EQ(stories.size(), 50u);
    return stories;
  }

  static testing_support::TempDir* dir_;
  static LocalService* service_;
  static bool started_;
  std::unique_ptr<kerv::ScopedLocalServiceSettings> settings_;
  XmppServiceSettings saved_names_;
  std::unique_ptr<TalkPump> pump_;
};

testing_support::TempDir* StoryKinds::dir_ = nullptr;
LocalService* StoryKinds::service_ = nullptr;
bool StoryKinds::started_ = false;

// The pictures each picture kind shows: one photo, three, the album's four, a shared album's
// photo, a shared album's cover and a shared video's still.
int PicturesOf(int stype) {
  static const std::map<int, int> kPictures = {{103, 1}, {104, 1}, {110, 1}, {701, 1},
                                               {702, 3}, {703, 4}, {704, 1}};
  const auto it = kPictures.find(stype);
  return it == kPictures.end() ? 0 : it->second;
}

TEST_F(StoryKinds, EveryShippedKindShowsTheActorsLinkItsTextAndItsPicturesInEveryLanguage) {
  const std::map<int64_t, Feed> stories = AllStories();
  const std::set<int> shipped = {102, 103, 104, 107, 110, 201, 202, 203, 204,
                                 205, 206, 502, 601, 701, 702, 703, 704};
  std::set<int> kinds;
  for (const auto& [id, story] : stories) {
    kinds.insert(story.stype);
  }
  EXPECT_EQ(kinds, shipped) << "the service has stories of every shipped kind";

  std::set<std::string> sources;
  for (const char* file : kTemplateFiles) {
    const auto templates =
        FeedTemplates::FromFile((testing_support::FixturePath("../../data") / file).string());
    std::set<int> checked;
    for (const auto& [id, arrived] : stories) {
      if (!checked.insert(arrived.stype).second) {
        continue;  // one story of each kind
      }
      SCOPED_TRACE(std::string(file) + ", story " + std::to_string(id) + ", kind " +
                   std::to_string(arrived.stype));
      const Shown shown = Show(*templates, arrived);
      Feed story = arrived;
      ASSERT_TRUE(story.ParseContent());
      EXPECT_TRUE(shown.text.contains(QString::fromStdString(story.actorname)))
          << shown.text.toStdString();
      EXPECT_TRUE(shown.text.contains(
          QString::fromStdString(story.stype == 502 ? story.statusraw : story.title)))
          << shown.text.toStdString();
      const std::string profile =
          "http://www.social.example/profile.do?id=" + std::to_string(story.actor);
      EXPECT_NE(std::find(shown.links.begin(), shown.links.end(), profile), shown.links.end())
          << "the actor's name links to the profile";
      ASSERT_EQ(static_cast<int>(shown.pictures.size()), PicturesOf(story.stype));
      for (const std::string& source : shown.pictures) {
        EXPECT_TRUE(source.starts_with(service_->web_url())) << source;
        sources.insert(source);
      }
    }
  }
  // And the web half serves them.
  for (const std::string& source : sources) {
    const auto entry = jwbase::GetCachedImageDownloader().Get(source);
    EXPECT_TRUE(testing_support::WaitUntilProcessingEvents([&] { return !entry->image.isNull(); },
                                                           std::chrono::seconds(10)))
        << source;
  }
}

// A friend activity of the web stream, its post made into a story by the story templates, shows
// what the same story of the chat feed shows, in every language: the actor, what the activity
// is about and its links.
TEST_F(StoryKinds, EveryFriendActivityOfTheWebStreamShowsWhatTheChatFeedShows) {
  const std::map<int64_t, Feed> chat = AllStories();
  net::SSLAdapter::SetExtraCaFile(service_->ca_cert().string());
  const std::map<int64_t, Feed> web = kerv::WebStreamStories(*service_);
  for (const char* file : kTemplateFiles) {
    const auto templates =
        FeedTemplates::FromFile((testing_support::FixturePath("../../data") / file).string());
    std::set<int> kinds;
    for (const auto& [id, by_chat] : chat) {
      if (by_chat.type != 2) {
        continue;
      }
      SCOPED_TRACE(std::string(file) + ", story " + std::to_string(id) + ", kind " +
                   std::to_string(by_chat.stype));
      ASSERT_TRUE(web.contains(id));
      ASSERT_EQ(web.at(id).stype, by_chat.stype);
      const Shown chat_shown = Show(*templates, by_chat);
      const Shown web_shown = Show(*templates, web.at(id));
      EXPECT_EQ(web_shown.text, chat_shown.text);
      EXPECT_EQ(web_shown.links, chat_shown.links);
      EXPECT_EQ(web_shown.pictures, chat_shown.pictures);
      EXPECT_EQ(static_cast<int>(web_shown.pictures.size()), PicturesOf(by_chat.stype));
      kinds.insert(by_chat.stype);
    }
    EXPECT_EQ(kinds.size(), 6u) << "201 to 206";
  }
}

// A story from the chat side has the number of its post on the web side, so that its comment
// list asks for the comments of its own post ("<actor without sign>_<id>").
TEST_F(StoryKinds, AChatStoryHasTheNumberOfItsPost) {
  for (const auto& [id, story] : AllStories()) {
    // The key is the post id, the sub-kind and the actor.
    const std::string post = story.biz.substr(0, story.biz.rfind('_', story.biz.rfind('_') - 1));
    EXPECT_EQ(post, std::to_string(-story.actor) + "_" + std::to_string(id)) << story.biz;
  }
}

}  // namespace
}  // namespace jwtalk
