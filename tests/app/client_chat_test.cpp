// The Client with the chat session against a Prosody of the test's own: what the user keeps of
// messages and of contacts' presence through crashes, dropped connections and reconnects.

#include "app/chat_session_adapter.h"
#include "app/client.h"
#include "app_test_support.h"
#include "appdata/app_constants.h"
#include "chat_test_env.h"
#include "client_test_support.h"
#include "config/config_impl.h"
#include "fake_task_client.h"
#include "net/ssl_adapter.h"
#include "resetting_relay.h"
#include "storage/buddy.h"
#include "storage/chat_domains.h"
#include "storage/data_manager.h"
#include "storage/user_account_store.h"
#include "support/child_process.h"
#include "support/prosody_server.h"
#include "support/temp_dir.h"
#include "support/test_ca.h"
#include "support/wait_until.h"
#include "talk/message_push_task.h"
#include "talk_test_support.h"
#include "task_session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace jwtalk {
namespace {

using namespace std::chrono_literals;
using testing_support::ProsodyServer;

constexpr char kToken[] = "tok-Secret-0815";
constexpr char kBobPassword[] = "bob-Secret-47";
constexpr char kCarolPassword[] = "carol-Secret-11";

std::string Bare(const std::string& node) { return node + "@" + ChatServerDomain(); }

class ClientChatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ProsodyServer::Available()) << "prosody is not installed";
    UseFreshFolders(home_);
    jwbase::AppConfig().SetValue("main.host", ChatServerDomain());
    jwbase::AppConfig().SetValue("main.server", "127.0.0.1");
    GetUserAccountStore().CreateTable((home_ / "data").string());
    net::SSLAdapter::SetExtraCaFile(ca_.ca_cert().string());
    const auto issued = ca_.IssueServerCert(ChatServerDomain());
    ProsodyServer::Options options{ChatServerDomain(), issued.cert, issued.key};
    options.stream_management = true;  // as the local service runs it
    server_ = std::make_unique<ProsodyServer>(dir_.path() / "prosody", options);
    // The user signs on with the application's account and a token, as the log-in panel does;
    // the server here binds that account's own name, so the user's id is the application's.
    app_id_ = appdata::GetAppRegistration().app_id;
    server_->AddUser(app_id_, kToken);
    server_->AddUser("bob", kBobPassword);
    server_->AddRosterItem(app_id_, Bare("bob"), "Bob", "Friends");
    server_->AddRosterItem("bob", Bare(app_id_), "Me", "Friends");
    server_->AddUser("carol", kCarolPassword);
    server_->AddRosterItem(app_id_, Bare("carol"), "Carol", "Friends");
    server_->AddRosterItem("carol", Bare(app_id_), "Me", "Friends");
    ASSERT_TRUE(server_->Start());
    jwbase::AppConfig().SetValue("main.port", server_->c2s_port());
  }
  void TearDown() override {
    client_.reset();
    net::SSLAdapter::SetExtraCaFile({});
  }

  // The Client of the program with the real chat session, windows that only record, the fake
  // clock; signed on with the application's account.
  bool SignOn() {
    ClientParts parts;
    parts.resolver = [](const std::string& host) { return std::vector<std::string>{host}; };
    parts.scheduler = [this](QObject*) {
      auto scheduler = std::make_unique<FakeScheduler>();
      clock_ = scheduler.get();
      return scheduler;
    };
    parts.network_present = [] { return true; };
    parts.random = [] { return 0U; };
    parts.chat_session = [this](Client& client) {
      auto chat = std::make_unique<ChatSessionAdapter>(client, views_);
      chat_ = &chat->session();
      return chat;
    };
    client_ = std::make_unique<Client>(std::move(parts));
    client_->Start(false, false, "");
    client_->SetAccessToken(jwbase::SecretString(kToken));
    return client_->CheckStart(app_id_) && FireLogInDelay();
  }
  // Fires the 500 ms log-in delay and waits until the pump is online.
  bool FireLogInDelay() {
    if (!clock_->Has(Client::kLoginDelayTimer)) {
      return false;
    }
    clock_->Fire(Client::kLoginDelayTimer);
    return WaitFor([&] { return client_->GetPumpState() == PUMP_ONLINE; });
  }
  // The re-log-in after a lost connection, without its wait.
  bool LogInAgain() {
    if (!clock_->Has(Client::kReloginTimer)) {
      return false;
    }
    clock_->Fire(Client::kReloginTimer);
    return FireLogInDelay();
  }
  static bool WaitFor(const std::function<bool()>& done) {
    return testing_support::WaitUntilProcessingEvents(done, 20s);
  }
  Buddy* Contact(const std::string& node) {
    return client_->GetDataManager()->FindBuddy(net::Jid(Bare(node)));
  }
  // The contact's show; 0 also while the roster has not brought the contact.
  int ShowOf(const std::string& node) {
    const Buddy* buddy = Contact(node);
    return buddy != nullptr ? buddy->GetShow() : 0;
  }

  // Bob, on a bare client of the test's own.
  bool BobLogsIn(const std::string& show = "") {
    net::XmppClientSettings settings;
    settings.set_user("bob");
    settings.set_pass(net::CryptString(kBobPassword));
    settings.set_host(ChatServerDomain());
    settings.set_resource("phone");
    settings.set_server(net::SocketAddress("127.0.0.1", server_->c2s_port()));
    settings.set_use_tls(net::TLS_REQUIRED);
    if (!bob_.Login(settings, 20s)) {
      return false;
    }
    bob_.SendXml("<presence xmlns='jabber:client'>" +
                 (show.empty() ? std::string() : "<show>" + show + "</show>") + "</presence>");
    return true;
  }
  void BobSays(const std::string& body) {
    bob_.SendXml("<message xmlns='jabber:client' type='chat' to='" + Bare(app_id_) + "'><body>" +
                 body + "</body></message>");
  }
  // The pump states the Client reported.
  struct StateLog : sigslot::has_slots<> {
    void On(PumpState state) { states.push_back(state); }
    std::vector<PumpState> states;
  };

  std::string app_id_;
  testing_support::TempDir dir_;
  std::unique_ptr<Client> client_;
  FakeScheduler* clock_ = nullptr;
  chat_test::FakeViews views_;
  ChatSession* chat_ = nullptr;
  std::filesystem::path home_ = dir_.path() / "home";
  testing_support::TestCa ca_{dir_.path()};
  std::unique_ptr<ProsodyServer> server_;
  talk_test::TaskSession bob_;
  StateLog states_;  // declared last: it goes before the Client it listens to
};

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A hundred messages wait for a window that is never opened, and the program is killed: every
// one of them is in the history when the account's databases are opened again.
TEST_F(ClientChatTest, MessagesWaitingForAWindowSurviveAKill) {
  const std::filesystem::path output = dir_.path() / "child.out";
  testing_support::ChildProcess child(
      {{ZARN_CHAT_CHILD, home_.string(), ca_.ca_cert().string(), ChatServerDomain(),
        std::to_string(server_->c2s_port()), app_id_, kToken, "bob"},
       {},
       {},
       output});
  ASSERT_TRUE(testing_support::WaitUntil(
      [&] { return ReadFile(output).find("online\n") != std::string::npos; }, 30s))
      << ReadFile(output);
  ASSERT_TRUE(BobLogsIn());
  std::vector<std::string> sent;
  for (int i = 0; i < 100; ++i) {
    sent.push_back("number " + std::to_string(i));
    BobSays(sent.back());
  }
  ASSERT_TRUE(testing_support::WaitUntil(
      [&] { return ReadFile(output).find("queued 100\n") != std::string::npos; }, 30s))
      << ReadFile(output);
  child.Kill();

  EXPECT_EQ(HistoryBodies(Bare(app_id_), Bare("bob"), Message::kChat), sent);
}

