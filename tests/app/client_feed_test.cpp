// The Client's feed session on the local service: signed on with the demo account under its
// chat node, the own vCard and the roster name the user and the friends, the feed request of
// the sign-on brings every demo story into the account's real feed database, a story's actor
// menu unfriends and befriends at the chat server, and log-out drops the session.
#include "app/client.h"
#include "app/feed_session_adapter.h"
#include "app/feed_template_files.h"
#include "app_test_support.h"
#include "base/service_settings.h"
#include "client_test_support.h"
#include "config/config_impl.h"
#include "config/user_config_manager.h"
#include "contacts/contacts_client.h"
#include "feed/feed_ctrl.h"
#include "feed/feed_list.h"
#include "feed/feed_share_window.h"
#include "feed/feed_story_window.h"
#include "feed/feed_views_client.h"
#include "net/ssl_adapter.h"
#include "photo/blog_feed_ctrl.h"
#include "photo/blog_feed_window.h"
#include "photo/feed_image_pannel.h"
#include "photo/feed_multi_image_pannel.h"
#include "photo/image_view_manager.h"
#include "photo/pic_video_feed_window.h"
#include "storage/data_manager.h"
#include "storage/jid_convert.h"
#include "storage/user_account_store.h"
#include "support/fixtures.h"
#include "support/local_service.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"
#include "talk/talk_pump.h"
#include "talk/xmpp_names.h"

#include <QApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QObject>
#include <QUrl>

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>

namespace jwtalk {
namespace {

using namespace std::chrono_literals;
using testing_support::LocalService;

// The demo set's 50 stories, each under a key of its own: several stories of one kind by one
// friend are kept apart.
constexpr int64_t kDemoStoryRows = 50;

class ClientFeedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(service_.Start()) << "the local service did not start:\n" << service_.ReadOutput();
    UseFreshFolders(dir_.path() / "home");
    saved_settings_ = jwbase::GetServiceSettings();
    jwbase::ServiceSettings settings = saved_settings_;
    settings.chat_domain = service_.Setting("chat_domain");
    settings.namespace_prefix = service_.Setting("namespace_prefix");
    settings.group_chat_domain = service_.Setting("group_chat_domain");
    settings.feed_domain = service_.Setting("feed_domain");
    jwbase::SetServiceSettings(settings);
    saved_names_ = XmppServiceSettings{ServiceNamespacePrefix(), GroupChatDomain()};
    SetXmppServiceSettings(XmppServiceSettings());
    net::SSLAdapter::SetExtraCaFile(service_.ca_cert().string());
    jwbase::AppConfig().SetValue("main.host", service_.Setting("chat_domain"));
    jwbase::AppConfig().SetValue("main.server", "127.0.0.1");
    jwbase::AppConfig().SetValue("main.port", service_.xmpp_plain_port());
    GetUserAccountStore().CreateTable((dir_.path() / "home" / "data").string());
    // Start-up's copy of the shipped templates, which the session renders the stories with.
    const auto templates =
        std::filesystem::path(FeedSession::GetTemplateFilePath("x")).parent_path();
    std::filesystem::create_directories(templates);
    ASSERT_EQ(InstallFeedTemplates(testing_support::FixturePath("../../data").string(),
                                   templates.string()),
              3);
  }
  void TearDown() override {
    client_.reset();
    net::SSLAdapter::SetExtraCaFile({});
    jwbase::SetServiceSettings(saved_settings_);
    SetXmppServiceSettings(saved_names_);
  }

  Client& MakeClient() {
    ClientParts parts;
    parts.resolver = [](const std::string& host) {
      return host == "127.0.0.1" ? std::vector<std::string>{host} : std::vector<std::string>{};
    };
    parts.scheduler = [this](QObject*) {
      auto scheduler = std::make_unique<FakeScheduler>();
      clock_ = scheduler.get();
      return scheduler;
    };
    parts.network_present = [] { return true; };
    parts.feed_session = MakeFeedSession;
    parts.notify_session = [this](Client&) {
      auto notify = std::make_unique<FakeNotifySession>();
      notify_ = notify.get();
      return notify;
    };
    client_ = std::make_unique<Client>(std::move(parts));
    client_->Start(false, false, "");
    return *client_;
  }

