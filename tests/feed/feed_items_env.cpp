/*
 * Sets up what the story item tests run against: a signed-in talk pump, the views' client, a
 * recorder for browser launches and a local web service. FeedItemsTest builds session, views and
 * recorder for each test and registers the views with the session. WebHalfTest adds one service
 * per suite and swaps the process-wide settings around each test. The free functions make stories,
 * REST clients and feeds for the tests to use.
 */
#include "feed_items_env.h"

#include "base/hex_digest.h"
#include "base/jwapi/rest_client.h"
#include "local_service_web.h"
#include "net/ssl_adapter.h"
#include "net/thread.h"
#include "net/xmpp_client.h"
#include "social/feed_data.h"
#include "social/feed_talk_extension.h"
#include "social/graph_settings.h"
#include "storage/data_manager.h"
#include "storage/jid_convert.h"
#include "support/wait_until.h"

#include <QDesktopServices>
#include <QObject>
#include <QUrl>

#include <gtest/gtest.h>

#include <chrono>

namespace feed_items_test {

// Qt finds the handler by the slot name "Open", so the method has to stay a slot under that name.
// As the class lives in a source file, its moc output is included at the end. The handlers are
// process-wide, so the destructor gives both schemes back.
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

namespace {

// The items as the feed stream hands them out, the first arrival of each id.
class FeedSeen : public sigslot::has_slots<> {
 public:
  explicit FeedSeen(jwtalk::FeedStream& stream) {
    stream.SignalFeedItem.connect(this, &FeedSeen::OnItem);
  }
  std::map<int64_t, jwtalk::Feed> items;

