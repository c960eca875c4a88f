// The signed-on Client's web side against the local service. A status goes to the configured
// REST address, signed with the configured key and secret and with the session key the chat
// connection brought; the service accepts it and keeps it, and its request log keeps none of
// the secrets. Only the service's own pages go through the session ticket. The status windows'
// manager serves the account from sign-on to log-out: its comments go out on the chat
// connection, and none still waiting outlives the account.
#include "app/client.h"
#include "app_test_support.h"
#include "appdata/translation_catalogue.h"
#include "base/http_req.h"
#include "base/jwapi/rest_client.h"
#include "base/jwapi/status_set.h"
#include "base/secret_string.h"
#include "client_test_support.h"
#include "local_service_client.h"
#include "mainwnd/forward_status_wnd.h"
#include "mainwnd/status_wnd_mgr.h"
#include "social/feed.h"
#include "storage/jid_convert.h"
#include "support/local_service.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace jwtalk {
namespace {

using namespace std::chrono_literals;
using testing_support::LocalService;

// Runs a local service and a Client signed on to it as the demo account for each test. SetUp
// returns once the connection is online, but the session key and the session ticket can come
// later, so a test that needs one waits for it first. Timers run on a fake clock and questions are
// answered from prompt_answer_, so no test needs a user. A failed assertion in SetUp skips the
// test body but still runs TearDown, which therefore copes with members that were never set.
class SignedOnClient : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(service_.Start()) << "the local service did not start:\n" << service_.ReadOutput();
    setup_ = std::make_unique<LocalServiceClientSetup>(service_, dir_.path() / "home", "en",
                                                       appdata::kLangEnUs);
    // clock_ is null until this call fills it in; the log-in steps below use it.
    ClientParts parts = LocalServiceClientParts(clock_);
    // The answer is read when the question is asked, so a test can change prompt_answer_ between
    // two log-outs.
    parts.prompt_yes_no = [this](QWidget*, const std::string& text) {
      prompts_.push_back(text);
      return prompt_answer_;
    };
    client_ = std::make_unique<Client>(std::move(parts));
    client_->Start(false, false, "");
    const std::string uid = LocalService::kDemoNode;
    ASSERT_TRUE(client_->CheckStart(uid));
    LoginInfo login;
    login.name = uid;
    login.jid = UidToJidText(uid);
    login.password = jwbase::SecretString(LocalService::kDemoPassword);
    ASSERT_TRUE(client_->LogIn(login));
    // The log-in waits behind a timer, and the fake clock does not run it by itself: it has to be
    // fired by hand before the connection can come online.
    ASSERT_TRUE(clock_->Has(Client::kLoginDelayTimer));
    clock_->Fire(Client::kLoginDelayTimer);
    ASSERT_TRUE(testing_support::WaitUntilProcessingEvents(
        [&] { return client_->GetPumpState() == PUMP_ONLINE; }, 30s));
  }
  void TearDown() override {
    // The Client goes first, while the setup it was built on and the service it talks to still
    // exist. Resetting is harmless when a test has already ended the Client itself.
    client_.reset();
    setup_.reset();
  }

  // Declared before service_, whose initializer uses its path. Members are destroyed in reverse
  // order, so the service is gone before its folder is.
  testing_support::TempDir dir_;
  LocalService service_{dir_.path() / "service", {.peers = false}};
  std::unique_ptr<LocalServiceClientSetup> setup_;
  FakeScheduler* clock_ = nullptr;
  std::unique_ptr<Client> client_;
  std::vector<std::string> prompts_;  // the log-out and quit questions asked
  bool prompt_answer_ = true;
};

// A status story of the demo set's friend, as the forward window reads it.
Feed FriendsStatus() {
  Feed feed;
  feed.type = 5;
  feed.stype = 502;
  feed.objid = 49;
  feed.fromid = 100024;
  // The same friend in two forms: 100024 as the sender and -100024 as the actor. The comment
  // request below carries the negated form too, as its ownerid.
  feed.actor = -100024;
  feed.actorname = "孙涛";
  feed.title = "Finally fixed that bug.";
  return feed;
}

