// The local service's photo, video and note stories through the client's own readers, on both
// roads a story takes: the feed domain's items over the chat connection, and the web stream's
// posts made into items by the story templates. Each story names what its window opens, and
// the service has it: the photo in its album, the album, the note; a shared album and a shared
// note, which the web stream only knows as links, come as links there; every address on both
// roads is whole. A friend activity is one story of its kind on both roads. The note of
// blog.get is read in the reply's own names, and its script and onerror handler do not reach
// the page.

#include "base/jwapi/media_records.h"
#include "base/jwapi/rest_client.h"
#include "base/photo_downloader.h"
#include "feed/feed_video_pannel.h"
#include "local_service_stories.h"
#include "local_service_web.h"
#include "net/ssl_adapter.h"
#include "net/thread.h"
#include "net/xml_element.h"
#include "net/xmpp_client.h"
#include "photo/note_page.h"
#include "social/fb_data_manager.h"
#include "social/fb_user_config_info.h"
#include "social/feed.h"
#include "social/feed_data.h"
#include "social/feed_talk_extension.h"
#include "support/local_service.h"
#include "support/qt_application.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"
#include "talk/talk_pump.h"
#include "talk/xmpp_names.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace photo_test {
namespace {

using namespace std::chrono_literals;
using jwtalk::Feed;
using testing_support::LocalService;

class MediaStoriesOnLocalService : public ::testing::Test, public sigslot::has_slots<> {
 public:
  void OnItem(const std::string&, Feed* feed, std::vector<jwtalk::FeedReply>* replies) {
    const std::unique_ptr<Feed> owned_feed(feed);
    const std::unique_ptr<std::vector<jwtalk::FeedReply>> owned_replies(replies);
    (feed->id > 0 ? chat_items_ : chat_notices_).try_emplace(feed->id, *feed);
  }

 protected:
  static void SetUpTestSuite() {
    service_.Start({.half = LocalService::Half::kBoth, .peers = false});
  }
  static void TearDownTestSuite() { service_.Stop(); }

  void SetUp() override {
    ASSERT_TRUE(service_.Started());
    testing_support::EnsureQtApplication("photo_tests");
    saved_names_ =
        jwtalk::XmppServiceSettings{jwtalk::ServiceNamespacePrefix(), jwtalk::GroupChatDomain()};
    settings_ = std::make_unique<kerv::ScopedLocalServiceSettings>(*service_);
    jwtalk::SetXmppServiceSettings(jwtalk::XmppServiceSettings());
    net::SSLAdapter::SetExtraCaFile(service_->ca_cert().string());

    rest_.ApplyServiceSettings(jwbase::GetServiceSettings());
    rest_.SetUseOAuth(true);
    rest_.SetUserToken(std::to_string(LocalService::kDemoUid),
                       jwbase::SecretString(LocalService::kDemoPassword));
    ASSERT_EQ(kerv::OffUiThread([&] { return rest_.LoginOAuth(); }).code, 0);
  }
  void TearDown() override {
    pump_.reset();
    kerv::FBDataManager::Instance().Reset();
    kerv::FBUserConfigInfo::Instance().ClearAccessToken();
    kerv::FBUserConfigInfo::Instance().SetDataPath({});
    net::SSLAdapter::SetExtraCaFile({});
    jwtalk::SetXmppServiceSettings(saved_names_);
    settings_.reset();
  }

  // Every story of the data set as the feed domain pushes it after a feed request from 0.
  std::map<int64_t, Feed> ChatStories() {
    pump_ = std::make_unique<jwtalk::TalkPump>([](const std::string& host) {
      return host == "127.0.0.1" ? std::vector<std::string>{host} : std::vector<std::string>{};
    });
    pump_->AddExtension(std::make_unique<jwtalk::FeedTalkExtension>());
    net::XmppClientSettings login;
    login.set_user(LocalService::kDemoNode);
    login.set_pass(net::CryptString(LocalService::kDemoPassword));
    login.set_host(service_->Setting("chat_domain"));
    login.set_resource("pc");
    login.set_server(net::SocketAddress("127.0.0.1", service_->xmpp_plain_port()));
    pump_->Login(login);
    EXPECT_TRUE(WaitFor([&] { return pump_->GetState() == jwtalk::PUMP_ONLINE; }));
    auto stream = std::make_shared<jwtalk::FeedStream>(0);
    stream->SignalFeedItem.connect(this, &MediaStoriesOnLocalService::OnItem);
    pump_->PostPumpData(
        std::make_unique<jwtalk::FeedData>(stream, 0, 0, net::Thread::Current(), pump_.get()));
    EXPECT_TRUE(WaitFor([&] { return chat_items_.size() == 50; })) << chat_items_.size();
    return chat_items_;
  }