// The server goes away: every contact shows offline, not the presence it had; when the server
// is back, the new session's presences show again.
TEST_F(ClientChatTest, ContactsAreOfflineWhileTheServerIsGoneAndRightAgainWhenItIsBack) {
  ASSERT_TRUE(SignOn());
  ASSERT_TRUE(BobLogsIn("dnd"));
  ASSERT_TRUE(WaitFor([&] { return ShowOf("bob") == net::Status::kShowDnd; }));
  const int own_show = client_->GetDataManager()->GetSelf()->GetShow();
  ASSERT_GT(own_show, 0);

  server_->Stop();
  ASSERT_TRUE(WaitFor([&] { return client_->GetPumpState() != PUMP_ONLINE; }));
  ASSERT_TRUE(WaitFor([&] { return client_->GetPumpState() == PUMP_CLOSED; }));
  EXPECT_FALSE(Contact("bob")->HasResources()) << "no presence of the lost session is left";
  EXPECT_EQ(Contact("bob")->GetShow(), 0);
  EXPECT_EQ(client_->GetDataManager()->GetSelf()->GetShow(), own_show) << "the user's own choice";

  ASSERT_TRUE(server_->Start());
  ASSERT_TRUE(LogInAgain());
  ASSERT_TRUE(BobLogsIn("away"));
  EXPECT_TRUE(WaitFor([&] { return ShowOf("bob") == net::Status::kShowAway; }));
  EXPECT_EQ(Contact("bob")->resources.size(), 1U);
}