  // The demo account's stories (positive ids) in the feed database file.
  static int64_t StoredStories(const DataManager& data) {
    return QueryInt(data, "SELECT COUNT(*) FROM feed WHERE id > 0");
  }
  static int64_t QueryInt(const DataManager& data, const std::string& sql) {
    const auto db = data.OpenFeedDb();
    if (!db) {
      return -1;
    }
    SQLite::Statement query(*db, sql);
    return query.executeStep() ? query.getColumn(0).getInt64() : -1;
  }

  // The demo account's roster as the service's chat server stored it.
  std::string StoredDemoRoster() const {
    const auto folder = service_.state() / "prosody" / "data";
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
      // The server writes a name's every byte but letters and digits as %xx: "-" is %2d.
      if (entry.path().parent_path().filename() == "roster" &&
          entry.path().filename() == "%2d" + std::to_string(LocalService::kDemoUid) + ".dat") {
        std::ifstream in(entry.path(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
      }
    }
    return {};
  }

  static bool WaitFor(const std::function<bool()>& done) {
    return testing_support::WaitUntilProcessingEvents(done, 30s);
  }

  testing_support::TempDir dir_;
  LocalService service_{dir_.path() / "service",
                        {.half = LocalService::Half::kChatOnly, .peers = false}};
  jwbase::ServiceSettings saved_settings_;
  XmppServiceSettings saved_names_;
  std::unique_ptr<Client> client_;
  FakeScheduler* clock_ = nullptr;
  FakeNotifySession* notify_ = nullptr;  // owned by the client
};

TEST_F(ClientFeedTest, SignOnNamesTheUserAndStoresEveryDemoStoryAndLogOutDropsTheSession) {
  Client& client = MakeClient();
  const std::string uid = LocalService::kDemoNode;
  // The log-in panel's start: the account's model and its feed session, before the log-in.
  ASSERT_TRUE(client.CheckStart(uid));
  EXPECT_EQ(client.GetUserConfig().Uid(), -LocalService::kDemoUid) << "the user's settings";
  ASSERT_NE(client.GetDataManager(), nullptr);
  FeedSessionPort* feed = client.GetFeedSession();
  ASSERT_NE(feed, nullptr);
  EXPECT_EQ(feed->NewestFeedId(), 0) << "a fresh account stores nothing yet";
  // Its new stories become toasts.
  ASSERT_NE(notify_, nullptr);
  EXPECT_EQ(notify_->attached, std::vector<FeedSession*>{feed->Session()});

  LoginInfo login;
  login.name = uid;
  login.jid = UidToJidText(uid);
  login.password = jwbase::SecretString(LocalService::kDemoPassword);
  ASSERT_TRUE(client.LogIn(login));
  ASSERT_TRUE(clock_->Has(Client::kLoginDelayTimer));
  clock_->Fire(Client::kLoginDelayTimer);
  ASSERT_TRUE(WaitFor([&] { return client.GetPumpState() == PUMP_ONLINE; }));
  EXPECT_EQ(client.GetSelfUid(), uid);
  // The story views reach the client through the session.
  FeedSession* const session = feed->Session();
  FeedViewsClient* views = GetFeedViewsClient(session);
  ASSERT_NE(views, nullptr) << "the client registers the views' client with its feed session";
  EXPECT_TRUE(views->GetContactsClient().GetOwnJid().starts_with(UidToJidText(uid)))
      << views->GetContactsClient().GetOwnJid();
  const DataManager& data = *client.GetDataManager();
  ASSERT_TRUE(WaitFor([&] { return data.GetSelf()->GetDisplayName() == "Demo User"; }))
      << "the own vCard names the user: " << data.GetSelf()->GetDisplayName();
  // The roster: the first friend of the data set under its node, with its own name.
  const net::Jid first_friend(UidToJidText("-" + std::to_string(LocalService::kDemoUid + 1)));
  ASSERT_TRUE(WaitFor([&] { return data.FindBuddy(first_friend) != nullptr; }));
  EXPECT_EQ(data.FindBuddy(first_friend)->GetDisplayName(), "Alice Walker");
  // The feed request follows the roster by a minute.
  ASSERT_TRUE(WaitFor([&] { return clock_->Has(Client::kFeedQueryTimer); }));
  clock_->Fire(Client::kFeedQueryTimer);

  ASSERT_TRUE(WaitFor([&] { return StoredStories(data) == kDemoStoryRows; }))
      << StoredStories(data) << " stories stored in " << data.GetFeedDbPath();
  EXPECT_EQ(QueryInt(data, "SELECT COUNT(*) FROM feed WHERE id > 0 AND actor >= 0"), 0)
      << "a story's actor is the friend's node, as the block list and the read marks look it up";
  const int64_t newest = QueryInt(data, "SELECT max(id) FROM feed WHERE id > 0");
  EXPECT_EQ(feed->NewestFeedId(), newest) << "the next request starts after them";
  // A story missing below the id the service last reported: the next request starts below it.
  ASSERT_TRUE(client.GetUserConfig().SetUserValue("feed-last-id", newest));
  EXPECT_EQ(feed->NewestFeedId(), newest) << "nothing missing";
  data.OpenFeedDb()->exec("DELETE FROM feed WHERE id = " + std::to_string(newest));
  EXPECT_EQ(feed->NewestFeedId(), QueryInt(data, "SELECT max(id) FROM feed WHERE id > 0"));
  EXPECT_LT(feed->NewestFeedId(), newest);

  // A list of the feeds tab on the session, as the main panel registers it.
  FeedList list(session);
  client.RegisterFeedList(list);
  list.ShowMode(FeedList::kAllStories);
  ASSERT_TRUE(WaitFor([&] { return list.idle(); }));
  EXPECT_FALSE(list.Items().empty());

  // A stored story opens in its window through the session, as the feeds tab opens it; the
  // window's share dialogs are the views' and go with the session.
  Feed story;
  ASSERT_TRUE(session->GetFeed(
      session->GetBizById(QueryInt(data, "SELECT max(id) FROM feed WHERE id > 0")), story));
  ASSERT_TRUE(session->ShowFeed(story));
  ASSERT_TRUE(WaitFor([&] { return session->FindFeedWindow(story.biz); }));
  ASSERT_NE(views->ShareWindows(), nullptr);
  views->ShareWindows()->GetShareWindow(story, session)->Present();
  EXPECT_NE(views->ShareWindows()->Find(story.biz), nullptr);

  // The actor menu of a friend's story: removing the friend goes to the chat server as the
  // contact list's removal does, and asking the stranger she then is for friendship too.
  {
    const std::string alice = UidToJidText("-" + std::to_string(LocalService::kDemoUid + 1));
    ASSERT_NE(StoredDemoRoster().find(alice), std::string::npos) << StoredDemoRoster();
    Feed by_alice;
    by_alice.id = 999;
    by_alice.biz = "s_999_502_-100001";
    by_alice.stype = 502;
    by_alice.actor = -(LocalService::kDemoUid + 1);
    FeedCtrl item(by_alice, session);
    item.OnActorMenu(5);
    ASSERT_TRUE(WaitFor([&] { return StoredDemoRoster().find(alice) == std::string::npos; }))
        << StoredDemoRoster();
    // She stays in the model as a stranger, whose menu asks her for friendship.
    ASSERT_TRUE(WaitFor([&] {
      const Buddy* buddy = data.FindBuddy(net::Jid(alice));
      return buddy != nullptr && !data.IsFriend(buddy);
    }));
    item.OnActorMenu(6);
    EXPECT_TRUE(WaitFor([&] {
      const std::string roster = StoredDemoRoster();
      return roster.find(alice) != std::string::npos &&
             roster.find("subscribe") != std::string::npos;
    })) << "the friendship asked for is not in the roster:\n"
        << StoredDemoRoster();
  }

  ASSERT_TRUE(client.Logout());
  ASSERT_TRUE(WaitFor([&] { return client.GetPumpState() == PUMP_CLOSED; }));
  ASSERT_TRUE(WaitFor([&] { return client.GetDataManager() == nullptr; }));
  EXPECT_EQ(client.GetFeedSession(), nullptr);
  // The list let go of the session before it went: no items (they pointed at it too), no
  // timers, and its ticks ask nothing.
  EXPECT_EQ(list.session(), nullptr);
  EXPECT_TRUE(list.Items().empty());
  EXPECT_TRUE(list.idle());
  list.RunRefreshForTesting();
  list.RunFillTickForTesting();
  EXPECT_TRUE(list.Items().empty());
  ASSERT_FALSE(notify_->attached.empty());
  EXPECT_EQ(notify_->attached.back(), nullptr) << "the toasts let go of the session before it goes";
  EXPECT_EQ(GetFeedViewsClient(session), nullptr) << "and so does the views' client";
}

// The story window the session opened for `biz`; null when none is open.
FeedStoryWindow* OpenedStoryWindow(const std::string& biz) {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* window = dynamic_cast<FeedStoryWindow*>(widget);
    if (window != nullptr && window->biz() == biz && window->isVisible()) {
      return window;
    }
  }
  return nullptr;
}