TEST_F(SignedOnClient, AStatusReachesTheConfiguredServiceSignedWithTheChatKey) {
  Client& client = *client_;
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents(
      [&] { return client.GetRestClient().HasSessionKey(); }, 30s))
      << "no session key from the chat connection";

  // The percent and plus signs test the form encoding: a bare plus would be decoded as a space,
  // and a bare percent sign would start an escape.
  const std::string text = "Set by the signed-on client, 50% + more";
  jwapi::StatusResponse out;
  const int result = kerv::OffUiThread(
      [&] { return client.GetRestClient().SetStatus(out, text, /*forward_id=*/0, 0); });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(out.code, 0) << out.message;
  EXPECT_EQ(out.value, 1);

  // One signed call, to the configured address, with the configured key and the chat's key:
  // no password log-in came first.
  const kerv::WebRequestLog log(service_);
  EXPECT_TRUE(log.Requests("/CL.do").empty());
  std::vector<Json::Value> calls;
  // Other REST methods share this address, so only status.set is counted. Exactly one such call
  // also rules out a repeated send.
  for (const Json::Value& call : log.Requests("/restserver.do")) {
    if (call["form"]["method"].asString() == "status.set") {
      calls.push_back(call);
    }
  }
  ASSERT_EQ(calls.size(), 1U);
  const Json::Value& form = calls[0]["form"];
  EXPECT_EQ(form["status"].asString(), text);
  EXPECT_EQ(form["api_key"].asString(), service_.Setting("rest_api_key"));
  // The log holds a mask in place of the key, so this shows that a key was sent, not which one.
  EXPECT_EQ(form["session_key"].asString(), "***");

  // The service keeps it as the account's status.
  const std::string token = kerv::DemoAccessToken(service_);
  const std::string statuses = kerv::OffUiThread([&] {
    return jwbase::GetUrlText(service_.web_url() + std::to_string(LocalService::kDemoUid) +
                              "/statuses?access_token=" + token);
  });
  EXPECT_NE(statuses.find("Set by the signed-on client"), std::string::npos) << statuses;

  const std::string logged = log.Text();
  for (const std::string& secret :
       {service_.Setting("rest_secret"), std::string(LocalService::kDemoPassword)}) {
    EXPECT_EQ(logged.find(secret), std::string::npos) << "a secret in the request log";
  }
}

TEST_F(SignedOnClient, OnlyTheServicesOwnPagesGoThroughTheSessionTicket) {
  const std::string site = service_.Setting("web_root");  // the cookie domain's pages
  const std::string redirect = service_.Setting("gadget_host") + "/redirects?";
  // Without a ticket the address comes back unchanged, which serves as the probe here. Checking
  // the cases earlier would fail the ticketed ones and let the others pass without proving
  // anything.
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents(
      [&] { return client_->MakeTicketRedirectUrl(site) != site; }, 30s))
      << "no session ticket from the chat connection";
  const struct {
    std::string address;
    bool ticketed;
  } cases[] = {
      {site + "100001", true},
      {service_.Setting("gadget_host") + "/notepad/notepad.html", true},
      {"https://example.org/status?id=1", false},
      {"http://www.example.org/", false},
      {"https://127.0.0.1.example.org/", false},  // the domain only as a prefix
      {"https://evil127.0.0.1/", false},          // nor as the end of a longer name
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    const std::string opened = client_->MakeTicketRedirectUrl(c.address);
    if (c.ticketed) {
      // Searching backwards from position 0 can match only at the start, so this is a prefix test.
      EXPECT_EQ(opened.rfind(redirect, 0), 0U) << opened;
    } else {
      EXPECT_EQ(opened, c.address);
    }
  }
}