  static bool WaitFor(const std::function<bool()>& done) {
    return testing_support::WaitUntilProcessingEvents(done, 30s);
  }

  // The photos of `story`'s album that the service lists under `pids`.
  std::vector<jwbase::PhotoStruct> Photos(const Feed& story, const std::string& pids) {
    std::vector<jwbase::PhotoStruct> photos;
    const int64_t owner = story.ownerid != 0 ? story.ownerid : story.actor;
    EXPECT_EQ(kerv::OffUiThread(
                  [&] { return rest_.GetPhotos(photos, owner, story.albumid, pids, 1, 100); }),
              0);
    return photos;
  }
  // The service answers `url` with a picture.
  static bool IsPicture(const std::string& url) {
    return kerv::OffUiThread([&] { return jwbase::GetUrlText(url); }).starts_with("\x89PNG");
  }
  jwapi::BlogStruct Note(int64_t id, int64_t uid) {
    jwapi::BlogStruct blog;
    EXPECT_EQ(kerv::OffUiThread([&] { return rest_.GetBlog(blog, id, uid); }), 0);
    return blog;
  }

  // What the story's window opens, looked up at the service.
  void ExpectTheServiceHasWhatItOpens(const Feed& story, const std::string& road) {
    SCOPED_TRACE(road + " story " + std::to_string(story.id) + ", kind " +
                 std::to_string(story.stype));
    switch (story.stype) {
      case 701:
      case 704:
      case 103: {
        const int64_t pid = story.stype == 701 ? story.objid : story.photoid;
        ASSERT_NE(pid, 0);
        EXPECT_NE(story.albumid, 0);
        EXPECT_TRUE(IsPicture(story.bigimage)) << story.bigimage;
        EXPECT_TRUE(IsPicture(story.image)) << story.image;
        const auto photos = Photos(story, std::to_string(pid));
        ASSERT_EQ(photos.size(), 1U);
        EXPECT_EQ(photos[0].pid, std::to_string(pid));
        if (story.stype == 103) {
          EXPECT_NE(story.ownerid, 0) << "a shared photo names its album's owner";
        }
        break;
      }
      case 702:
      case 703: {
        ASSERT_EQ(story.pids.size(), story.stype == 702 ? 3U : 4U);
        ASSERT_EQ(story.bigimages.size(), story.pids.size());
        EXPECT_TRUE(IsPicture(story.bigimages.back())) << story.bigimages.back();
        const auto photos = Photos(story, "");
        std::set<std::string> listed;
        for (const jwbase::PhotoStruct& photo : photos) {
          listed.insert(photo.pid);
        }
        for (const std::string& pid : story.pids) {
          EXPECT_TRUE(listed.contains(pid)) << pid;
        }
        break;
      }
      case 104: {
        EXPECT_TRUE(IsPicture(story.image)) << "the album's cover: " << story.image;
        std::vector<jwapi::AlbumInfo> albums;
        kerv::OffUiThread(
            [&] { return rest_.GetAlbums(albums, story.ownerid, std::to_string(story.albumid)); });
        ASSERT_EQ(albums.size(), 1U);
        EXPECT_EQ(albums[0].aid, story.albumid);
        EXPECT_EQ(albums[0].error, 0);
        break;
      }
      case 110: {
        const std::optional<std::string> page = jwtalk::VideoPageUrl(story);
        ASSERT_TRUE(page) << "the player's page: " << story.content;
        EXPECT_TRUE(page->starts_with(service_->web_url() + "video/")) << *page;
        EXPECT_FALSE(story.mediaurl.empty());
        break;
      }
      case 102: {
        ASSERT_NE(story.blogid, 0);
        ASSERT_NE(story.ownerid, 0);
        const jwapi::BlogStruct note = Note(story.blogid, story.ownerid);
        EXPECT_EQ(note.error, 0);
        EXPECT_EQ(note.uid, story.ownerid);
        EXPECT_NE(note.content.find("class=\"video\""), std::string::npos);
        break;
      }
      case 601:
        EXPECT_NE(story.id, 0) << "the note's id";
        EXPECT_FALSE(story.targeturl.empty());
        break;
      default:
        break;
    }
  }

