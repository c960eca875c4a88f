/*
 * Drives a real Client through log-in, sign-on, roster, presence, log-out and quit, with its
 * clock, windows and sessions replaced by recording fakes. The fixture hands the Client factories
 * for those fakes and keeps a raw pointer to each, so a test steers timers and settings and then
 * reads what the Client told them. Tests that need a wire start a local Prosody, often with a
 * second XMPP session as the friend; others call GotSignon, OnRoster or OnPresence directly. The
 * usual order is server, MakeClient, CheckStart or LogIn, then SignOn, because the log-in timer
 * that SignOn fires must already be armed. Configuration, certificate setting and statistics tool
 * are shared by the whole process, so tests set them before use, and some put them back.
 */
#include "app/client.h"

#include "app_test_support.h"
#include "appdata/app_constants.h"
#include "base/async_http_request.h"
#include "base/jwapi/rest_client.h"
#include "base/stat_tool.h"
#include "base/system_routines.h"
#include "base/mp_jwtalk.h"
#include "client_test_support.h"
#include "offline_client.h"
#include "config/config_impl.h"
#include "config/stat_timing.h"
#include "config/user_config_manager.h"
#include "contacts/buddy_tree.h"
#include "contacts/contacts_client.h"
#include "net/logging.h"
#include "net/ssl_adapter.h"
#include "photo/download_wnd_manager.h"
#include "platform/named_mutex.h"
#include "platform/registry.h"
#include "resetting_relay.h"
#include "social/fb_data_manager.h"
#include "social/fb_user_config_info.h"
#include "social/feed.h"
#include "storage/chat_domains.h"
#include "storage/data_manager.h"
#include "storage/user_account_store.h"
#include "support/fake_companion.h"
#include "support/http_test_server.h"
#include "support/prosody_server.h"
#include "support/temp_dir.h"
#include "support/test_ca.h"
#include "support/tinyproxy_server.h"
#include "support/wait_until.h"
#include "talk/talk_pump.h"
#include "talk_test_support.h"
#include "task_session.h"

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>

namespace jwtalk {
namespace {

using namespace std::chrono_literals;
using testing_support::ProsodyServer;

// Both secrets are distinctive strings, so a log search for them finds a leak and not a chance
// match. The token also serves as the XMPP password of the application's account.
constexpr char kToken[] = "tok-Secret-0815";
constexpr char kPassword[] = "pw-Secret-4711";

using LogLines = talk_test::LogCapture;

// The Client's list of the user's applications, as far as the Client tells it who signed on.
struct RecordingAppList final : AppListPort {
  void Request(bool) override {}
  void SetUser(const std::string& uid, const std::string& ticket) override {
    // One string per call, "uid|ticket". Signing off passes two empty strings and therefore
    // records just "|", which the log-out test looks for.
    users->push_back(uid + "|" + ticket);
  }
  std::vector<AppListEntry> GetApps() const override { return {}; }
  State GetState() const override { return kIdle; }
  void SetFinishedCallback(std::function<void()>) override {}
  AppDownloader* Downloader() override { return nullptr; }
  // Points into the fixture, which owns the vector. It has to be set before the list is handed to
  // the Client, since SetUser dereferences it without a check.
  std::vector<std::string>* users = nullptr;
};

// A Client in a fresh configuration and runtime folder, with the fake clock and fake windows,
// against a Prosody of the test's own.
class ClientTest : public ::testing::Test {
 protected:
  // The fresh folders come before the configuration writes and the account table, so that both
  // belong to this test's own folder. "main.host" is the XMPP domain and "main.server" the
  // loopback address to connect to; the port follows in StartProsody, once it is known.
  void SetUp() override {
    UseFreshFolders(dir_.path());
    jwbase::AppConfig().SetValue("main.host", ChatServerDomain());
    jwbase::AppConfig().SetValue("main.server", "127.0.0.1");
    GetUserAccountStore().CreateTable((dir_ / "data").string());
    // Lets the Client accept the server certificate that StartProsody has this same CA issue. The
    // setting is process-wide, so TearDown clears it again.
    net::SSLAdapter::SetExtraCaFile(ca_.ca_cert().string());
  }
  void TearDown() override {
    // The Client has to go here and not with the fixture's members: prompts_ and app_users_ are
    // declared after client_ and would be destroyed before it, while its callbacks still refer to
    // them.
    client_.reset();
    net::SSLAdapter::SetExtraCaFile({});
  }

  // `run`: the program's start (the companion link among it), else Start alone.
  Client& MakeClient(bool run = false) {
    // Each factory gives the Client ownership of a fake and leaves the fixture a raw pointer,
    // which is good only as long as the Client keeps that object. The session pointers stay null
    // until the Client asks for the session, so tests check them or sign on first.
    ClientParts parts;
    // Only the loopback address resolves, and to itself. A host name gets an empty list, so no
    // test depends on a name service.
    parts.resolver = [](const std::string& host) {
      return host == "127.0.0.1" ? std::vector<std::string>{host} : std::vector<std::string>{};
    };
    // Timers in the fake stand until a test calls Fire, which lets a test read a 60 second delay
    // and strike it at once. A second MakeClient points clock_ at the new Client's scheduler.
    parts.scheduler = [this](QObject*) {
      auto scheduler = std::make_unique<FakeScheduler>();
      clock_ = scheduler.get();
      return scheduler;
    };
    // The random value, the network state and the time are read from the fixture at every call, so
    // a test can change them while the Client runs. With random_ left at 0, whatever is derived
    // from it repeats from run to run.
    parts.random = [this] { return random_; };
    parts.network_present = [this] { return network_; };
    parts.now_seconds = [this] { return now_; };
    parts.main_window = [this](Client&, int /*page*/) {
      auto window = std::make_unique<FakeMainWindow>();
      window_ = window.get();
      return window;
    };
    parts.chat_session = [this](Client&) {
      auto chat = std::make_unique<FakeChatSession>();
      chat_ = chat.get();
      // Copied once, when the session is made: a test has to set open_windows_ before the Client
      // creates its chat session, and a later change does not reach the fake.
      chat_->open_windows = open_windows_;
      return chat;
    };
    parts.feed_session = [this](Client&) {
      auto feed = std::make_unique<FakeFeedSession>();
      feed_ = feed.get();
      return feed;
    };
    parts.notify_session = [this](Client&) {
      auto notify = std::make_unique<FakeNotifySession>();
      notify_ = notify.get();
      return notify;
    };
    // Records the question and returns the answer set at that moment, so a test can check both
    // that the user was asked and how often.
    parts.prompt_yes_no = [this](QWidget*, const std::string& text) {
      prompts_.push_back(text);
      return answer_;
    };
    parts.app_list = [this](Client&) {
      auto list = std::make_unique<RecordingAppList>();
      list->users = &app_users_;
      return list;
    };
    // The new Client is built before the assignment destroys an old one. A test that makes several
    // in a row resets client_ first to keep their lives from overlapping.
    client_ = std::make_unique<Client>(std::move(parts));
    if (run) {
      client_->Run(false, false, false, "");
    } else {
      client_->Start(false, false, "");
    }
    return *client_;
  }

  // Starts a server that knows the given account and writes its port to the configuration.
  // Failures are recorded with ADD_FAILURE and a null pointer, because gtest's ASSERT macros need
  // a function that returns void; callers assert on the pointer. With `required` false a failed
  // start returns null quietly, but a missing installation still counts as a failure. The caller
  // owns the server and has to hold it for as long as the Client needs it.
  std::unique_ptr<ProsodyServer> StartProsody(
      const std::string& user, const std::string& password, bool required = true,
      const std::function<void(ProsodyServer&)>& prepare = {}) {
    if (!ProsodyServer::Available()) {
      ADD_FAILURE() << "prosody is not installed";
      return nullptr;
    }
    const auto issued = ca_.IssueServerCert(ChatServerDomain());
    auto server = std::make_unique<ProsodyServer>(
        dir_ / "prosody", ProsodyServer::Options{ChatServerDomain(), issued.cert, issued.key});
    server->AddUser(user, password);
    // Runs before Start, so that extra accounts and roster items are in place when the server
    // comes up.
    if (prepare) {
      prepare(*server);
    }
    if (!server->Start()) {
      if (required) {
        ADD_FAILURE() << "prosody did not start";
      }
      return nullptr;
    }
    // Overwrites any earlier port, so a test that puts something between Client and server has to
    // set "main.port" after this call.
    jwbase::AppConfig().SetValue("main.port", server->c2s_port());
    return server;
  }

  // The application's account and bob, friends of each other.
  std::unique_ptr<ProsodyServer> StartProsodyWithBob() {
    // The roster entry is written on both sides, each in the group "Friends", so presences can
    // pass both ways without a subscription exchange first. The application's account logs in with
    // kToken, bob with kPassword.
    const std::string app_id = appdata::GetAppRegistration().app_id;
    const std::string domain = "@" + ChatServerDomain();
    return StartProsody(app_id, kToken, true, [&](ProsodyServer& s) {
      s.AddUser("bob", kPassword);
      s.AddRosterItem(app_id, "bob" + domain, "Bob", "Friends");
      s.AddRosterItem("bob", app_id + domain, "Me", "Friends");
    });
  }

  // A Client signed on with the application's account and its token.
  [[nodiscard]] bool SignOnTheApplicationsAccount() {
    // CheckStart must come first: it arms the log-in delay that SignOn looks for. The result is
    // false when either step fails, and the Client remains reachable through client_.
    Client& client = MakeClient();
    client.SetAccessToken(jwbase::SecretString(kToken));
    return client.CheckStart(appdata::GetAppRegistration().app_id) && SignOn();
  }