TEST_F(SignedOnClient, AForwardIsPublishedOnceThroughTheStatusCallAndBecomesTheOwnStatus) {
  Client& client = *client_;
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents(
      [&] { return client.GetRestClient().HasSessionKey(); }, 30s));
  const std::string text = "So true! Transfer from孙涛:Finally fixed that bug.";
  StatusWndMgr::Instance().PublishForward(text, 49, 100024);
  // PublishForward's outcome is seen only through the own status. Once that has changed, the
  // service has answered and the request log can be read.
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents(
      [&] { return client.GetDataManager()->GetSelf()->status == text; }, 30s))
      << "the own status follows the service's answer";

  const kerv::WebRequestLog log(service_);
  std::vector<Json::Value> forms;
  for (const Json::Value& call : log.Requests("/restserver.do")) {
    forms.push_back(call["form"]);
  }
  // The forms are not filtered by method, so any other REST call would fail this as well.
  ASSERT_EQ(forms.size(), 1U);
  EXPECT_EQ(forms[0]["method"].asString(), "status.set");
  EXPECT_EQ(forms[0]["status"].asString(), text);
  EXPECT_EQ(forms[0]["forward_id"].asString(), "49");
  // The owner goes out as the positive id here, unlike the ownerid of a comment.
  EXPECT_EQ(forms[0]["forward_owner"].asString(), "100024");
  EXPECT_TRUE(log.Requests("/" + std::to_string(LocalService::kDemoUid) + "/feed").empty())
      << "no second story through the own feed";
}

TEST_F(SignedOnClient, StatusCommentsGoOutOnTheChatConnectionUntilTheAccountLogsOut) {
  StatusWndMgr& manager = StatusWndMgr::Instance();
  ASSERT_NE(manager.client(), nullptr) << "sign-on hands the manager the Client";
  const std::filesystem::path log = service_.state() / "prosody" / "feed-requests.log";
  // Reads the file afresh at each poll, since the service writes it meanwhile. A file that does
  // not exist yet gives an empty text, and the wait goes on.
  const auto logged = [&] {
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  };
  manager.SendComment(100024, 49, "Nice one, 好", 0);
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents(
      [&] { return logged().find("<content>Nice one, 好</content>") != std::string::npos; }, 30s))
      << logged();
  EXPECT_NE(logged().find("type='reply_status'"), std::string::npos);
  EXPECT_NE(logged().find("<resid>49</resid><ownerid>-100024</ownerid>"), std::string::npos);

  // The long delay keeps this comment waiting when the log-out comes. A count of 1 also shows that
  // the first comment is no longer pending.
  manager.SendComment(100024, 49, "later", 15000);
  EXPECT_EQ(manager.pending_comments(), 1);
  ASSERT_TRUE(client_->Logout());
  EXPECT_EQ(manager.pending_comments(), 0) << "a waiting comment goes with its account";
  EXPECT_EQ(manager.client(), nullptr);
}

TEST_F(SignedOnClient, LogOutAsksWhileAStatusWindowIsOpenAndThenClosesIt) {
  StatusWndMgr& manager = StatusWndMgr::Instance();
  manager.ShowRepubWindow(FriendsStatus());
  ASSERT_NE(manager.window(), nullptr);
  prompt_answer_ = false;
  // A refused log-out returns false and leaves the account signed on, so the second attempt starts
  // from the same state.
  EXPECT_FALSE(client_->Logout());
  ASSERT_EQ(prompts_.size(), 1U) << "the log-out question covers the status window";
  EXPECT_NE(manager.window(), nullptr) << "no keeps it";
  prompt_answer_ = true;
  EXPECT_TRUE(client_->Logout());
  // The second log-out asks again: the earlier no is not remembered.
  EXPECT_EQ(prompts_.size(), 2U);
  EXPECT_EQ(manager.window(), nullptr);
  EXPECT_EQ(manager.client(), nullptr);
}

TEST_F(SignedOnClient, TheClientsEndClosesAnOpenStatusWindow) {
  StatusWndMgr& manager = StatusWndMgr::Instance();
  manager.ShowRepubWindow(FriendsStatus());
  ASSERT_NE(manager.window(), nullptr);
  // Leaves an unsent draft in the window and, below, a waiting comment, so the Client's end has
  // both to clear away.
  manager.window()->editor().insertPlainText(QStringLiteral("Great! "));
  manager.SendComment(100024, 49, "later", 15000);
  // Ends the Client without a log-out. The manager is a process-wide instance that outlives it, so
  // anything left there would reach the next test.
  client_.reset();
  EXPECT_EQ(manager.window(), nullptr);
  EXPECT_EQ(manager.pending_comments(), 0);
}

}  // namespace
}  // namespace jwtalk