TEST_F(ClientFeedTest, PhotoAndVideoStoriesOpenInTheMediaWindowsWithTheClientsViewer) {
  Client& client = MakeClient();
  ASSERT_TRUE(client.CheckStart(LocalService::kDemoNode));
  FeedSession* session = client.GetFeedSession()->Session();
  struct Case {
    int stype;
    bool picture;
    bool pages;
    bool video;
  };
  const Case cases[] = {{701, true, false, false},  {702, true, true, false},
                        {104, true, false, false},  {110, false, false, true},
                        {601, false, false, false}, {502, false, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stype);
    Feed story;
    story.id = 1;
    story.type = c.stype / 100;
    story.stype = c.stype;
    story.biz = "media_" + std::to_string(c.stype);
    story.albumid = 77;
    ASSERT_TRUE(story.IsKnownKind());
    session->OpenStory(story);
    FeedStoryWindow* window = OpenedStoryWindow(story.biz);
    ASSERT_NE(window, nullptr);
    auto* picture = dynamic_cast<PicFeedWindow*>(window);
    EXPECT_EQ(picture != nullptr, c.picture);
    EXPECT_EQ(dynamic_cast<VideoFeedWindow*>(window) != nullptr, c.video);
    EXPECT_EQ(dynamic_cast<BlogFeedWindow*>(window) != nullptr, c.stype == 601);
    // A shared note's item shows the note itself.
    EXPECT_EQ(dynamic_cast<SharedNoteFeedWindow*>(window) != nullptr, c.stype == 102);
    EXPECT_EQ(dynamic_cast<BlogFeedCtrlBase*>(&window->story_ctrl()) != nullptr, c.stype == 102);
    if (picture != nullptr) {
      EXPECT_EQ(dynamic_cast<FeedMultiImagePannel*>(&picture->content_pannel()) != nullptr,
                c.pages);
      // Its panel reaches the client's own viewer.
      if (c.stype == 701) {
        dynamic_cast<FeedImagePannel&>(picture->content_pannel()).OpenViewer();
        EXPECT_NE(client.GetImageViewer().current(), nullptr);
        client.GetImageViewer().CloseViewer();
      }
    }
  }
}