  // Fires the 500 ms log-in delay and waits for the state.
  bool SignOn() {
    // Without an armed timer there is no log-in under way, so the answer is an immediate false and
    // not a wait of 20 seconds. A wrong delay is reported but does not stop the sign-on.
    if (!clock_->Has(Client::kLoginDelayTimer)) {
      return false;
    }
    EXPECT_EQ(clock_->Delay(Client::kLoginDelayTimer), 500);
    clock_->Fire(Client::kLoginDelayTimer);
    return WaitForState(PUMP_ONLINE);
  }
  // Runs the event loop while it waits, so the Client's own events are handled in the meantime.
  // Gives up with false after 20 seconds.
  bool WaitForState(PumpState state) {
    return testing_support::WaitUntilProcessingEvents(
        [&] { return client_->GetPumpState() == state; }, 20s);
  }
  // Builds the name under which the Client claims an account. A test that creates a mutex of this
  // name itself plays another running program that already holds the account.
  std::string MutexName(const std::string& account) const {
    return jwbase::MPJwtalk("zarnapp").LoginMutexName(account);
  }

  // Declared first because ca_ takes its path in its own initializer; by the reverse order of
  // destruction the folder also outlives ca_ and client_.
  testing_support::TempDir dir_;
  testing_support::TestCa ca_{dir_.path()};
  std::unique_ptr<Client> client_;
  FakeScheduler* clock_ = nullptr;
  FakeMainWindow* window_ = nullptr;
  FakeChatSession* chat_ = nullptr;
  FakeNotifySession* notify_ = nullptr;
  FakeFeedSession* feed_ = nullptr;
  unsigned random_ = 0;
  int64_t now_ = 1700000000;
  bool network_ = true;
  bool open_windows_ = false;
  bool answer_ = true;
  std::vector<std::string> prompts_;
  std::vector<std::string> app_users_;  // the application list's SetUser calls
};

// CheckStart is given the uid 4711, yet the XMPP account signed on is the registration's app_id,
// which is why "run.login_id" is compared with app_id. The log is captured before MakeClient,
// since the Start line is written in there, and stays captured to the end so that the token search
// covers log-in and log-out alike.
TEST_F(ClientTest, OAuthLogInSignsOnAndLogsOutWithoutLeakingTheToken) {
  const std::string app_id = appdata::GetAppRegistration().app_id;
  auto server = StartProsody(app_id, kToken);
  ASSERT_TRUE(server);
  LogLines log;
  Client& client = MakeClient();
  EXPECT_TRUE(log.Contains("Client::Start Called ..., auto 0, com 0"));
  ASSERT_TRUE(window_ != nullptr) << "the main window is shown at start";

  client.SetAccessToken(jwbase::SecretString(kToken));
  ASSERT_TRUE(client.CheckStart("4711"));
  ASSERT_NE(client.GetDataManager(), nullptr);
  EXPECT_EQ(window_->panels, (std::vector<std::string>{"main 4711"}));
  EXPECT_EQ(jwbase::AppConfig().GetString("run.call-login"), "1");
  ASSERT_TRUE(SignOn());
  // Being online does not yet show that the sign-on handling has finished, so its log line is
  // awaited before the values it leaves behind are read.
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents(
      [&] { return log.Contains("GotSigno Called ..."); }, 10s));
  EXPECT_EQ(jwbase::AppConfig().GetString("run.login_id"), app_id);
  EXPECT_EQ(jwbase::AppConfig().GetString("run.login-ok"), "1");
  EXPECT_EQ(clock_->Delay(Client::kSettledTimer), 60000);
  EXPECT_EQ(clock_->Delay(Client::kFeedQueryTimer), 60000) << "the roster is asked for first";
  ASSERT_NE(chat_, nullptr);
  EXPECT_EQ(chat_->states, (std::vector<bool>{true}));
  // The application list learns who signed on, and that nobody is any more.
  ASSERT_FALSE(client.GetSelfUid().empty());
  // Exactly one call is expected up to here, carrying the uid and the talk pump's ticket, whatever
  // that ticket is on this server.
  EXPECT_EQ(app_users_, std::vector<std::string>{client.GetSelfUid() + "|" +
                                                 client.GetTalkPump()->GetSessionTicket()});

  ASSERT_TRUE(client.Logout());
  ASSERT_TRUE(WaitForState(PUMP_CLOSED));
  EXPECT_EQ(app_users_.back(), "|");
  EXPECT_EQ(client.GetDataManager(), nullptr);
  EXPECT_EQ(client.GetChatSession(), nullptr);
  EXPECT_EQ(jwbase::AppConfig().GetString("stat.logout-num"), "1");
  EXPECT_EQ(window_->panels.back(), "login");
  EXPECT_TRUE(log.Contains("call Disconnect"));
  EXPECT_FALSE(log.Contains(kToken)) << log.all();

  // The account claim went with the closed state: the same account logs in again.
  client.SetAccessToken(jwbase::SecretString(kToken));
  // Would fail if log-out had kept the claim on the account, as LogIn does when another holder has
  // it.
  ASSERT_TRUE(client.CheckStart("4711"));
  EXPECT_TRUE(SignOn());
}

// What a crash report would carry, without a handler in the test process.
struct RecordedAnnotations final : jwbase::CrashReportGlue {
  int SetExceptionHandler(const std::string&, const std::string&) override { return 0; }
  // A repeated key overwrites its earlier value, so the map shows what a report would carry at
  // this moment. Returning 0 stands for success.
  int AnnotateCrashReport(const std::string& key, const std::string& value) override {
    values[key] = value;
    return 0;
  }
  void UnsetExceptionHandler() override {}
  std::map<std::string, std::string> values;
};

// Crash glue and statistics tool are process-wide, and the glue points to a local variable. Both
// are reset at the end, before `annotations` and the report server go out of scope.
TEST_F(ClientTest, ALogInReportsItsStatisticsItsDurationAndTheCrashAnnotations) {
  const std::string app_id = appdata::GetAppRegistration().app_id;
  auto server = StartProsody(app_id, kToken);
  ASSERT_TRUE(server);
  RecordedAnnotations annotations;
  jwbase::SetCrashReportGlue(&annotations);
  testing_support::HttpTestServer reports;
  reports.Serve("/stat", {});
  jwbase::GetStatTool().set_url(reports.Url("/stat?"));
  Client& client = MakeClient(/*run=*/true);
  // The start time comes from the injected now_seconds, so it can be compared exactly, here with
  // "1700000000".
  EXPECT_EQ(annotations.values["StartTime"], std::to_string(now_));
  jwbase::StatToolWithTimeEx& stat = jwbase::GetStatTool();
  client.SetAccessToken(jwbase::SecretString(kToken));
  ASSERT_TRUE(client.CheckStart("4711"));
  EXPECT_EQ(stat.fixed().at("logonaccount"), "4711");
  EXPECT_EQ(stat.fixed().at("logon"), "1");
  // Looks the timer up anew at each call, because the log-in creates and later stops it. A missing
  // timer yields ticks -1 and "not stopped"; the check for ticks of at least 0 is what tells it
  // apart from a running one.
  const auto login_timer = [] {
    const auto& timers = jwbase::StatTiming().Timers();
    const auto it = timers.find("stat-s.login");
    return it == timers.end() ? jwbase::StatTimingImpl::Mark{-1, false}
                              : std::get<jwbase::StatTimingImpl::Mark>(it->second);
  };
  EXPECT_FALSE(login_timer().stopped) << "started by the log-in";
  EXPECT_GE(login_timer().ticks, 0);
  ASSERT_TRUE(SignOn());
  EXPECT_TRUE(login_timer().stopped) << "stopped at sign-on";
  EXPECT_EQ(annotations.values["uid"], app_id);
  // The statistics tool encodes the form-encoded JID once more; the form encoding keeps the slash.
  const std::string login_id = "loginid=" + app_id + "%2540" + ChatServerDomain() + "%2F";
  // Both parts must be found in the same request, as other reports go to this address too. Through
  // the two encodings "@" becomes "%40" and then "%2540", while "/" is kept by the first and
  // becomes "%2F" in the second.
  const auto sign_on_reported = [&] {
    for (const auto& request : reports.requests()) {
      if (request.target.find("chatloginsuccess=1&") != std::string::npos &&
          request.target.find(login_id) != std::string::npos) {
        return true;
      }
    }
    return false;
  };
  // The streamed lambda is evaluated only if the check fails, and then lists each request target
  // that did arrive.
  EXPECT_TRUE(testing_support::WaitUntilProcessingEvents(sign_on_reported, 10s)) << [&] {
    std::string targets;
    for (const auto& request : reports.requests()) {
      targets += request.target + "\n";
    }
    return targets;
  }();
  // Lets the requests in flight end before the address is cleared and the report server is
  // destroyed.
  EXPECT_TRUE(testing_support::WaitUntilProcessingEvents(
      [] { return jwbase::AsyncHttpRequest::LiveCountForTesting() == 0; }, 10s));
  jwbase::GetStatTool().set_url("");
  jwbase::SetCrashReportGlue(nullptr);
}

// The server's password is the literal text "md5_" followed by the digest, while the Client is
// given the digest alone. The sign-on can therefore succeed only if the Client adds the prefix
// itself.
TEST_F(ClientTest, SavedDigestGoesOutAsMd5Prefix) {
  const std::string digest = "5f4dcc3b5aa765d61d8327deb882cf99";
  auto server = StartProsody("ann", "md5_" + digest);
  ASSERT_TRUE(server);
  Client& client = MakeClient();
  LoginInfo login;
  login.name = "ann";
  login.pwdmd5 = jwbase::SecretString(digest);
  ASSERT_TRUE(client.LogIn(login));
  EXPECT_TRUE(SignOn());
}

// The mutex is created before LogIn, so the claim fails at once and no server is needed. Nothing
// may be left behind: no log-in timer, no remembered login name and no changed marker.
TEST_F(ClientTest, HeldAccountClaimRefusesTheLogInAndChangesNothing) {
  Client& client = MakeClient();
  LoginInfo login;
  login.name = "ann";
  login.password = jwbase::SecretString(kPassword);
  platform::NamedMutex other(MutexName("ann"));
  ASSERT_TRUE(other.Create());
  // Set to a known value first, so that the "0" read after the refusal shows that LogIn did not
  // touch it.
  jwbase::AppConfig().SetValue("run.call-login", false);
  EXPECT_FALSE(client.LogIn(login));
  EXPECT_FALSE(clock_->Has(Client::kLoginDelayTimer));
  EXPECT_EQ(jwbase::AppConfig().GetString("run.call-login"), "0");
  EXPECT_TRUE(client.login_info().name.empty());
}

// The claim at LogIn is made for "Ann" and succeeds; the server signs on the node "ann", whose
// claim is already held by the test. SignOn is not used here because it waits for the online
// state, while this log-in ends closed. The notice names the account as the user typed it.
TEST_F(ClientTest, HeldUidClaimLogsOutWithTheTranslatedNotice) {
  auto server = StartProsody("ann", kPassword);
  ASSERT_TRUE(server);
  LogLines log;
  Client& client = MakeClient();
  platform::NamedMutex other(MutexName("ann"));
  ASSERT_TRUE(other.Create());
  LoginInfo login;
  login.name = "Ann";  // differs from the signed-on node, so the uid is claimed at sign-on
  login.password = jwbase::SecretString(kPassword);
  ASSERT_TRUE(client.LogIn(login));
  clock_->Fire(Client::kLoginDelayTimer);
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents(
      [&] { return log.Contains("got signon, lock mutex " + MutexName("ann") + " failed!"); }, 20s))
      << log.all();
  EXPECT_TRUE(log.Contains("got signon, create mutex " + MutexName("ann")));
  EXPECT_TRUE(WaitForState(PUMP_CLOSED));
  ASSERT_EQ(window_->messages.size(), 1U);
  EXPECT_EQ(window_->messages[0],
            "You have been logged in Ann, can not login while you are already logged in.");
  EXPECT_FALSE(log.Contains(kPassword));
}