 private:
  // The signal hands over both pointers, so they are owned here at once and freed on return; the
  // map keeps a copy of the feed.
  void OnItem(const std::string&, jwtalk::Feed* feed, std::vector<jwtalk::FeedReply>* replies) {
    const std::unique_ptr<jwtalk::Feed> owned_feed(feed);
    const std::unique_ptr<std::vector<jwtalk::FeedReply>> owned_replies(replies);
    items.try_emplace(feed->id, *feed);
  }
};

}  // namespace

// Uses EXPECT, as ASSERT cannot be used in a function that returns a value. After a timeout the
// test is marked failed but still gets the items that came, so callers should check for an id
// before using it.
std::map<int64_t, jwtalk::Feed> PushedFeed(const testing_support::LocalService& service,
                                           std::unique_ptr<jwtalk::TalkPump>& pump, size_t count) {
  using testing_support::LocalService;
  // Has to come before the login, whose connection checks the service's certificate against this
  // authority.
  net::SSLAdapter::SetExtraCaFile(service.ca_cert().string());
  // The lookup answers only for the loopback address and returns an empty list for other hosts.
  pump = std::make_unique<jwtalk::TalkPump>([](const std::string& host) {
    return host == "127.0.0.1" ? std::vector<std::string>{host} : std::vector<std::string>{};
  });
  pump->AddExtension(std::make_unique<jwtalk::FeedTalkExtension>());
  net::XmppClientSettings login;
  login.set_user(LocalService::kDemoNode);
  login.set_pass(net::CryptString(LocalService::kDemoPassword));
  // The login names the chat domain, while the connection goes to the loopback address set below.
  login.set_host(service.Setting("chat_domain"));
  login.set_resource("items");
  login.set_server(net::SocketAddress("127.0.0.1", service.xmpp_plain_port()));
  pump->Login(login);
  const auto wait = [](const std::function<bool()>& done) {
    return testing_support::WaitUntilProcessingEvents(done, std::chrono::seconds(20));
  };
  EXPECT_TRUE(wait([&] { return pump->GetState() == jwtalk::PUMP_ONLINE; }));
  auto stream = std::make_shared<jwtalk::FeedStream>(0);
  // Connected before the request is posted, so that no early item is missed. Being declared after
  // the stream, it is destroyed first and disconnects itself, even if the pump still holds the
  // stream.
  FeedSeen seen(*stream);
  pump->PostPumpData(
      std::make_unique<jwtalk::FeedData>(stream, 0, 0, net::Thread::Current(), pump.get()));
  // More than count items may have arrived by the time this is checked, and all of them are
  // returned.
  EXPECT_TRUE(wait([&] { return seen.items.size() >= count; })) << seen.items.size();
  return seen.items;
}

TestViews::TestViews(jwtalk::DataManager& model, jwtalk::UserConfigManager& config)
    : contacts(model, config) {
  pool.Start(2);
}

// The body runs before any member is destroyed, so the pool is stopped while the downloaders, the
// keeper and the share windows still exist.
TestViews::~TestViews() { pool.Stop(); }

jwbase::CachedHeadDownloader& TestViews::GetHeadDownloader(int size) {
  // Looking up a new size inserts a null pointer, which is then filled in, so each size gets one
  // downloader. Entries are not removed, which keeps returned references valid as long as the
  // views live.
  std::unique_ptr<jwbase::CachedHeadDownloader>& head = heads_[size];
  if (!head) {
    head = std::make_unique<jwbase::CachedHeadDownloader>(directory_, size);
    head->UseKeeperForTesting(&keeper_);
  }
  return *head;
}

FeedItemsTest::FeedItemsTest()
    : session(NewSession()),
      views(std::make_unique<TestViews>(*data, config)),
      browser_(std::make_unique<BrowserRecorder>()) {
  // Set before the views are registered, so the session does not meet a client without its own
  // jid.
  views->contacts.own_jid = jwtalk::UidToJidText(self_uid);
  jwtalk::RegisterFeedViewsClient(*session, views.get());
}

// Members go in reverse order, the views before the session, so the session must drop its pointer
// to them first.
FeedItemsTest::~FeedItemsTest() { jwtalk::RegisterFeedViewsClient(*session, nullptr); }

const std::vector<std::string>& FeedItemsTest::BrowserOpened() const { return browser_->opened; }

// A stranger is first added under "Friends" and then moved. The result can be null if the model
// does not take the record.
jwtalk::Buddy* FeedItemsTest::AddBuddy(int64_t actor, const std::string& name, bool stranger) {
  jwtalk::Buddy record(jwtalk::UidToJid(std::to_string(actor)));
  record.name = name;
  jwtalk::Buddy* buddy = data->AddBuddy(record, {"Friends"});
  if (stranger && buddy != nullptr) {
    data->MoveToStrangers(buddy);
  }
  return buddy;
}

testing_support::TempDir* WebHalfTest::web_dir_ = nullptr;
testing_support::LocalService* WebHalfTest::web_ = nullptr;
bool WebHalfTest::web_started_ = false;

void WebHalfTest::SetUpTestSuite() {
  FeedItemsTest::SetUpTestSuite();
  web_dir_ = new testing_support::TempDir();
  web_ = new testing_support::LocalService(
      web_dir_->path() / "web",
      {.half = testing_support::LocalService::Half::kWebOnly, .peers = false});
  // The result is only stored here; SetUp asserts it, so each test reports a failed start with the
  // service's output.
  web_started_ = web_->Start();
}

void WebHalfTest::TearDownTestSuite() {
  // The service goes before the directory that holds its files, and the base suite last, the
  // reverse of the set-up.
  delete web_;
  delete web_dir_;
  FeedItemsTest::TearDownTestSuite();
}

void WebHalfTest::SetUp() {
  ASSERT_TRUE(web_started_) << "the local service did not start:\n" << web_->ReadOutput();
  // Kept for TearDown, since the settings are shared by the whole process and would leak into
  // later tests.
  saved_ = jwbase::GetServiceSettings();
  jwbase::ServiceSettings settings = kerv::SettingsOf(*web_);
  settings.ca_bundle = web_->ca_cert().string();
  jwbase::SetServiceSettings(settings);
  kerv::ResetGraphSettings();
  views->token = kerv::DemoAccessToken(*web_);
  ASSERT_FALSE(views->token.empty());
}

void WebHalfTest::TearDown() {
  jwbase::SetServiceSettings(saved_);
  kerv::ResetGraphSettings();
}

std::shared_ptr<jwapi::RestClient> DemoRestClient(const testing_support::LocalService& service) {
  auto rest = std::make_shared<jwapi::RestClient>();
  rest->SetEndpoints(
      {service.Setting("rest_login"), service.Setting("rest_api"), service.Setting("graph_api")});
  rest->SetApiKey(jwbase::SecretString(service.Setting("rest_api_key")));
  rest->SetRestSecret(jwbase::SecretString(service.Setting("rest_secret")));
  // The account is named by its numeric id, and the password is given as the hex MD5 digest, not
  // as plain text.
  rest->SetUserPassword(
      std::to_string(testing_support::LocalService::kDemoUid),
      jwbase::SecretString(jwbase::HexDigest(jwbase::DigestKind::kMd5,
                                             testing_support::LocalService::kDemoPassword)));
  return rest;
}

void ServeNoRows(testing_support::HttpTestServer& graph) {
  testing_support::HttpTestResponse none;
  none.body = "[]";
  graph.Serve("/fql", none);
  // Starts from the current settings so that only the Graph address changes. Nothing is put back
  // here; the change stays until the settings are set or reset again.
  kerv::GraphSettings settings = kerv::GetGraphSettings();
  settings.graph_api = graph.Url("");
  kerv::SetGraphSettings(settings);
}

jwtalk::Feed Status(int64_t id, const std::string& biz, const std::string& message) {
  jwtalk::Feed feed = feed_test::Story(id, biz, -100007);
  feed.actorname = "Ann Lee";
  feed.statusraw = message;
  feed.canlike = true;
  feed.SetHtmlTemplate("<table><tr><td><font>{{title}}</font></td></tr></table>");
  return feed;
}

}  // namespace feed_items_test

#include "feed_items_env.moc"