// Each kind of the demo stories opens in its window with the story's title in the caption, as
// the feeds tab opens them.
TEST_F(ClientFeedTest, EachKindOfDemoStoryOpensWithItsTitleInTheCaption) {
  Client& client = MakeClient();
  const std::string uid = LocalService::kDemoNode;
  ASSERT_TRUE(client.CheckStart(uid));
  LoginInfo login;
  login.name = uid;
  login.jid = UidToJidText(uid);
  login.password = jwbase::SecretString(LocalService::kDemoPassword);
  ASSERT_TRUE(client.LogIn(login));
  clock_->Fire(Client::kLoginDelayTimer);
  ASSERT_TRUE(WaitFor([&] { return client.GetPumpState() == PUMP_ONLINE; }));
  ASSERT_TRUE(WaitFor([&] { return clock_->Has(Client::kFeedQueryTimer); }));
  clock_->Fire(Client::kFeedQueryTimer);
  const DataManager& data = *client.GetDataManager();
  ASSERT_TRUE(WaitFor([&] { return StoredStories(data) == kDemoStoryRows; }));

  FeedSession* session = client.GetFeedSession()->Session();
  std::set<int> kinds;
  for (const Feed& stored : session->QueryFeedsByType(
           {}, static_cast<int64_t>(QDateTime::currentSecsSinceEpoch()), 100, nullptr)) {
    if (!stored.IsKnownKind() || !kinds.insert(stored.stype).second) {
      continue;  // a kind without a window of its own, or one already seen
    }
    SCOPED_TRACE(stored.stype);
    ASSERT_TRUE(session->ShowFeed(stored));
    ASSERT_TRUE(WaitFor([&] { return OpenedStoryWindow(stored.biz) != nullptr; }));
    FeedStoryWindow* window = OpenedStoryWindow(stored.biz);
    EXPECT_FALSE(window->title_text().trimmed().isEmpty());
    EXPECT_EQ(window->windowTitle(), window->title_text());
    window->close();
  }
  EXPECT_TRUE(kinds.contains(601)) << "a note among the demo stories";
  EXPECT_TRUE(kinds.contains(701)) << "a photo among the demo stories";
}