// No server is involved: ScheduleReconnect is called directly and the fake clock is read after
// each call. Nine attempts give five steps of one second from 21 to 25, then 50, 110 and 230, and
// the ninth shows that 230 is the ceiling. Each call replaces the timer's delay, so nothing has to
// fire in between.
TEST_F(ClientTest, ReconnectDelaysFollowTheBackOffAndASignOnResetsThem) {
  Client& client = MakeClient();
  client.SetAccessToken(jwbase::SecretString(kToken));
  ASSERT_TRUE(client.CheckStart("4711"));
  std::vector<int> seconds;
  for (int attempt = 0; attempt < 9; ++attempt) {
    client.ScheduleReconnect(0);
    seconds.push_back(clock_->Delay(Client::kReloginTimer) / 1000);
  }
  EXPECT_EQ(seconds, (std::vector<int>{21, 22, 23, 24, 25, 50, 110, 230, 230}));
  // Calling GotSignon directly resets the count, so the next delay is the first one again, 21
  // seconds.
  client.GotSignon(appdata::GetAppRegistration().app_id + "@" + ChatServerDomain() + "/r");
  client.ScheduleReconnect(0);
  EXPECT_EQ(clock_->Delay(Client::kReloginTimer), 21000);

  // The timer armed just before has to go, or Has would still report it and hide that the call
  // without a network armed nothing.
  clock_->Kill(Client::kReloginTimer);
  network_ = false;
  client.ScheduleReconnect(0);
  EXPECT_FALSE(clock_->Has(Client::kReloginTimer)) << "no network, no re-log-in";
}

// LogIn by name without CheckStart leaves the Client without an account session. Then error 1 arms
// the timer only when "run.background" is set, and error 6, the authentication error, does not arm
// it even then.
TEST_F(ClientTest, ReconnectWithoutAccountSessionNeedsBackgroundAndNoAuthError) {
  struct Case {
    bool background;
    int error;
    bool armed;
  };
  const Case cases[] = {{false, 1, false}, {true, 1, true}, {true, 6, false}};
  Client& client = MakeClient();
  LoginInfo login;
  login.name = "ann";
  login.password = jwbase::SecretString(kPassword);
  ASSERT_TRUE(client.LogIn(login));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.background);
    // Clears the timer that an earlier case armed; without this the second case's timer would make
    // the third look armed.
    clock_->Kill(Client::kReloginTimer);
    jwbase::AppConfig().SetValue("run.background", c.background);
    client.ScheduleReconnect(c.error);
    EXPECT_EQ(clock_->Has(Client::kReloginTimer), c.armed);
  }
}

// open_windows_ gives the Client a reason to ask and answer_ makes the user decline. Log-out then
// has to stop before its first effect: the account session, the call marker and the log-in timer,
// which was never fired, are all still there.
TEST_F(ClientTest, DecliningTheLogoutPromptChangesNothing) {
  open_windows_ = true;
  answer_ = false;
  Client& client = MakeClient();
  client.SetAccessToken(jwbase::SecretString(kToken));
  ASSERT_TRUE(client.CheckStart("4711"));
  client.GotSignon("4711@" + ChatServerDomain() + "/r");
  LogLines log;
  EXPECT_FALSE(client.Logout());
  ASSERT_EQ(prompts_.size(), 1U);
  EXPECT_NE(client.GetDataManager(), nullptr);
  EXPECT_EQ(jwbase::AppConfig().GetString("run.call-login"), "1");
  EXPECT_TRUE(log.Contains("user manual logout , than cancel logout"));
  EXPECT_TRUE(clock_->Has(Client::kLoginDelayTimer));
}

TEST_F(ClientTest, AnUnfinishedAlbumDownloadAsksBeforeLogOutAndEndsWithTheClient) {
  testing_support::HttpTestServer pictures;
  testing_support::HttpTestResponse slow;
  slow.body = "not yet";
  // The answer takes three seconds, which keeps the download unfinished while Logout and the
  // checks after it run.
  slow.delay = 3s;
  pictures.Serve("/p1.jpg", slow);
  answer_ = false;
  Client& client = MakeClient();
  client.SetAccessToken(jwbase::SecretString(kToken));
  ASSERT_TRUE(client.CheckStart("4711"));
  client.GotSignon("4711@" + ChatServerDomain() + "/r");
  Feed story;
  story.stype = 701;
  story.ownerid = 4711;
  story.objid = 9;
  story.title = "Summer";
  DownloadWndManager& downloads = DownloadWndManager::Instance();
  ASSERT_TRUE(
      downloads.DownloadPhotos({pictures.Url("/p1.jpg")}, story, dir_.path(), QImage(), {}));
  ASSERT_TRUE(downloads.HasDownloads());

  // open_windows_ is false in this test, so the single prompt can only come from the download.
  // Declining keeps both the account session and the download window.
  EXPECT_FALSE(client.Logout());
  EXPECT_EQ(prompts_.size(), 1U) << "asked although no conversation window is open";
  EXPECT_NE(client.GetDataManager(), nullptr);
  EXPECT_EQ(downloads.window_count(), 1U);

  client_.reset();
  EXPECT_EQ(downloads.window_count(), 0U) << "the window went with the Client";
}

// Killing the log-in timer keeps the pump closed, so Quit has no connection to wait for and the
// account session is gone when it returns. No timer may remain either, as it could strike during
// the teardown.
TEST_F(ClientTest, QuitWhileClosedTearsDownAtOnce) {
  Client& client = MakeClient();
  client.SetAccessToken(jwbase::SecretString(kToken));
  ASSERT_TRUE(client.CheckStart("4711"));
  clock_->Kill(Client::kLoginDelayTimer);
  LogLines log;
  client.Quit();
  EXPECT_TRUE(log.Contains("Do Quit"));
  EXPECT_EQ(client.GetDataManager(), nullptr);
  EXPECT_EQ(clock_->entries.size(), 0U);
  // The windows, which may be what asked to quit, go once that event has returned.
  EXPECT_TRUE(testing_support::WaitUntilProcessingEvents([&] { return !client.HasMainWindow(); },
                                                         10s));
}

}  // namespace
}  // namespace jwtalk

namespace jwtalk {
namespace {

// What the far end's stream brought in (its talk thread writes, the test reads).
class StreamInput : public sigslot::has_slots<> {
 public:
  // Input arrives in pieces of any length. They are joined into one text, so a search also finds a
  // stanza that was split between two calls; the mutex keeps the reader from seeing a half-made
  // append.
  void OnInput(const char* data, int length) {
    std::lock_guard lock(mutex_);
    text_.append(data, length);
  }
  // Looks at each "<presence" start tag and searches only up to its ">", so a "from" of some
  // nested or later element does not count. Either quote style is accepted. The closing quote is
  // part of the search, so "bob@host" does not match "bob@host/pc". For a tag that has not arrived
  // in full, the search covers what is there so far.
  [[nodiscard]] bool HasPresenceFrom(const std::string& jid) const {
    std::lock_guard lock(mutex_);
    for (const char* quote : {"'", "\""}) {
      const std::string from = std::string("from=") + quote + jid + quote;
      for (auto at = text_.find("<presence"); at != std::string::npos;
           at = text_.find("<presence", at + 1)) {
        const auto end = text_.find('>', at);
        if (text_.substr(at, end - at).find(from) != std::string::npos) {
          return true;
        }
      }
    }
    return false;
  }
  // Compares raw bytes of the stream, so the text given has to be written just as the server sends
  // it.
  [[nodiscard]] bool Contains(const std::string& part) const {
    std::lock_guard lock(mutex_);
    return text_.find(part) != std::string::npos;
  }