  static inline kerv::SuiteWebService service_;
  std::unique_ptr<kerv::ScopedLocalServiceSettings> settings_;
  jwtalk::XmppServiceSettings saved_names_;
  jwapi::RestClient rest_;
  std::unique_ptr<jwtalk::TalkPump> pump_;
  std::map<int64_t, Feed> chat_items_;
  std::map<int64_t, Feed> chat_notices_;  // pushed with the stories
};

// The address-like texts of a story's content (a "/" and no blank), by the element that holds
// them.
void CollectAddresses(const net::XmlElement& element,
                      std::vector<std::pair<std::string, std::string>>& found) {
  if (element.FirstElement() == nullptr) {
    const std::string text = element.BodyText();
    if (text.find('/') != std::string::npos && text.find(' ') == std::string::npos) {
      found.emplace_back(element.Name().LocalPart(), text);
    }
    return;
  }
  for (const net::XmlElement* child = element.FirstElement(); child != nullptr;
       child = child->NextElement()) {
    CollectAddresses(*child, found);
  }
}

std::set<int> Kinds(const std::map<int64_t, Feed>& stories) {
  std::set<int> kinds;
  for (const auto& [id, story] : stories) {
    kinds.insert(story.stype);
  }
  return kinds;
}

TEST_F(MediaStoriesOnLocalService, EveryMediaKindOfTheChatRoadNamesWhatTheServiceHas) {
  std::map<int64_t, Feed> stories = ChatStories();
  for (auto& [id, story] : stories) {
    ASSERT_TRUE(story.ParseContent()) << story.content;
    ExpectTheServiceHasWhatItOpens(story, "chat");
  }
  const std::set<int> kinds = Kinds(stories);
  for (const int kind : {701, 702, 703, 704, 102, 103, 104, 107, 110, 601}) {
    EXPECT_TRUE(kinds.contains(kind)) << kind;
  }
}

TEST_F(MediaStoriesOnLocalService, TheWebStreamGivesThePhotoVideoAndNoteKindsItKnows) {
  const std::map<int64_t, Feed> chat = ChatStories();
  std::map<int64_t, Feed> stories = kerv::WebStreamStories(*service_);
  ASSERT_EQ(stories.size(), chat.size());
  for (auto& [id, story] : stories) {
    ASSERT_TRUE(story.ParseContent()) << story.content;
    ExpectTheServiceHasWhatItOpens(story, "web");
    // A photo, share or note has one kind on both roads; the stream knows no shared album or
    // note.
    const Feed& by_chat = chat.at(id);
    if (by_chat.type == 1 || by_chat.type == 6 || by_chat.type == 7) {
      EXPECT_EQ(story.stype, by_chat.stype == 104 || by_chat.stype == 102 ? 107 : by_chat.stype)
          << id;
    }
  }
}

// The service sends whole addresses, as the real one does: every picture and page a story of
// either road names, and every notice's link.
TEST_F(MediaStoriesOnLocalService, EveryAddressOfEveryStoryIsWholeOnBothRoads) {
  const std::map<int64_t, Feed> chat = ChatStories();
  const std::map<int64_t, Feed> web = kerv::WebStreamStories(*service_);
  size_t checked = 0;
  for (const auto& [road, stories] : {std::pair{"chat", &chat}, std::pair{"web", &web}}) {
    for (const auto& [id, story] : *stories) {
      const auto content = net::XmlElement::ForStr(story.content);
      ASSERT_TRUE(content) << story.content;
      std::vector<std::pair<std::string, std::string>> addresses;
      CollectAddresses(*content, addresses);
      for (const auto& [element, address] : addresses) {
        EXPECT_TRUE(kerv::IsWholeServiceAddress(*service_, address))
            << road << " story " << id << ", " << element;
      }
      checked += addresses.size();
    }
  }
  EXPECT_GT(checked, 2 * chat.size()) << "the stories name their pictures and pages";
  ASSERT_FALSE(chat_notices_.empty());
  for (const auto& [id, notice] : chat_notices_) {
    EXPECT_TRUE(kerv::IsWholeServiceAddress(*service_, notice.link)) << "notice " << id;
  }
}

// A friend activity of the chat feed is the same story in the web stream: the stream's post is
// classified by its text as the same kind, under the same key (so that a session stores it
// once), with the same actor, object and page. No activity is left to the web stream's status kind.
TEST_F(MediaStoriesOnLocalService, EveryFriendActivityIsOneStoryOfItsKindOnBothRoads) {
  const std::map<int64_t, Feed> chat = ChatStories();
  const std::map<int64_t, Feed> web = kerv::WebStreamStories(*service_);
  std::set<int> kinds;
  for (const auto& [id, by_chat] : chat) {
    if (by_chat.type != 2) {
      continue;
    }
    SCOPED_TRACE("story " + std::to_string(id) + ", kind " + std::to_string(by_chat.stype));
    ASSERT_TRUE(web.contains(id));
    Feed chat_story = by_chat;
    Feed web_story = web.at(id);
    ASSERT_TRUE(chat_story.ParseContent()) << chat_story.content;
    ASSERT_TRUE(web_story.ParseContent()) << web_story.content;
    EXPECT_EQ(web_story.type, 2);
    EXPECT_EQ(web_story.stype, chat_story.stype);
    EXPECT_EQ(web_story.biz, chat_story.biz);
    EXPECT_EQ(web_story.actor, chat_story.actor);
    EXPECT_EQ(web_story.actorname, chat_story.actorname);
    EXPECT_FALSE(chat_story.title.empty());
    EXPECT_EQ(web_story.title, chat_story.title);
    EXPECT_EQ(web_story.targeturl, chat_story.targeturl);
    kinds.insert(chat_story.stype);
  }
  EXPECT_EQ(kinds, (std::set<int>{201, 202, 203, 204, 205, 206}));
  for (const auto& [id, story] : web) {
    if (story.stype == 502) {
      Feed status = story;
      ASSERT_TRUE(status.ParseContent());
      EXPECT_FALSE(status.statusraw.empty()) << "an empty status: story " << id;
    }
  }
}

TEST_F(MediaStoriesOnLocalService, BlogGetGivesTheNoteInItsOwnNamesAndItsScriptsNeverRun) {
  const std::map<int64_t, Feed> chat = ChatStories();
  const Feed* shared = nullptr;
  for (const auto& [id, story] : chat) {
    if (story.stype == 102) {
      shared = &story;
    }
  }
  ASSERT_NE(shared, nullptr);
  Feed share = *shared;
  ASSERT_TRUE(share.ParseContent());
  const jwapi::BlogStruct note = Note(share.blogid, share.ownerid);
  EXPECT_EQ(note.id, share.blogid);
  EXPECT_FALSE(note.name.empty());
  EXPECT_EQ(note.headurl, service_->web_url() + "picture/" + std::to_string(note.uid) + ".png");
  EXPECT_GT(note.view_count, 0);
  EXPECT_EQ(note.visible, 99);
  for (const jwapi::BlogStruct::Entry& comment : note.comments) {
    EXPECT_NE(comment.uid, 0);
    EXPECT_FALSE(comment.content.empty());
  }
  EXPECT_NE(note.content.find("onerror="), std::string::npos);
  EXPECT_NE(note.content.find("<script"), std::string::npos);

  const std::string resources = service_->Setting("resource_host");
  const std::string page = jwtalk::BuildNotePage(note.content, resources);
  EXPECT_EQ(page.find("onerror"), std::string::npos);
  EXPECT_EQ(page.find("SCRIPT RAN"), std::string::npos);
  EXPECT_NE(page.find("We walked from the old bridge"), std::string::npos);
  EXPECT_NE(page.find("<iframe src=\"" + resources + "/showflash.html#http://"), std::string::npos);
  EXPECT_NE(page.find("<iframe src=\"" + resources + "/showaudio.html#http://"), std::string::npos);
  // Everything the page loads from the resource host is there.
  for (const char* file : {"/blog_reset.css", "/layout.css", "/blog.css", "/blog_reset.js",
                           "/showflash.html", "/showaudio.html", "/audio.png"}) {
    EXPECT_FALSE(kerv::OffUiThread([&] { return jwbase::GetUrlText(resources + file); }).empty())
        << file;
  }

  // An unknown note is the service's error, read as such.
  const jwapi::BlogStruct missing = Note(share.blogid + 1000, share.ownerid);
  EXPECT_EQ(missing.error, 210);
  EXPECT_TRUE(missing.content.empty());
}

}  // namespace
}  // namespace photo_test