// The pages the desktop was asked to open.
class BrowserRecorder : public QObject {
  Q_OBJECT
 public:
  BrowserRecorder() {
    QDesktopServices::setUrlHandler("http", this, "Open");
    QDesktopServices::setUrlHandler("https", this, "Open");
  }
  ~BrowserRecorder() override {
    QDesktopServices::unsetUrlHandler("http");
    QDesktopServices::unsetUrlHandler("https");
  }
  std::vector<std::string> opened;

 public Q_SLOTS:
  void Open(const QUrl& url) { opened.push_back(url.toString().toStdString()); }
};

TEST_F(ClientFeedTest, ANotesNewWindowOpensOnlyWebPagesTheUserAskedFor) {
  Client& client = MakeClient();
  ASSERT_TRUE(client.CheckStart(LocalService::kDemoNode));
  Feed story;
  story.id = 4242;
  story.type = 6;
  story.stype = 601;
  story.biz = "note_window";
  client.GetFeedSession()->Session()->OpenStory(story);
  auto* window = dynamic_cast<BlogFeedWindow*>(OpenedStoryWindow(story.biz));
  ASSERT_NE(window, nullptr);
  struct Case {
    const char* url;
    uint32_t flags;
    bool opened;
  };
  const Case cases[] = {
      {"http://elsewhere.example/a", 0x2, true},  {"https://elsewhere.example/b", 0x6, true},
      {"http://elsewhere.example/c", 0x4, false},  // the note's script, not the user
      {"file:///etc/passwd", 0x2, false},         {"javascript:alert(1)", 0x2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    BrowserRecorder browser;
    window->OnNewWindow(c.url, c.flags);
    // Offline, nothing is wrapped in the ticket redirect.
    EXPECT_EQ(browser.opened,
              c.opened ? std::vector<std::string>{c.url} : std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace jwtalk

#include "client_feed_test.moc"
