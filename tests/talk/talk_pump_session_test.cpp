// The pump's requests and results end to end: two pumps signed on to a Prosody of the test's
// own, each request posted as the user interface posts it, each answer taken from the pump's
// signals on this (the UI) thread.

#include "config/config_impl.h"
#include "fake_task_client.h"
#include "net/ssl_adapter.h"
#include "storage/chat_domains.h"
#include "support/prosody_server.h"
#include "support/temp_dir.h"
#include "support/test_ca.h"
#include "support/wait_until.h"
#include "talk/message_push_task.h"
#include "talk/talk_pump.h"
#include "talk/vcard_data.h"
#include "talk/xmpp_names.h"
#include "talk_test_support.h"
#include "task_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace jwtalk {
namespace {

using namespace std::chrono_literals;
using talk_test::Collector;
using testing_support::ProsodyServer;

template <class T>
std::unique_ptr<net::MessageData> Typed(T value) {
  return std::make_unique<net::TypedMessageData<T>>(std::move(value));
}

// One signed-on user: a pump and everything its signals brought.
class User : public sigslot::has_slots<> {
 public:
  User() : pump([](const std::string& host) { return std::vector<std::string>{host}; }) {
    pump.SignalRoster.connect(this, &User::OnRoster);
    pump.SignalPresence.connect(this, &User::OnPresence);
    pump.SignalMessage.connect(this, &User::OnMessage);
    pump.SignalVcard.connect(this, &User::OnVcard);
    pump.SignalRoomRoster.connect(this, &User::OnRoomRoster);
    pump.SignalRoomList.connect(this, &User::OnRoomList);
  }

  bool SignOn(const std::string& user, int port) {
    net::XmppClientSettings settings;
    settings.set_user(user);
    settings.set_pass(net::CryptString(user + "-secret"));
    settings.set_host(ChatServerDomain());
    settings.set_resource("pc");
    settings.set_server(net::SocketAddress("127.0.0.1", port));
    pump.Login(settings);
    return WaitFor([&] { return pump.GetState() == PUMP_ONLINE; });
  }
  static bool WaitFor(const std::function<bool()>& done) {
    return testing_support::WaitUntilProcessingEvents(done, 20s);
  }

  void OnRoster(const RosterResult& result) { rosters.push_back(result); }
  void OnPresence(const net::Status& status) { presences.push_back(status); }
  void OnMessage(const Message& message) { messages.push_back(message); }
  void OnVcard(const Roster& vcard) { vcards.push_back(vcard); }
  void OnRoomRoster(const MucRosterResult& result) { room_rosters.push_back(result); }
  void OnRoomList(const MucRoomListResult& result) { room_lists.push_back(result); }

  TalkPump pump;
  std::vector<RosterResult> rosters;
  std::vector<net::Status> presences;
  std::vector<Message> messages;
  std::vector<Roster> vcards;
  std::vector<MucRosterResult> room_rosters;
  std::vector<MucRoomListResult> room_lists;
};

class TalkPumpSession : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ProsodyServer::Available()) {
      GTEST_SKIP() << "prosody is not installed";
    }
    talk_test::EnsureQtApp();
    jwbase::AppConfig().ClearSettings();
    net::SSLAdapter::SetExtraCaFile(ca_.ca_cert().string());
    const auto issued = ca_.IssueServerCert(ChatServerDomain());
    server_ = std::make_unique<ProsodyServer>(
        dir_.path() / "prosody",
        ProsodyServer::Options{ChatServerDomain(), issued.cert, issued.key});
    for (const char* user : {"ann", "bob"}) {
      server_->AddUser(user, std::string(user) + "-secret");
    }
    server_->AddRosterItem("ann", Bare("bob").Str(), "Bob", "Friends");
    server_->AddRosterItem("bob", Bare("ann").Str(), "Ann", "Friends");
    ASSERT_TRUE(server_->Start());
    ann_ = std::make_unique<User>();
    ASSERT_TRUE(ann_->SignOn("ann", server_->c2s_port()));
    // Bob is the far end: a bare client of the test's own (a process has one pump).
    net::XmppClientSettings bob;
    bob.set_user("bob");
    bob.set_pass(net::CryptString("bob-secret"));
    bob.set_host(ChatServerDomain());
    bob.set_resource("phone");
    bob.set_server(net::SocketAddress("127.0.0.1", server_->c2s_port()));
    bob.set_use_tls(net::TLS_REQUIRED);
    ASSERT_TRUE(bob_.Login(bob, 20s));
  }
  void TearDown() override {
    ann_.reset();  // the pump signs off and stops before the server goes
    net::SSLAdapter::SetExtraCaFile({});
  }

  static net::Jid Bare(const std::string& user) { return net::Jid(user, ChatServerDomain(), ""); }

  testing_support::TempDir dir_;
  testing_support::TestCa ca_{dir_.path()};
  std::unique_ptr<ProsodyServer> server_;
  std::unique_ptr<User> ann_;  // made once the Qt application exists
  talk_test::TaskSession bob_;
};