// The server holds a vCard whose photo is larger than the stream takes: the answer to the own
// card's request closes the stream. The card is not asked again in this log-in, so the next
// sign-on stays.
TEST_F(ClientChatTest, AnOwnVCardTooLargeForTheStreamIsNotAskedAgainInTheLogIn) {
  server_->Stop();
  server_->AddVCard(app_id_, "Me", std::string(1536 * 1024, 'A'));
  ASSERT_TRUE(server_->Start());
  talk_test::LogCapture log;
  ASSERT_TRUE(SignOn());
  ASSERT_TRUE(WaitFor([&] { return client_->GetPumpState() == PUMP_CLOSED; }));
  ASSERT_TRUE(WaitFor([&] { return log.Contains("not asked again until log-out"); }));

  ASSERT_TRUE(LogInAgain());
  EXPECT_TRUE(WaitFor([&] { return log.Contains("not asked: its answer was too large"); }));
  ASSERT_TRUE(BobLogsIn());
  BobSays("still here");
  ASSERT_TRUE(WaitFor([&] { return client_->HasPendingMessages("bob"); }));
  EXPECT_EQ(client_->GetPumpState(), PUMP_ONLINE);
}

// The link to the server freezes: nothing arrives any more, and no reset says so. A message
// sent then finds it dead within seconds; the session is resumed over a new connection and the
// message, and what the friend wrote meanwhile, arrive. When no new connection can be made,
// the session is given up and the message shows as not sent, nor is it kept as sent.
TEST_F(ClientChatTest, AFrozenLinkIsFoundDeadAndWhatWasNotAcknowledgedShowsAsNotSent) {
  talk_test::ResettingRelay relay(server_->c2s_port());
  jwbase::AppConfig().SetValue("main.port", relay.port());
  ASSERT_TRUE(SignOn());
  ASSERT_TRUE(BobLogsIn());
  talk_test::Collector<const Message&> bob_gets;
  bob_.Run([&](net::XmppClient* client) {
    auto listener = std::make_unique<MessagePushTask>(client);
    listener->SignalMessage.connect(&bob_gets, &talk_test::Collector<const Message&>::On);
    net::StartTask(std::move(listener));
  });
  ASSERT_TRUE(WaitFor([&] { return Contact("bob") != nullptr; }));
  Conversation* chat = chat_->OpenChatWith(*Contact("bob"));
  ASSERT_NE(chat, nullptr);
  chat_test::FakeWindow* window = views_.Window(*chat_, Bare("bob"));
  client_->SignalStateChanged.connect(&states_, &StateLog::On);
  const auto say = [&](const std::string& body) {
    Message message(Message::kChat);
    message.from = client_->GetDataManager()->GetSelf()->jid;
    message.to = net::Jid(Bare("bob"));
    message.body = body;
    return chat_->SendMessage(*chat, message);
  };

  relay.Freeze();
  ASSERT_TRUE(say("through the freeze"));
  BobSays("meanwhile");
  // Bob's messages are read on his own thread, where they arrive.
  const auto bob_got = [&] {
    std::vector<std::string> bodies;
    bob_.Run([&](net::XmppClient*) {
      for (const Message& message : bob_gets.values) {
        bodies.push_back(message.body);
      }
    });
    return bodies;
  };
  ASSERT_TRUE(WaitFor([&] { return !bob_got().empty(); }));
  EXPECT_EQ(bob_got(), std::vector<std::string>{"through the freeze"});
  // The server acknowledged the message before it carried Bob's answer to it.
  BobSays("got it");
  ASSERT_TRUE(WaitFor([&] { return window->Calls("message got it").size() == 1; }));
  EXPECT_EQ(window->Calls("message meanwhile").size(), 1U);
  EXPECT_EQ(relay.accepted(), 2) << "a new connection carried the session on";
  EXPECT_TRUE(states_.states.empty()) << "the user never saw the connection go";
  EXPECT_TRUE(window->Calls("undelivered").empty());

  relay.Freeze();
  relay.Refuse();
  ASSERT_TRUE(say("lost in the freeze"));
  ASSERT_TRUE(WaitFor([&] { return !window->Calls("undelivered").empty(); }));
  EXPECT_EQ(window->Calls("undelivered"),
            std::vector<std::string>{"undelivered lost in the freeze"});
  EXPECT_EQ(HistoryBodies(Bare(app_id_), Bare("bob"), Message::kChat),
            (std::vector<std::string>{"through the freeze", "meanwhile", "got it"}));
  EXPECT_EQ(bob_got(), std::vector<std::string>{"through the freeze"});
}

// Lines of a file written by a child process; none while it is not there.
std::vector<std::string> ReadLines(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  return lines;
}

// How often each text occurs.
std::map<std::string, int> Tally(const std::vector<std::string>& texts) {
  std::map<std::string, int> tally;
  for (const std::string& text : texts) {
    ++tally[text];
  }
  return tally;
}