 private:
  mutable std::mutex mutex_;
  std::string text_;
};

// The feed request starts from the feed store's newest id once the roster is in, and log-out
// forgets the service session, the friend lists and the token of the account.
TEST_F(ClientTest, FeedQueryAfterTheRosterAndLogOutForgetsTheServiceSession) {
  const std::string app_id = appdata::GetAppRegistration().app_id;
  auto server = StartProsody(app_id, kToken);
  ASSERT_TRUE(server);
  LogLines log;
  Client& client = MakeClient();
  // The roster's arrival sends the request, or the minute's timer when it strikes first.
  struct RosterSeen : sigslot::has_slots<> {
    bool in = false;
    void On() { in = true; }
  } roster;
  client.SignalRosterLoaded.connect(&roster, &RosterSeen::On);
  client.SetAccessToken(jwbase::SecretString(kToken));
  ASSERT_TRUE(client.CheckStart("4711"));
  ASSERT_NE(feed_, nullptr);
  // The fake feed session exists only since CheckStart, and the request is built after sign-on;
  // between the two is the time to set the newest id.
  feed_->newest = 77;
  ASSERT_TRUE(SignOn());
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents(
      [&] { return clock_->Has(Client::kFeedQueryTimer); }, 20s));
  EXPECT_EQ(feed_->streams.size(), roster.in ? 1U : 0U) << "not before the roster or the minute";
  // Gives exactly one request in either order of events: if the roster has already sent it, the
  // timer adds nothing, and if not, the timer sends it.
  clock_->Fire(Client::kFeedQueryTimer);
  EXPECT_EQ(feed_->streams.size(), 1U);
  EXPECT_TRUE(log.Contains("QueryFeed Called d..."));
  client.QueryFeed();
  EXPECT_EQ(feed_->streams.size(), 1U) << "once per sign-on";

  // Plants a token and a session key, so that log-out has something to forget and the empty values
  // afterwards mean something.
  kerv::FBUserConfigInfo::Instance().SetAccessToken("graph-token");
  client.GetRestClient().SetSessionKey(jwbase::SecretString("rest-session"));
  const auto friends = kerv::FBDataManager::Instance().Snapshot();
  ASSERT_TRUE(client.Logout());
  ASSERT_TRUE(WaitForState(PUMP_CLOSED));
  EXPECT_EQ(kerv::FBUserConfigInfo::Instance().GetAccessToken(), "");
  EXPECT_FALSE(client.GetRestClient().HasSessionKey());
  EXPECT_NE(kerv::FBDataManager::Instance().Snapshot(), friends) << "the friend lists went";
}

// The friend list and presences of a real server merged into the real contact model: listed
// friends land in their groups, an unlisted friend becomes a stranger, a friend's presence
// reaches its buddy, and the friend sees the own presence.
TEST_F(ClientTest, RosterAndPresenceReachTheContactModel) {
  const std::string app_id = appdata::GetAppRegistration().app_id;
  const auto bare = [](const std::string& user) { return user + "@" + ChatServerDomain(); };
  auto server = StartProsodyWithBob();
  ASSERT_TRUE(server);
  Client& client = MakeClient();
  int loaded = 0;
  struct Counter : sigslot::has_slots<> {
    int* count;
    void On() { ++*count; }
  } counter;
  counter.count = &loaded;
  client.SignalRosterLoaded.connect(&counter, &Counter::On);
  client.SetAccessToken(jwbase::SecretString(kToken));
  ASSERT_TRUE(client.CheckStart(app_id));
  DataManager& data = *client.GetDataManager();
  // Carol is in the local contact model but not in the server's roster. After the merge she must
  // count as a stranger, even though she was put in a group.
  ASSERT_NE(data.AddBuddyInGroup(net::Jid(bare("carol")), "Old"), nullptr);
  ASSERT_TRUE(SignOn());
  // Waits for exactly one signal; a roster reported twice before the check would make this time
  // out.
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents([&] { return loaded == 1; }, 20s));

  Buddy* bob = data.GetBuddy(bare("bob"));
  ASSERT_NE(bob, nullptr);
  EXPECT_EQ(bob->name, "Bob");
  ASSERT_NE(data.FindGroup("Friends"), nullptr);
  ASSERT_TRUE(data.AddGroup("Empty") != nullptr);
  client.RenameGroup("Empty", "Unused");
  EXPECT_NE(data.FindGroup("Unused"), nullptr) << "no members: renamed locally at once";
  EXPECT_EQ(data.GetGroupsOfBuddy(bob).size(), 1U);
  EXPECT_FALSE(data.IsStranger(bob));
  EXPECT_TRUE(data.IsStranger(data.GetBuddy(bare("carol"))));
  EXPECT_FALSE(data.IsStranger(data.GetSelf()));
  // Passes when the timer is gone, because the roster has already led to the feed request, and
  // when it still stands at 60000. Any other delay fails.
  EXPECT_FALSE(clock_->Has(Client::kFeedQueryTimer) &&
               clock_->Delay(Client::kFeedQueryTimer) != 60000);
  EXPECT_EQ(clock_->Delay(Client::kSettledTimer), 60000) << "re-armed by the roster";

  StreamInput bob_input;  // outlives the session, whose talk thread writes to it
  talk_test::TaskSession bob_session;
  net::XmppClientSettings settings;
  settings.set_user("bob");
  settings.set_pass(net::CryptString(kPassword));
  settings.set_host(ChatServerDomain());
  settings.set_resource("pc");
  settings.set_server(net::SocketAddress("127.0.0.1", server->c2s_port()));
  ASSERT_TRUE(bob_session.Login(settings, 20s));
  // The slot is connected before bob's first presence goes out, so whatever the server sends in
  // answer to it is captured.
  bob_session.Run([&](net::XmppClient* xmpp) {
    xmpp->SignalLogInput.connect(&bob_input, &StreamInput::OnInput);
  });
  bob_session.SendXml("<presence xmlns='jabber:client'><status>on the road</status></presence>");
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents(
      [&] { return data.GetBuddy(bare("bob"))->HasResources(); }, 20s));
  EXPECT_EQ(data.GetBuddy(bare("bob"))->status, "on the road");
  // A group with members is renamed by the server's roster push, not before.
  client.RenameGroup("Friends", "Close friends");
  // RenameGroup only asks the server here, so right after the call the old name must still be
  // found. Compare the group "Empty" above, which has no members on the server and changes at
  // once.
  EXPECT_NE(data.FindGroup("Friends"), nullptr);
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents(
      [&] {
        const auto groups = data.GetGroupsOfBuddy(data.GetBuddy(bare("bob")));
        return groups.size() == 1 && groups[0]->name == "Close friends";
      },
      20s));
  // The own presence went out at sign-on; the friend sees it once its own presence is up.
  client.SetPresence(net::Status::kShowOnline, 1);
  // The full JID with the Client's resource is searched for, so a presence from another session of
  // the account would not do.
  EXPECT_TRUE(bob_session.WaitFor(
      [&] { return bob_input.HasPresenceFrom(bare(app_id) + "/zarn-app_1.127"); }, 20s));
  // The own status text, as the main panel's status line sets it, goes out in the presence and
  // becomes the own record's, without the old rich form.
  Buddy self = *data.GetSelf();
  // Plants a rich status in a copy of the own record and writes the copy back, so that its removal
  // by SetStatusText can be seen.
  self.richstatus = "<b>old</b>";
  ASSERT_TRUE(data.UpdateBuddy(self));
  client.SetStatusText("Back on Monday 周一");
  EXPECT_EQ(data.GetSelf()->status, "Back on Monday 周一");
  EXPECT_EQ(data.GetSelf()->richstatus, "");
  EXPECT_TRUE(bob_session.WaitFor(
      [&] { return bob_input.Contains("<status>Back on Monday 周一</status>"); }, 20s));
}

// The contact lists' requests through the Client reach the server: a move to another group
// lands in the server's roster and comes back as its push; log-out detaches the lists before
// the contact model goes.
TEST_F(ClientTest, ContactListRosterMoveLandsInTheServersRoster) {
  const std::string app_id = appdata::GetAppRegistration().app_id;
  const std::string bob_jid = "bob@" + ChatServerDomain();
  auto server = StartProsodyWithBob();
  ASSERT_TRUE(server);
  ASSERT_TRUE(SignOnTheApplicationsAccount());
  Client& client = *client_;
  DataManager& data = *client.GetDataManager();
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents(
      [&] { return data.GetBuddy(bob_jid) != nullptr; }, 20s));

  contacts::ContactsClient& contacts_client = client.GetContactsClient();
  EXPECT_EQ(contacts_client.GetDataManager(), &data);
  contacts::BuddyTree tree;
  tree.SetClient(&contacts_client);
  client.RegisterBuddyTree(tree);
  client.RegisterBuddyTree(tree);  // again: still detached once, harmlessly

  // kSetGroups names the complete new set of groups: bob ends up in "Work" alone and leaves
  // "Friends". The request goes to the server first, and the local model follows when the push
  // comes back, hence the wait.
  contacts_client.PostRoster(
      contacts::kRosterSetMessage,
      {bob_jid, "Bob", {"Work"}, contacts::RosterRequest::kSetGroups});
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents(
      [&] {
        const auto groups = data.GetGroupsOfBuddy(data.GetBuddy(bob_jid));
        return groups.size() == 1 && groups[0]->name == "Work";
      },
      20s))
      << "the server's push did not move the buddy";
  // Reads what the server itself stored, which shows that the move was not merely local. The names
  // are searched with their quotes, so a longer name that contains one does not match.
  const std::string stored = server->ReadStoredRoster(app_id);
  EXPECT_NE(stored.find("\"Work\""), std::string::npos) << stored;
  EXPECT_EQ(stored.find("\"Friends\""), std::string::npos) << stored;

  ASSERT_TRUE(client.Logout());
  ASSERT_TRUE(WaitForState(PUMP_CLOSED));
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents(
      [&] { return client.GetDataManager() == nullptr; }, 20s));
  EXPECT_EQ(tree.client(), nullptr) << "detached before the contact model went";
  EXPECT_EQ(contacts_client.GetHeadDownloader(32), nullptr) << "nobody signed in";
}

}  // namespace
}  // namespace jwtalk