TEST_F(TalkPumpSession, RosterPresenceAndChatMessagesTravelThroughThePump) {
  ann_->pump.PostToTalkThread(MSG_ROSTER);
  ASSERT_TRUE(User::WaitFor([&] { return !ann_->rosters.empty(); }));
  ASSERT_FALSE(ann_->rosters[0].second) << "no error";
  ASSERT_EQ(ann_->rosters[0].first.size(), 1u);
  EXPECT_EQ(ann_->rosters[0].first[0].jid, Bare("bob"));
  EXPECT_EQ(ann_->rosters[0].first[0].name, "Bob");

  net::Status status;
  status.available = true;
  status.show = net::Status::kShowOnline;
  status.status_present = true;
  status.status = "at the desk";
  ann_->pump.PostToTalkThread(MSG_PRESENCE_OUT, Typed(status));
  Collector<const Message&> bob_messages;
  bob_.Run([&](net::XmppClient* client) {
    auto listener = std::make_unique<MessagePushTask>(client);
    listener->SignalMessage.connect(&bob_messages, &Collector<const Message&>::On);
    net::StartTask(std::move(listener));
  });
  bob_.SendXml(
      "<iq xmlns='jabber:client' type='get' id='r1'><query xmlns='jabber:iq:roster'/></iq>");
  bob_.SendXml("<presence xmlns='jabber:client'><status>on the road</status></presence>");
  // The server's answer to Ann's probe may come first: wait for Bob's own presence.
  const auto from_bob = [&](const net::Status& s) {
    return s.jid.BareJid() == Bare("bob") && s.available;
  };
  ASSERT_TRUE(User::WaitFor(
      [&] { return std::any_of(ann_->presences.begin(), ann_->presences.end(), from_bob); }));
  EXPECT_EQ(std::find_if(ann_->presences.begin(), ann_->presences.end(), from_bob)->status,
            "on the road");

  Message message;
  message.to = Bare("bob");
  message.body = "hello through the pump";
  ann_->pump.PostToTalkThread(MSG_MESSAGE, Typed(message));
  ASSERT_TRUE(bob_.WaitFor([&] { return !bob_messages.values.empty(); }, 20s));
  EXPECT_EQ(bob_messages.values[0].body, "hello through the pump");
  EXPECT_EQ(bob_messages.values[0].from.BareJid(), Bare("ann"));

  bob_.SendXml("<message xmlns='jabber:client' type='chat' to='" + Bare("ann").Str() +
               "'><body>and back</body></message>");
  ASSERT_TRUE(User::WaitFor([&] { return !ann_->messages.empty(); }));
  EXPECT_EQ(ann_->messages[0].body, "and back");
  EXPECT_EQ(ann_->messages[0].from.BareJid(), Bare("bob"));
  EXPECT_EQ(ann_->messages[0].type, Message::kChat);
}

TEST_F(TalkPumpSession, AVcardRecordComesBackToThePumpAsItsSignal) {
  bob_.SendXml(
      "<iq xmlns='jabber:client' type='set' id='v1'><vCard xmlns='vcard-temp'>"
      "<FN>Bob Builder</FN></vCard></iq>");
  bob_.Run([](net::XmppClient*) {});  // the set is on the wire before Ann asks
  ann_->pump.PostPumpData(std::make_unique<vCardData>(Bare("bob")));
  ann_->pump.PostPumpData(std::make_unique<vCardData>(Bare("ann")));
  ASSERT_TRUE(User::WaitFor([&] { return ann_->vcards.size() == 2; }));
  EXPECT_EQ(ann_->vcards[0].jid, Bare("bob"));
  EXPECT_EQ(ann_->vcards[0].name, "Bob Builder");
  EXPECT_EQ(ann_->vcards[1].jid, Bare("ann")) << "the own card, which the server answers for";
}

TEST_F(TalkPumpSession, ARoomRosterRequestAsksForThreeAffiliations) {
  ann_->pump.PostToTalkThread(MSG_ROOM_LIST);
  ann_->pump.PostString(MSG_ROOM_ROSTER, "lobby@" + GroupChatDomain());
  ASSERT_TRUE(User::WaitFor([&] { return !ann_->room_lists.empty(); }));
  EXPECT_FALSE(ann_->room_lists[0].second) << "an empty list, not an error";
  // No such room: each of the three affiliation queries still comes back, as an error.
  ASSERT_TRUE(User::WaitFor([&] { return ann_->room_rosters.size() == 3; }));
  for (const MucRosterResult& result : ann_->room_rosters) {
    EXPECT_EQ(result.room, "lobby@" + GroupChatDomain());
    EXPECT_TRUE(result.error);
  }
}

}  // namespace
}  // namespace jwtalk