// A standard client writes 300 messages, one every 0.2 s, while the user writes back and the
// user's link to the server is reset twenty times. The chat history has every one of the
// friend's messages exactly once, and the friend got every message the user sent, once each.
TEST_F(ClientChatTest, AMessageStormThroughTwentyResetsArrivesWholeBothWays) {
  constexpr int kCount = 300;
  constexpr int kResets = 20;
  talk_test::ResettingRelay relay(server_->c2s_port());
  jwbase::AppConfig().SetValue("main.port", relay.port());
  ASSERT_TRUE(SignOn());
  client_->SignalStateChanged.connect(&states_, &StateLog::On);
  ASSERT_TRUE(WaitFor([&] { return Contact("carol") != nullptr; }));
  Conversation* chat = chat_->OpenChatWith(*Contact("carol"));
  ASSERT_NE(chat, nullptr);
  chat_test::FakeWindow* window = views_.Window(*chat_, Bare("carol"));

  const std::filesystem::path status = dir_.path() / "peer.status";
  const std::filesystem::path received = dir_.path() / "peer.received";
  const std::filesystem::path stop = dir_.path() / "peer.stop";
  testing_support::ChildProcess peer({{ZARN_SYSTEM_PYTHON,
                                       ZARN_STORM_PEER,
                                       "--jid",
                                       Bare("carol") + "/laptop",
                                       "--password",
                                       kCarolPassword,
                                       "--host",
                                       "127.0.0.1",
                                       "--port",
                                       std::to_string(server_->c2s_port()),
                                       "--ca",
                                       ca_.ca_cert().string(),
                                       "--to",
                                       Bare(app_id_),
                                       "--received",
                                       received.string(),
                                       "--status",
                                       status.string(),
                                       "--stop",
                                       stop.string(),
                                       "--count",
                                       std::to_string(kCount)},
                                      {},
                                      {},
                                      dir_.path() / "peer.out"});
  ASSERT_TRUE(
      testing_support::WaitUntilProcessingEvents([&] { return !ReadLines(status).empty(); }, 30s))
      << ReadFile(dir_.path() / "peer.out");

  // The user writes every 0.7 s, within the sending limit; the link is reset every 3 s.
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  std::vector<std::string> sent;
  int resets = 0;
  const auto storm_arrived = [&] { return window->Calls("message storm ").size(); };
  const bool done = testing_support::WaitUntilProcessingEvents(
      [&] {
        const auto elapsed = Clock::now() - start;
        if (resets < kResets && elapsed >= (resets + 1) * 3s) {
          relay.Cut();
          ++resets;
        }
        if (resets < kResets && elapsed >= static_cast<int>(sent.size() + 1) * 700ms) {
          Message message(Message::kChat);
          message.from = client_->GetDataManager()->GetSelf()->jid;
          message.to = net::Jid(Bare("carol"));
          message.body = "zarn " + std::to_string(sent.size());
          if (chat_->SendMessage(*chat, message)) {
            sent.push_back(message.body);
          }
        }
        return resets == kResets && storm_arrived() >= static_cast<std::size_t>(kCount);
      },
      150s);
  ASSERT_TRUE(done) << resets << " resets, " << storm_arrived() << " storm messages shown";
  EXPECT_TRUE(WaitFor([&] { return relay.accepted() > kResets; }));
  EXPECT_EQ(relay.accepted(), kResets + 1) << "every reset was followed by one resumption";
  EXPECT_TRUE(states_.states.empty()) << "the user never saw the connection go";
  EXPECT_TRUE(window->Calls("undelivered").empty());
  ASSERT_GT(sent.size(), 60U);

  std::vector<std::string> storm;
  for (int number = 0; number < kCount; ++number) {
    storm.push_back("storm " + std::to_string(number));
  }
  std::vector<std::string> storm_shown;
  for (const std::string& call : window->Calls("message storm ")) {
    storm_shown.push_back(call.substr(std::string("message ").size()));
  }
  EXPECT_EQ(storm_shown, storm) << "shown once each, in order";
  EXPECT_TRUE(testing_support::WaitUntilProcessingEvents(
      [&] { return ReadLines(received).size() >= sent.size(); }, 20s));
  std::ofstream(stop) << "stop\n";
  EXPECT_EQ(ReadLines(received), sent) << "the friend got each once, in order";

  std::vector<std::string> stored_storm;
  std::vector<std::string> stored_sent;
  for (const std::string& body : HistoryBodies(Bare(app_id_), Bare("carol"), Message::kChat)) {
    (body.starts_with("storm ") ? stored_storm : stored_sent).push_back(body);
  }
  const std::map<std::string, int> tally = Tally(stored_storm);
  EXPECT_EQ(tally.size(), storm.size());
  for (const std::string& body : storm) {
    const auto found = tally.find(body);
    EXPECT_EQ(found != tally.end() ? found->second : 0, 1) << body;
  }
  EXPECT_EQ(Tally(stored_sent), Tally(sent));
}

}  // namespace
}  // namespace jwtalk