namespace jwtalk {
namespace {

// The time is fixed, so the messages a test builds differ only in the sender, the receiver and the
// body it passes.
Message ChatFrom(const std::string& from, const std::string& to, const std::string& body) {
  Message message(Message::kChat);
  message.from = net::Jid(from);
  message.to = net::Jid(to);
  message.body = body;
  message.time = 1700000000;
  return message;
}

// Queued messages go to the real history at quit: with strangers blocked, a stranger's message
// is kept only under "chat.save-block-message"; an empty body is never written.
TEST_F(ClientTest, QuitWritesQueuedMessagesToTheHistoryByTheBlockingRules) {
  struct Case {
    bool block_stranger;
    bool save_blocked;
    int stranger_rows;
  };
  // Read the rows as blocking, saving blocked messages, and expected history rows of the stranger.
  // The trace number below is blocking times two plus saving, so the three cases show up as 0, 2
  // and 3.
  const Case cases[] = {{false, false, 1}, {true, false, 0}, {true, true, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.block_stranger * 2 + c.save_blocked);
    // Ends the Client of the previous case before the next one is made for the same account.
    client_.reset();
    Client& client = MakeClient();
    client.SetAccessToken(jwbase::SecretString(kToken));
    ASSERT_TRUE(client.CheckStart("4711"));
    const std::string self = "4711@" + ChatServerDomain();
    const std::string friend_jid = "bob@" + ChatServerDomain();
    const std::string stranger = "eve@" + ChatServerDomain();
    DataManager& data = *client.GetDataManager();
    // All cases share one account and one folder, so rows written by the previous case would
    // otherwise be counted again.
    data.RemoveHistory(friend_jid);
    data.RemoveHistory(stranger);
    ASSERT_NE(data.EnsureBuddyInGroup(net::Jid(friend_jid), "Friends"), nullptr);
    ASSERT_NE(data.GetOrAddStranger(stranger), nullptr);
    client.GetUserConfig().SetUserValue("chat.block-stranger", c.block_stranger);
    client.GetUserConfig().SetUserValue("chat.save-block-message", c.save_blocked);
    // The friend gets one message with a body and one without, so the single row "hello" read back
    // shows both that queued messages are written and that the empty one is left out.
    client.QueuePendingMessage(friend_jid, ChatFrom(friend_jid, self, "hello"));
    client.QueuePendingMessage(friend_jid, ChatFrom(friend_jid, self, ""));
    client.QueuePendingMessage(stranger, ChatFrom(stranger, self, "buy now"));
    // No log-in may start: with the pump closed, Quit tears down at once and the history is
    // written by the time it returns.
    clock_->Kill(Client::kLoginDelayTimer);
    client.Quit();
    EXPECT_FALSE(client.HasPendingMessages(friend_jid));
    ASSERT_EQ(client.GetDataManager(), nullptr);

    // A second DataManager for the same account is opened only after the Client's own is gone. It
    // starts empty, so the rows it loads come from storage and not from memory.
    DataManager reread(self);
    reread.Load();
    std::vector<Message> rows;
    ASSERT_TRUE(reread.LoadHistory(friend_jid, rows, Message::kChat, 0, 0));
    ASSERT_EQ(rows.size(), 1U);
    EXPECT_EQ(rows[0].body, "hello");
    rows.clear();
    // The return value is left unchecked because a stranger without any history is one of the
    // expected outcomes; the row count decides.
    reread.LoadHistory(stranger, rows, Message::kChat, 0, 0);
    EXPECT_EQ(static_cast<int>(rows.size()), c.stranger_rows);
  }
}

TEST_F(ClientTest, FailedRosterRetriesOnceAfter30sWithBuddiesElse300s) {
  Client& client = MakeClient();
  client.SetAccessToken(jwbase::SecretString(kToken));
  ASSERT_TRUE(client.CheckStart("4711"));
  // The second member of the result is the failure flag. With no buddies known the retry is set
  // for 300 seconds.
  client.OnRoster({{}, true});
  EXPECT_EQ(clock_->Delay(Client::kRosterRetryTimer), 300000) << "an empty contact model";
  ASSERT_NE(client.GetDataManager()->AddBuddyInGroup(net::Jid("bob@" + ChatServerDomain()), "F"),
            nullptr);
  // There is a buddy by now, which would mean 30 seconds, but the armed retry is left as it is.
  // Only the new connection clears it, and the next failure then uses the short delay.
  client.OnRoster({{}, true});
  EXPECT_EQ(clock_->Delay(Client::kRosterRetryTimer), 300000) << "one retry at a time";
  client.OnPumpStateChange(PUMP_CONNECTING);
  EXPECT_FALSE(clock_->Has(Client::kRosterRetryTimer));
  client.OnRoster({{}, true});
  EXPECT_EQ(clock_->Delay(Client::kRosterRetryTimer), 30000);
}

}  // namespace
}  // namespace jwtalk

namespace jwtalk {
namespace {

// The server answers the sign-on's presence with the friends' presences, which can come before
// the roster: they wait for it (also through a failed roster and its retry) and reach the
// buddies it makes, in their order; one of someone the roster does not hold, or of a session
// that ended, is dropped.
TEST_F(ClientTest, PresencesBeforeTheRosterReachTheBuddiesItMakes) {
  // An empty resource yields the bare JID, which is what the roster and GetBuddy use; presences
  // carry one.
  const auto jid = [](const std::string& user, const std::string& resource) {
    return net::Jid(user + "@" + ChatServerDomain() + (resource.empty() ? "" : "/" + resource));
  };
  const auto presence = [](const net::Jid& from, bool available) {
    net::Status status;
    status.jid = from;
    status.available = available;
    status.show = available ? net::Status::kShowOnline : net::Status::kShowNone;
    status.share = available;
    return status;
  };
  // The false marks a roster that arrived, in contrast to the failed one given further down as an
  // empty list with true.
  const auto roster_of = [&](const std::string& user) {
    Roster item;
    item.jid = jid(user, "");
    item.name = user;
    item.groups = {"Friends"};
    return RosterResult{{item}, false};
  };
  // Asks the current contact model each time and is true if some resource of the buddy carries the
  // share flag. A user without a buddy counts as not sharing.
  const auto shares = [&](const std::string& user) {
    const Buddy* buddy = client_->GetDataManager()->GetBuddy(jid(user, "").Str());
    if (buddy == nullptr) {
      return false;
    }
    return std::any_of(buddy->resources.begin(), buddy->resources.end(),
                       [](const auto& entry) { return entry.second.status.share; });
  };

  Client& client = MakeClient();
  client.SetAccessToken(jwbase::SecretString(kToken));
  ASSERT_TRUE(client.CheckStart("4711"));
  // Three people's state is held back here: bob's two devices with the phone leaving again, and
  // carol, whom the later roster does not list. No buddy may appear from a presence alone.
  client.OnPresence(presence(jid("bob", "pc"), true));
  client.OnPresence(presence(jid("bob", "phone"), true));
  client.OnPresence(presence(jid("bob", "phone"), false));
  client.OnPresence(presence(jid("carol", "pc"), true));
  EXPECT_EQ(client.GetDataManager()->GetBuddy(jid("bob", "").Str()), nullptr);
  // An answer that failed does not count as the roster, so what is held stays held and dave's
  // presence joins it.
  client.OnRoster({{}, true});  // failed: asked again later
  client.OnPresence(presence(jid("dave", "pc"), true));
  RosterResult roster = roster_of("bob");
  roster.first.push_back(roster_of("dave").first.front());
  client.OnRoster(roster);
  EXPECT_TRUE(shares("bob"));
  EXPECT_TRUE(shares("dave")) << "a presence after the failed roster";
  const Buddy* bob = client.GetDataManager()->GetBuddy(jid("bob", "").Str());
  ASSERT_NE(bob, nullptr);
  // Bob's held presences are pc on, phone on, phone off, which leaves one resource. Replayed in
  // another order, the phone's arrival could come last and leave two.
  EXPECT_EQ(bob->resources.size(), 1U) << "the phone went offline after it came";
  EXPECT_EQ(client.GetDataManager()->GetBuddy(jid("carol", "").Str()), nullptr)
      << "not in the roster: no buddy";
  // The roster is in, so nothing is held any more: erin's presence is not kept for the second
  // roster that brings her.
  client.OnPresence(presence(jid("erin", "pc"), true));  // after the roster: dropped
  client.OnRoster(roster_of("erin"));
  EXPECT_FALSE(shares("erin"));

  // A new sign-on's roster is due again; a presence held for it goes with the session.
  client.OnPumpStateChange(PUMP_CLOSED);
  client.OnPresence(presence(jid("frank", "pc"), true));
  client.OnPumpStateChange(PUMP_CONNECTING);
  client.OnRoster(roster_of("frank"));
  // Frank's presence was held while closed and thrown away on connecting, so the new session's
  // roster makes his buddy without it.
  EXPECT_FALSE(shares("frank"));
}

// A friend's card from the server's vCard store reaches its buddy, with the status cut on a
// character edge; a card is fresh for 12 hours and asked for again after that.
TEST_F(ClientTest, VCardOfAFriendUpdatesItsBuddyAndStaysFreshFor12Hours) {
  const std::string app_id = appdata::GetAppRegistration().app_id;
  const auto bare = [](const std::string& user) { return user + "@" + ChatServerDomain(); };
  auto server = StartProsodyWithBob();
  ASSERT_TRUE(server);
  StreamInput bob_input;  // outlives the session, whose talk thread writes to it
  talk_test::TaskSession bob_session;
  net::XmppClientSettings settings;
  settings.set_user("bob");
  settings.set_pass(net::CryptString(kPassword));
  settings.set_host(ChatServerDomain());
  settings.set_resource("pc");
  settings.set_server(net::SocketAddress("127.0.0.1", server->c2s_port()));
  ASSERT_TRUE(bob_session.Login(settings, 20s));
  // The last character takes bytes 419 to 421. A cut at 419 or 420 bytes falls inside it, and
  // since no partial character may remain, the whole of it goes and the 418 letters are left.
  const std::string status = std::string(418, 'a') + "\xe4\xb8\xad";  // 421 bytes
  bob_session.SendXml(
      "<iq xmlns='jabber:client' type='set' id='v1'><vCard xmlns='vcard-temp'>"
      "<FN>Bobby</FN><STATUS xmlns='jw:talk:vcard'>" +
      status + "</STATUS></vCard></iq>");

  ASSERT_TRUE(SignOnTheApplicationsAccount());
  Client& client = *client_;
  DataManager& data = *client.GetDataManager();
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents(
      [&] { return data.GetBuddy(bare("bob")) != nullptr; }, 20s));
  Buddy* bob = data.GetBuddy(bare("bob"));
  // False means the card is not fresh, and the call has then already sent the request, as the
  // pending flag shows.
  ASSERT_FALSE(client.RefreshVCardIfStale(bob)) << "never received";
  EXPECT_TRUE(bob->IsQueryPending());
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents(
      [&] { return data.GetBuddy(bare("bob"))->version != 0; }, 20s));
  bob = data.GetBuddy(bare("bob"));
  // The name in the card replaces the roster's "Bob". The version holds the time of receipt, which
  // is now_ and thus 1700000000, and later serves to tell the card's age.
  EXPECT_EQ(bob->name, "Bobby");
  EXPECT_EQ(bob->status, std::string(418, 'a'));
  EXPECT_EQ(bob->version, now_);
  EXPECT_FALSE(bob->IsQueryPending());

  // 43200 seconds are exactly 12 hours and still count as fresh, so no request goes out. One
  // second more makes the card stale.
  now_ += 43200;
  EXPECT_TRUE(client.RefreshVCardIfStale(bob));
  EXPECT_FALSE(bob->IsQueryPending());
  now_ += 1;
  EXPECT_FALSE(client.RefreshVCardIfStale(bob));
  EXPECT_TRUE(bob->IsQueryPending()) << "asked again";
  // The fake time does not move between the two requests, so the second falls within the 10
  // seconds. An unchanged stamp shows that it was not sent.
  const uint32_t stamp = bob->query_stamp;
  client.RequestVCard(bob);
  EXPECT_EQ(bob->query_stamp, stamp) << "a second request within 10 s is not sent";
}

}  // namespace
}  // namespace jwtalk

namespace jwtalk {
namespace {

// Settings for a second, independent session with the test's server. The host is the XMPP domain,
// while the connection goes to the loopback address and port. Two sessions of one account need
// different resources to be online side by side.
net::XmppClientSettings SessionSettings(const std::string& user, const std::string& password,
                                        const std::string& resource, int port) {
  net::XmppClientSettings settings;
  settings.set_user(user);
  settings.set_pass(net::CryptString(password));
  settings.set_host(ChatServerDomain());
  settings.set_resource(resource);
  settings.set_server(net::SocketAddress("127.0.0.1", port));
  return settings;
}

// Friend-online toasts: none before the sign-on has settled, one for a friend who comes online
// after it, none in quiet mode or while they are blocked, and never for the own account.
TEST_F(ClientTest, FriendOnlineRecordsOnlyAfterTheSettledMinute) {
  const std::string app_id = appdata::GetAppRegistration().app_id;
  const auto bare = [](const std::string& user) { return user + "@" + ChatServerDomain(); };
  auto server = StartProsodyWithBob();
  ASSERT_TRUE(server);
  ASSERT_TRUE(SignOnTheApplicationsAccount());
  Client& client = *client_;
  DataManager& data = *client.GetDataManager();
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents(
      [&] { return data.GetBuddy(bare("bob")) != nullptr; }, 20s));

  talk_test::TaskSession bob;
  ASSERT_TRUE(bob.Login(SessionSettings("bob", kPassword, "pc", server->c2s_port()), 20s));
  // Takes bob offline and online again, waiting for each change to reach the contact model.
  // Without the first wait the two presences could pass as one unbroken online state and the toast
  // would have no arrival to report.
  const auto bob_cycles = [&] {
    bob.SendXml("<presence xmlns='jabber:client' type='unavailable'/>");
    EXPECT_TRUE(testing_support::WaitUntilProcessingEvents(
        [&] { return !data.GetBuddy(bare("bob"))->HasResources(); }, 20s));
    bob.SendXml("<presence xmlns='jabber:client'/>");
    EXPECT_TRUE(testing_support::WaitUntilProcessingEvents(
        [&] { return data.GetBuddy(bare("bob"))->HasResources(); }, 20s));
  };
  bob.SendXml("<presence xmlns='jabber:client'/>");
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents(
      [&] { return data.GetBuddy(bare("bob"))->HasResources(); }, 20s));
  EXPECT_TRUE(notify_->online.empty()) << "the first minute after sign-on";

  ASSERT_EQ(clock_->Delay(Client::kSettledTimer), 60000);
  // Ends the settling time by hand. Bob is online already, so the next toast needs a full cycle of
  // going and coming back.
  clock_->Fire(Client::kSettledTimer);
  ASSERT_TRUE(client.signon_settled());
  bob_cycles();
  EXPECT_EQ(notify_->online, (std::vector<std::string>{bare("bob")}));

  // Each of the two cycles runs under one reason for silence, and the first setting is undone
  // before the second is tried, so a failure points at one of them.
  client.GetUserConfig().SetUserValue("quiet.enable", true);
  bob_cycles();
  client.GetUserConfig().SetUserValue("quiet.enable", false);
  client.GetUserConfig().SetUserValue("notify.block-im-friend-online", true);
  bob_cycles();
  client.GetUserConfig().SetUserValue("notify.block-im-friend-online", false);

  talk_test::TaskSession own;
  ASSERT_TRUE(own.Login(SessionSettings(app_id, kToken, "phone", server->c2s_port()), 20s));
  own.SendXml("<presence xmlns='jabber:client'/>");
  bob_cycles();  // bob's presence after the own one: the own one has been handled by then
  // Four cycles have run since the settling. The first and the last are recorded, the two silenced
  // ones are not, and the own second device has left no entry.
  EXPECT_EQ(notify_->online, (std::vector<std::string>{bare("bob"), bare("bob")}));
}

// The user goes idle: the own show turns away (a friend sees it, the rooms are told) and back
// when the user returns. A full-screen program turns quiet mode on under "notify.auto-busy";
// each report of entering saves the current quiet mode anew, so two reports without a leave
// keep quiet mode on after the leave.
TEST_F(ClientTest, IdleTurnsTheShowAwayAndFullScreenTurnsQuietModeOn) {
  const std::string app_id = appdata::GetAppRegistration().app_id;
  auto server = StartProsodyWithBob();
  ASSERT_TRUE(server);
  StreamInput bob_input;  // outlives the session, whose talk thread writes to it
  talk_test::TaskSession bob;
  ASSERT_TRUE(bob.Login(SessionSettings("bob", kPassword, "pc", server->c2s_port()), 20s));
  bob.Run([&](net::XmppClient* xmpp) {
    xmpp->SignalLogInput.connect(&bob_input, &StreamInput::OnInput);
  });
  bob.SendXml("<presence xmlns='jabber:client'/>");
  ASSERT_TRUE(SignOnTheApplicationsAccount());
  Client& client = *client_;
  DataManager& data = *client.GetDataManager();
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents(
      [&] { return data.GetSelf()->GetShow() == net::Status::kShowOnline; }, 20s));

  // The fake chat session must hold exactly one entry here: the change is reported to the rooms
  // once.
  client.OnIdleChanged(true);
  EXPECT_EQ(data.GetSelf()->GetShow(), net::Status::kShowAway);
  EXPECT_EQ(chat_->own_shows, (std::vector<int>{net::Status::kShowAway}));
  EXPECT_TRUE(bob.WaitFor([&] { return bob_input.Contains("<show>away</show>"); }, 20s));
  client.OnIdleChanged(false);
  EXPECT_EQ(data.GetSelf()->GetShow(), net::Status::kShowOnline);
  // A state the user chose is not replaced by going idle; busy stays busy.
  client.ChangeShow(net::Status::kShowDnd);
  client.OnIdleChanged(true);
  EXPECT_EQ(data.GetSelf()->GetShow(), net::Status::kShowDnd) << "only online turns away";

  UserConfigManager& config = client.GetUserConfig();
  struct Step {
    bool full_screen;
    const char* saved;
    bool quiet;
  };
  config.SetUserValue("notify.auto-busy", true);
  config.SetUserValue("quiet.enable", false);
  // Quiet mode starts off. The first report saves "quiet.disable" and turns it on, the second
  // saves the now current "quiet.enable", and the leave restores that one, so it stays on.
  const Step steps[] = {
      {true, "quiet.disable", true}, {true, "quiet.enable", true}, {false, "quiet.enable", true}};
  for (const Step& step : steps) {
    client.OnFullScreenChanged(step.full_screen);
    EXPECT_EQ(jwbase::AppConfig().GetBool("run.fullscreen"), step.full_screen);
    EXPECT_EQ(config.GetString("run.quite-rawvalue"), step.saved);
    EXPECT_EQ(config.GetBool("quiet.enable"), step.quiet);
  }
  // The steps above leave quiet mode on, so it is switched off first; otherwise the last check
  // could not tell whether entering full screen had turned it on.
  config.SetUserValue("quiet.enable", false);
  config.SetUserValue("notify.auto-busy", false);
  client.OnFullScreenChanged(true);
  EXPECT_FALSE(config.GetBool("quiet.enable")) << "without auto-busy the user decides";
}

}  // namespace
}  // namespace jwtalk

namespace jwtalk {
namespace {

// A lost connection end to end: the server's host vanishes, the pump gives up, the Client arms
// the re-log-in on its clock, and when it fires the real pump signs on again.
TEST_F(ClientTest, LostConnectionLogsInAgainWhenTheReloginTimerFires) {
  const std::string app_id = appdata::GetAppRegistration().app_id;
  auto server = StartProsody(app_id, kToken);
  ASSERT_TRUE(server);
  // Stands between the Client and the server, so the connection can be cut while the server keeps
  // running. Its port replaces the one StartProsody has just stored and has to be in place before
  // the log-in.
  talk_test::ResettingRelay relay(server->c2s_port());
  jwbase::AppConfig().SetValue("main.port", relay.port());
  LogLines log;
  ASSERT_TRUE(SignOnTheApplicationsAccount());
  Client& client = *client_;
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents(
      [&] { return log.Contains("GotSigno Called ..."); }, 10s));

  relay.Reset();
  ASSERT_TRUE(WaitForState(PUMP_CLOSED));
  EXPECT_NE(client.GetDataManager(), nullptr) << "a lost connection keeps the account session";
  // The first delay of the back-off is 21 seconds, and the count has gone from its resting value
  // 30 to 31. The later sign-on brings it back to 30.
  ASSERT_EQ(clock_->Delay(Client::kReloginTimer), 21000);
  EXPECT_EQ(client.backoff_count(), 31);
  ASSERT_NE(chat_, nullptr);
  EXPECT_FALSE(chat_->states.back()) << "conversations know the connection is down";

  // The relay has to accept connections again before the timer fires, or the new attempt would
  // meet a closed port. The timer itself only starts a log-in, which arms the usual 500 ms delay
  // that SignOn then fires.
  relay.Listen();
  clock_->Fire(Client::kReloginTimer);
  ASSERT_TRUE(SignOn());
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents(
      [&] { return client.backoff_count() == 30; }, 10s));
  EXPECT_TRUE(chat_->states.back());
  EXPECT_FALSE(log.Contains(kToken));
}

}  // namespace
}  // namespace jwtalk

namespace jwtalk {
namespace {

// The proxy settings of the application configuration carry a log-in through an HTTPS proxy
// with Basic authentication; its password never reaches the log.
TEST_F(ClientTest, LogsInThroughTheConfiguredHttpsProxy) {
  // The proxy settings are written before the Client is made. The "CONNECT" in the proxy's own log
  // is the proof that the connection went through it, since a direct one would sign on just as
  // well.
  auto server = StartProsody("ann", kPassword);
  ASSERT_TRUE(server);
  ASSERT_TRUE(testing_support::Tinyproxy::Available()) << "tinyproxy is not installed";
  testing_support::Tinyproxy proxy(dir_.path(), "proxy-user", "proxy-Secret-77");
  ASSERT_TRUE(proxy.Ready());
  jwbase::ConfigImpl& config = jwbase::AppConfig();
  config.SetValue("proxy.type", 1);
  config.SetValue("proxy.host", "127.0.0.1");
  config.SetValue("proxy.port", proxy.port());
  config.SetValue("proxy.auth", true);
  config.SetValue("proxy.username", "proxy-user");
  config.SetValue("proxy.passwd", "proxy-Secret-77");
  LogLines log;
  Client& client = MakeClient();
  LoginInfo login;
  login.name = "ann";
  login.password = jwbase::SecretString(kPassword);
  ASSERT_TRUE(client.LogIn(login));
  ASSERT_TRUE(SignOn());
  EXPECT_NE(proxy.Log().find("CONNECT"), std::string::npos) << proxy.Log();
  EXPECT_FALSE(log.Contains("proxy-Secret-77"));
  EXPECT_FALSE(log.Contains(kPassword));
}

}  // namespace
}  // namespace jwtalk

namespace jwtalk {
namespace {

// The log-in marker follows "main.com-login": written once at the first log-in of the user,
// then on every change of the setting.
TEST_F(ClientTest, LoginMarkerFollowsTheComLoginSetting) {
  ::setenv("XDG_CONFIG_HOME", (dir_ / "xdg").c_str(), 1);
  const std::string key =
      "Software\\Microsoft\\Windows\\CurrentVersion\\zarnappservice\\zarnapp\\weblogin\\4711";
  platform::Registry registry(platform::Registry::DefaultPath());
  // Plants a marker beforehand, so that its absence after CheckStart shows that the first log-in
  // really wrote the state of the setting. The marker stands for "switched off": false sets it to
  // "1", true removes it.
  ASSERT_TRUE(registry.Set(key, "1"));
  Client& client = MakeClient();
  client.SetAccessToken(jwbase::SecretString(kToken));
  ASSERT_TRUE(client.CheckStart("4711"));
  EXPECT_FALSE(registry.Get(key)) << "on by default: no marker";
  EXPECT_TRUE(client.GetUserConfig().GetBool("main.com-login-update"));
  client.GetUserConfig().SetUserValue("main.com-login", false);
  EXPECT_EQ(registry.Get(key), "1");
  client.GetUserConfig().SetUserValue("main.com-login", true);
  EXPECT_FALSE(registry.Get(key));
  ::unsetenv("XDG_CONFIG_HOME");
}

// The main panel reads the user's settings as it is built (the tab the user left it on): they
// are loaded by then, at the first sign-on of the process too.
TEST_F(ClientTest, TheMainPanelIsBuiltWithTheUsersSettingsLoaded) {
  Client& client = MakeClient();
  int64_t settings_of = -1;
  // The hook runs inside CheckStart while the panel is being set up. It notes whose settings are
  // loaded at that moment; the starting value -1 would remain if it were never called.
  window_->WhenMainPanel = [&] { settings_of = client.GetUserConfig().Uid(); };
  client.SetAccessToken(jwbase::SecretString(kToken));
  ASSERT_TRUE(client.CheckStart("4711"));
  EXPECT_EQ(settings_of, 4711);
}

}  // namespace
}  // namespace jwtalk

namespace jwtalk {
namespace {

// A friend request as the service sends it: nick, photo and a greeting.
std::string FriendRequest(const std::string& to, const std::string& nick) {
  // The nick becomes the new buddy's display name. Values are put into the XML as they are, so
  // callers pass text without markup characters.
  return "<presence xmlns='jabber:client' type='subscribe' to='" + to + "'>" +
         "<nick xmlns='http://jabber.org/protocol/nick'>" + nick + "</nick>" +
         "<x xmlns='vcard-temp:x:update'><photo><EXTVAL>http://p/c.jpg</EXTVAL></photo></x>" +
         "<status>let me in</status></presence>";
}

// A stranger's friend request creates its buddy and a request record, unless such records are
// blocked.
TEST_F(ClientTest, FriendRequestCreatesTheBuddyAndARecordUnlessBlocked) {
  const std::string app_id = appdata::GetAppRegistration().app_id;
  const auto bare = [](const std::string& user) { return user + "@" + ChatServerDomain(); };
  // Neither account is in the other side's roster, which makes carol and dave strangers to the
  // signed-on user.
  auto server = StartProsody(app_id, kToken, true, [&](ProsodyServer& s) {
    s.AddUser("carol", kPassword);
    s.AddUser("dave", kPassword);
  });
  ASSERT_TRUE(server);
  ASSERT_TRUE(SignOnTheApplicationsAccount());
  Client& client = *client_;
  DataManager& data = *client.GetDataManager();

  talk_test::TaskSession carol;
  ASSERT_TRUE(carol.Login(SessionSettings("carol", kPassword, "pc", server->c2s_port()), 20s));
  carol.SendXml(FriendRequest(bare(app_id), "Carol"));
  ASSERT_TRUE(
      testing_support::WaitUntilProcessingEvents([&] { return !notify_->requests.empty(); }, 20s));
  EXPECT_EQ(notify_->requests, (std::vector<std::string>{bare("carol")}));
  ASSERT_NE(data.GetBuddy(bare("carol")), nullptr);
  EXPECT_EQ(data.GetBuddy(bare("carol"))->name, "Carol");

  client.GetUserConfig().SetUserValue("notify.block-im-friend-request", true);
  talk_test::TaskSession dave;
  ASSERT_TRUE(dave.Login(SessionSettings("dave", kPassword, "pc", server->c2s_port()), 20s));
  dave.SendXml(FriendRequest(bare(app_id), "Dave"));
  // Dave's buddy is the sign that the request has been handled. Only then does an unchanged record
  // count mean that the record was held back and not merely late.
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents(
      [&] { return data.GetBuddy(bare("dave")) != nullptr; }, 20s));
  EXPECT_EQ(notify_->requests.size(), 1U);
}

// Without a sign-on the address comes back unchanged, its space included, and even a well-formed
// link opens nothing. An empty argument list is accepted as well and gives 0.
TEST_F(ClientTest, OfflineLinksStayUnwrappedAndTalkToLinksNeedASignedOnChat) {
  Client& client = MakeClient();
  EXPECT_EQ(client.MakeTicketRedirectUrl("https://www.s/a b"), "https://www.s/a b");
  EXPECT_EQ(client.OpenTalkToLink({"talkto", "100001"}), 0);  // no chat session yet
  EXPECT_EQ(client.OpenTalkToLink({"talkto", "12a"}), 0);
  EXPECT_EQ(client.OpenTalkToLink({}), 0);
}

TEST_F(ClientTest, SignedOnTalkToLinksOpenTheChatAndNoTicketLeavesAddressesAlone) {
  const std::string app_id = appdata::GetAppRegistration().app_id;
  auto server = StartProsody(app_id, kToken);
  ASSERT_TRUE(server);
  Client& client = MakeClient();
  client.SetAccessToken(jwbase::SecretString(kToken));
  ASSERT_TRUE(client.CheckStart(app_id));
  ASSERT_TRUE(SignOn());
  // This server hands out no session ticket.
  EXPECT_EQ(client.MakeTicketRedirectUrl("https://www.s/a"), "https://www.s/a");

  // Needs the exact word "talkto" and an id of digits only: "12a" and "talkTo" both give 0. The
  // single entry in `opened` shows that the refused links did not reach the chat session.
  EXPECT_EQ(client.OpenTalkToLink({"talkto", "100001"}), 1);
  EXPECT_EQ(client.OpenTalkToLink({"talkto", "12a"}), 0);
  EXPECT_EQ(client.OpenTalkToLink({"talkTo", "100001"}), 0);
  ASSERT_EQ(chat_->opened.size(), 1U);
  EXPECT_EQ(net::Jid(chat_->opened[0]).BareJid().Str(), "100001@" + ChatServerDomain());
}

TEST_F(ClientTest, OnlineTrayShowsTheNameAndCountAndALockSetsAnOnlinePresenceAway) {
  const std::string app_id = appdata::GetAppRegistration().app_id;
  auto server = StartProsody(app_id, kToken);
  ASSERT_TRUE(server);
  Client& client = MakeClient();
  jwbase::AppConfig().SetValue("main.no-lock-check", true);
  FakeTray* tray = nullptr;
  InstanceWindow::Options options;
  // The window owns the tray; the raw pointer serves the checks and is set only once the window
  // calls this factory.
  options.tray = [&] {
    auto made = std::make_unique<FakeTray>();
    tray = made.get();
    return made;
  };
  options.skins_folder = dir_ / "no-skins";
  options.fullscreen_probe = [] { return std::optional<bool>(); };
  options.app_image = NumberedPicture;
  // Holds a reference to the Client, which the fixture keeps beyond this local window.
  InstanceWindow window(client, std::move(options));
  ASSERT_TRUE(window.Init());
  window.ShowTrayIcon(true);
  client.SetAccessToken(jwbase::SecretString(kToken));
  ASSERT_TRUE(client.CheckStart(app_id));
  ASSERT_TRUE(SignOn());
  ASSERT_NE(feed_, nullptr);
  // Closed before the log-in; from the connection until online, logging in (the signing-in
  // step after the connection included), never closed again.
  ASSERT_GE(tray->tips.size(), 2U);
  // The plain title may occur just once, as the first tip. A second one would mean that the icon
  // fell back to the closed state during the log-in.
  EXPECT_EQ(tray->tips.front(), QStringLiteral("Zarn"));
  EXPECT_EQ(std::count(tray->tips.begin(), tray->tips.end(), QStringLiteral("Zarn")), 1);
  EXPECT_NE(std::find(tray->tips.begin(), tray->tips.end(), QStringLiteral("Zarn - Logging in...")),
            tray->tips.end());
  const Buddy* self = client.GetDataManager()->GetSelf();
  ASSERT_NE(self, nullptr);
  const QString name = QStringLiteral("Zarn - ") + QString::fromStdString(self->GetDisplayName());

  // A changed count shows only after UpdateTitle. Three new items add a second line to the tip and
  // select picture 34; with none, the tip is the name alone and the picture 33.
  feed_->new_count = 3;
  window.UpdateTitle();
  EXPECT_EQ(tray->tips.back(), name + QStringLiteral("\n3 new messages and replies"));
  EXPECT_EQ(tray->LastPicture(), 34);
  feed_->new_count = 0;
  window.UpdateTitle();
  EXPECT_EQ(tray->tips.back(), name);
  EXPECT_EQ(tray->LastPicture(), 33);

  // A tray click: no new items opens the feeds; new ones with a main window the new feeds.
  feed_->calls.clear();
  tray->WhenClick();
  feed_->new_count = 2;
  tray->WhenClick();
  EXPECT_EQ(feed_->calls, (std::vector<std::string>{"clear", "feeds", "clear", "new feeds"}));

  const auto show = [&] { return client.GetDataManager()->GetSelf()->GetShow(); };
  client.SetPresence(net::Status::kShowOnline, 1);
  // Drops what SetPresence may have reported, so the list afterwards holds only the changes caused
  // by the lock and the unlock.
  chat_->own_shows.clear();
  window.OnSessionLock(true);
  EXPECT_EQ(show(), net::Status::kShowAway);
  window.OnSessionLock(false);
  EXPECT_EQ(show(), net::Status::kShowOnline);
  EXPECT_EQ(chat_->own_shows, (std::vector<int>{net::Status::kShowAway, net::Status::kShowOnline}))
      << "the chat session hears of both changes";
  // Busy is left alone, and so is a presence the user chose during the lock.
  client.SetPresence(net::Status::kShowDnd, 1);
  window.OnSessionLock(true);
  EXPECT_EQ(show(), net::Status::kShowDnd);
  window.OnSessionLock(false);
  client.SetPresence(net::Status::kShowOnline, 1);
  // Locking turns online to away, and the user then picks busy. Unlocking restores online only
  // over its own away, so busy must survive.
  window.OnSessionLock(true);
  client.SetPresence(net::Status::kShowDnd, 1);
  window.OnSessionLock(false);
  EXPECT_EQ(show(), net::Status::kShowDnd);
}

// The companion's window comes back while the user is signed in: it learns the account.
TEST_F(ClientTest, ACompanionThatComesBackWhileSignedInGetsOneLoggedInRecord) {
  ::setenv("XDG_DATA_HOME", (dir_ / "xdg").c_str(), 1);
  const std::filesystem::path service_dir =
      dir_ / "xdg" / jwbase::GetServiceSettings().social_web_domain;
  // The folder exists from the start but holds no "serverinfo.bin" until after the sign-on. That
  // makes the companion one that appears while the user is already signed in.
  std::filesystem::create_directories(service_dir);
  const std::string app_id = appdata::GetAppRegistration().app_id;
  auto server = StartProsody(app_id, kToken);
  ASSERT_TRUE(server);
  LogLines log;
  Client& client = MakeClient(/*run=*/true);
  client.SetAccessToken(jwbase::SecretString(kToken));
  ASSERT_TRUE(client.CheckStart(app_id));
  ASSERT_TRUE(SignOn());

  testing_support::FakeCompanion companion;
  // Eight bytes in the machine's own byte order: the window handle in bytes 0 to 3 and the process
  // id in bytes 4 to 7. The temporary stream closes at the end of its statement, so the file is
  // complete before the next probe reads it.
  std::string info(8, '\0');
  const platform::WindowHandle handle = companion.handle();
  const auto pid = static_cast<uint32_t>(::getpid());
  std::memcpy(&info[0], &handle, 4);
  std::memcpy(&info[4], &pid, 4);
  std::ofstream(service_dir / "serverinfo.bin", std::ios::binary) << info;
  // Found by the next probe (every 10 s): its hello, then the record.
  ASSERT_TRUE(companion.WaitForCount(2, 25s));
  // Allows a little more time, so that a second record sent by mistake would be in the list before
  // the count is checked.
  testing_support::WaitUntilProcessingEvents([] { return false; }, 300ms);
  std::vector<platform::ChannelMessage> records;
  for (const platform::ChannelMessage& message : companion.received()) {
    if (message.wparam == jwbase::WM_USER_LOGINSUSS) {
      records.push_back(message);
    }
  }
  ASSERT_EQ(records.size(), 1u);
  const std::string node = net::Jid(client.login_info().jid).node();
  // The name field is padded, so c_str() ends it at its first zero byte. The node of the signed-on
  // JID follows at the fixed offset 128.
  EXPECT_EQ(std::string(records[0].data.c_str()), client.login_info().name);
  EXPECT_EQ(records[0].data.substr(128, node.size()), node);
  EXPECT_TRUE(log.Contains("Send WM_USER_LOGINSUSS to MPServer while reconnect to server!"));
  ::unsetenv("XDG_DATA_HOME");
}

}  // namespace
}  // namespace jwtalk
