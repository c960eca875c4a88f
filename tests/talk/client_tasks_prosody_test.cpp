/*
 * Drives the talk tasks against a real Prosody process over TLS, with a TaskSession for each
 * account that takes part. A test starts a TwoFriendsServer, logs its sessions in and connects
 * listening tasks to collectors; then it alternates between Run(), which hands the client to a
 * lambda, and WaitFor(), which waits until the collectors hold what the next check needs. The
 * order matters: a listener started after the stanza it is meant to see would miss it. Steps also
 * build on server state left by earlier ones, as when a room is created by joining it and only
 * then listed.
 */
#include "fake_task_client.h"
#include "net/ssl_adapter.h"
#include "net/xml_element.h"
#include "support/prosody_server.h"
#include "support/temp_dir.h"
#include "support/test_ca.h"
#include "talk/message_out_task.h"
#include "talk/message_push_task.h"
#include "talk/muc_listener_tasks.h"
#include "talk/muc_query_tasks.h"
#include "talk/muc_send_tasks.h"
#include "talk/presence_out_task.h"
#include "talk/presence_push_task.h"
#include "talk/roster_task.h"
#include "talk/subscription_tasks.h"
#include "talk/vcard_out_task.h"
#include "talk/xmpp_names.h"
#include "task_session.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace jwtalk {
namespace {

using namespace std::chrono_literals;
using talk_test::Collector;
using testing_support::ProsodyServer;

// The password is derived from the user name and has to match the one TwoFriendsServer::Start()
// gives the account. The host is the XMPP domain, for which the certificate is issued, while the
// socket address says where to connect, so no name lookup takes place.
net::XmppClientSettings Settings(const std::string& user, int port) {
  net::XmppClientSettings settings;
  settings.set_user(user);
  settings.set_host("localhost");
  settings.set_pass(net::CryptString(user + "-secret"));
  // All accounts share this resource. The chat test depends on it when it writes to the full
  // address bob@localhost/zarn.
  settings.set_resource("zarn");
  settings.set_server(net::SocketAddress("127.0.0.1", port));
  // With TLS required, a login depends on the CA file that Start() registers, so settings are of
  // use only after that call.
  settings.set_use_tls(net::TLS_REQUIRED);
  return settings;
}

// A Prosody of the test's own with the accounts alice, bob and carol; alice and bob are friends.
struct TwoFriendsServer {
  // Declared first because the CA and the server both live in this directory. Members are
  // destroyed in reverse order, so the server is gone before its files are.
  testing_support::TempDir dir;
  testing_support::TestCa ca{dir.path()};
  std::unique_ptr<ProsodyServer> server;

  bool Start() {
    // The setting is static, not tied to one client: it has to be made before the first login, and
    // the CA of each new server replaces the previous one.
    net::SSLAdapter::SetExtraCaFile(ca.ca_cert().string());
    const auto issued = ca.IssueServerCert("localhost");
    server = std::make_unique<ProsodyServer>(
        dir.path(), ProsodyServer::Options{"localhost", issued.cert, issued.key, true});
    for (const char* user : {"alice", "bob", "carol"}) {
      server->AddUser(user, std::string(user) + "-secret");
    }
    // Each account has a roster of its own, so the friendship is written once from either side.
    // Carol gets no entry, which leaves her free to go through a real subscription request in the
    // last test.
    server->AddRosterItem("alice", "bob@localhost", "Bob", "Friends");
    server->AddRosterItem("bob", "alice@localhost", "Alice", "Friends");
    return server->Start();
  }
  // Reads the port from the server object, so it may be called only after Start() has created it.
  [[nodiscard]] net::XmppClientSettings For(const std::string& user) const {
    return Settings(user, server->c2s_port());
  }
};

// Ownership moves into StartTask(), so the returned pointer owns nothing. Callers use it at once,
// inside the same Run() lambda, to connect a signal and do not keep it.
template <class T, class... Args>
T* Started(net::XmppClient* client, Args&&... args) {
  return net::StartTask(std::make_unique<T>(client, std::forward<Args>(args)...));
}

// Joining is the chat window's own presence with the group-chat element.
void JoinRoom(talk_test::TaskSession& session, const std::string& room_nick) {
  session.SendXml("<presence xmlns='jabber:client' to='" + room_nick +
                  "'><x xmlns='http://jabber.org/protocol/muc'/></presence>");
}

// An empty `to`, as both callers pass, makes this a general announcement, which the server spreads
// to the account's contacts; it is also what marks the resource as available to the server.
void SendPresence(talk_test::TaskSession& session, const std::string& to, bool available) {
  session.Run([&](net::XmppClient* client) {
    net::Status own;
    own.jid = client->jid();
    own.available = available;
    own.show = net::Status::kShowOnline;
    own.to = to;
    auto task = std::make_unique<PresenceOutTask>(client);
    task->Send(own);
    net::StartTask(std::move(task));
  });
}

// Starts a request task of type T, prepared by its Send(), and waits for its result.
template <class T, class R>
bool AskAndWait(talk_test::TaskSession& session, sigslot::signal<const R&> T::*signal,
                Collector<const R&>& results) {
  // The signal is passed as a pointer to member, from which T and R are deduced, so one helper
  // serves both RosterTask and MucRoomListTask.
  session.Run([&](net::XmppClient* client) {
    auto task = std::make_unique<T>(client);
    task->Send();
    ((*task).*signal).connect(&results, &Collector<const R&>::On);
    // The signal is connected by now, so even an immediate answer finds its listener.
    net::StartTask(std::move(task));
  });
  // Any value ends the wait, so the collector has to be empty on entry; a result left from an
  // earlier request would count as the answer to this one. Without an answer the call returns
  // false after 10 seconds.
  return session.WaitFor([&] { return !results.values.empty(); }, 10s);
}

// Two accounts on a real server: alice reads her roster, both announce themselves, and bob
// sees alice's presence (with the client's own extensions) and her chat message.
TEST(ClientTasksAgainstProsody, RosterPresenceAndChatBetweenTwoAccounts) {
  ASSERT_TRUE(ProsodyServer::Available()) << "prosody is not installed (./x setup installs it)";
  TwoFriendsServer server;
  ASSERT_TRUE(server.Start());
  talk_test::TaskSession alice;
  talk_test::TaskSession bob;
  ASSERT_TRUE(alice.Login(server.For("alice"), 20s));
  ASSERT_TRUE(bob.Login(server.For("bob"), 20s));

  Collector<const RosterResult&> rosters;
  ASSERT_TRUE(AskAndWait(alice, &RosterTask::SignalRoster, rosters));
  ASSERT_FALSE(rosters.values[0].second);
  // ASSERT rather than EXPECT, since the lines below index the first entry. That entry is the one
  // Start() wrote into alice's roster.
  ASSERT_EQ(rosters.values[0].first.size(), 1u);
  EXPECT_EQ(rosters.values[0].first[0].jid, net::Jid("bob@localhost"));
  EXPECT_EQ(rosters.values[0].first[0].name, "Bob");
  EXPECT_EQ(rosters.values[0].first[0].groups, std::vector<std::string>{"Friends"});

  Collector<const net::Status&> bob_sees;
  Collector<const Message&> bob_reads;
  // Both push tasks run before bob announces himself, because his announcement is what makes the
  // server begin to send him presence.
  bob.Run([&](net::XmppClient* client) {
    auto presences = std::make_unique<PresencePushTask>(client);
    presences->SignalStatusUpdate.connect(&bob_sees, &Collector<const net::Status&>::On);
    net::StartTask(std::move(presences));
    auto messages = std::make_unique<MessagePushTask>(client);
    messages->SignalMessage.connect(&bob_reads, &Collector<const Message&>::On);
    net::StartTask(std::move(messages));
  });
  // Under the XMPP rules a contact's presence goes only to resources that have announced
  // themselves, so without this line bob would wait for alice in vain.
  SendPresence(bob, "", /*available=*/true);

  alice.Run([&](net::XmppClient* client) {
    net::Status own;
    own.jid = client->jid();
    own.available = true;
    own.show = net::Status::kShowDnd;
    own.status_present = true;
    own.status = "busy";
    // The stanza is built by hand instead of through PresenceOutTask so that the two extension
    // elements can be added to it. Bob's side must turn the text "3" into the number 3 and return
    // "rich" wrapped as "<a>rich</a>".
    auto presence = MakePresenceStanza(own, std::time(nullptr));
    presence->AddElement(std::make_unique<net::XmlElement>(kQnVip))->SetBodyText("3");
    presence->AddElement(std::make_unique<net::XmlElement>(kQnRichStatus))->SetBodyText("rich");
    client->SendStanza(presence.get());
  });
  ASSERT_TRUE(bob.WaitFor(
      [&] {
        // The sender is checked because a server also reflects an account's own presence to it, so
        // bob's first entry need not be alice's.
        for (const net::Status& s : bob_sees.values) {
          if (s.jid.node() == "alice" && s.available) {
            return true;
          }
        }
        return false;
      },
      10s));
  bob.Run([&](net::XmppClient*) {
    const net::Status* seen = nullptr;
    for (const net::Status& s : bob_sees.values) {
      if (s.jid.node() == "alice" && s.available) {
        // The loop runs on, so the latest match wins. The pointer refers into the collector's
        // vector and is used only within this lambda, as a later push could move the elements.
        seen = &s;
      }
    }
    // Inside a lambda a failed ASSERT returns from the lambda alone, which is enough to keep the
    // null pointer from being read below.
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen->show, net::Status::kShowDnd);
    EXPECT_EQ(seen->status, "busy");
    EXPECT_EQ(seen->vip, 3);
    EXPECT_EQ(seen->rich_status, "<a>rich</a>");
  });

  alice.Run([&](net::XmppClient* client) {
    Message message(Message::kChat);
    message.to = net::Jid("bob@localhost/zarn");
    message.body = "hello bob";
    message.state = 1;
    auto out = std::make_unique<MessageOutTask>(client);
    out->Send(message);
    net::StartTask(std::move(out));
  });
  ASSERT_TRUE(bob.WaitFor([&] { return !bob_reads.values.empty(); }, 10s));
  bob.Run([&](net::XmppClient*) {
    const Message& got = bob_reads.values[0];
    EXPECT_EQ(got.body, "hello bob");
    EXPECT_EQ(got.state, 1);
    // The server stamps the sender's full address on the message, resource included, so only the
    // bare part is compared.
    EXPECT_EQ(got.from.BareJid(), net::Jid("alice@localhost"));
    // Bob was online when the message was sent, so it must not carry the mark of a stored, late
    // delivery.
    EXPECT_FALSE(got.delayed);
  });
}

}  // namespace
}  // namespace jwtalk

namespace jwtalk {
namespace {

// The codes are those of the XMPP group-chat standard: 110 marks a presence that is about the
// receiver itself, and 307 marks an occupant who was kicked out.
bool HasCode(const MucUserPresence& p, int32_t code) {
  return std::find(p.status_codes.begin(), p.status_codes.end(), code) != p.status_codes.end();
}

// A room on the server's group-chat service: alice creates it, finds it in the room list, bob
// joins and reads her room message, alice kicks him and leaves.
TEST(ClientTasksAgainstProsody, RoomListJoinMessageKickAndLeave) {
  ASSERT_TRUE(ProsodyServer::Available()) << "prosody is not installed (./x setup installs it)";
  TwoFriendsServer server;
  ASSERT_TRUE(server.Start());
  const XmppServiceSettings defaults;
  XmppServiceSettings local = defaults;
  // Has to be the domain of the room used below. The setting is shared by the whole process, hence
  // the restore at the end of the test.
  local.group_chat_domain = "conference.localhost";
  SetXmppServiceSettings(local);  // before any talk thread reads it

  talk_test::TaskSession alice;
  talk_test::TaskSession bob;
  ASSERT_TRUE(alice.Login(server.For("alice"), 20s));
  ASSERT_TRUE(bob.Login(server.For("bob"), 20s));
  const std::string room = "r@conference.localhost";

  Collector<const MucUserPresence&> alice_sees;
  Collector<const MucUserPresence&> bob_sees;
  Collector<const Message&> bob_reads;
  alice.Run([&](net::XmppClient* client) {
    Started<MucWaitUserPresenceTask>(client)->SignalUserPresence.connect(
        &alice_sees, &Collector<const MucUserPresence&>::On);
  });
  bob.Run([&](net::XmppClient* client) {
    Started<MucWaitUserPresenceTask>(client)->SignalUserPresence.connect(
        &bob_sees, &Collector<const MucUserPresence&>::On);
    Started<MessagePushTask>(client)->SignalMessage.connect(&bob_reads,
                                                            &Collector<const Message&>::On);
  });

  // Entering a room that does not exist creates it and makes the newcomer its owner. Alice is
  // alone in it, so the first presence she sees is her own.
  JoinRoom(alice, room + "/alice");
  ASSERT_TRUE(alice.WaitFor([&] { return !alice_sees.values.empty(); }, 10s));
  alice.Run([&](net::XmppClient*) {
    const MucUserPresence& own = alice_sees.values[0];
    EXPECT_EQ(own.code, MucUserPresence::kPresence);
    EXPECT_EQ(own.affiliation, 1);  // owner
    EXPECT_EQ(own.role, 1);         // moderator
    EXPECT_TRUE(HasCode(own, 110));
  });
  // A new room stays locked until its owner configures it; a listed one, here.
  alice.SendXml("<iq xmlns='jabber:client' type='set' id='unlock' to='" + room +
                "'><query xmlns='http://jabber.org/protocol/muc#owner'>"
                "<x xmlns='jabber:x:data' type='submit'><field var='FORM_TYPE'>"
                "<value>http://jabber.org/protocol/muc#roomconfig</value></field>"
                "<field var='muc#roomconfig_publicroom'><value>1</value></field></x>"
                "</query></iq>");

  Collector<const MucRoomListResult&> lists;
  // The unlock request is not waited for. Both requests travel on alice's stream, and a server
  // handles the stanzas of one stream in order, so the room is public before the list is read.
  ASSERT_TRUE(AskAndWait(alice, &MucRoomListTask::SignalRoomList, lists));
  EXPECT_FALSE(lists.values[0].second);
  ASSERT_EQ(lists.values[0].first.size(), 1u);
  EXPECT_EQ(lists.values[0].first[0].jid, room);

  JoinRoom(bob, room + "/bob");
  ASSERT_TRUE(bob.WaitFor(
      [&] {
        // A newcomer is first sent the presence of those already inside, here alice, and then his
        // own. Waiting for any presence would therefore end too early; code 110 shows that bob's
        // own join is complete.
        return std::any_of(bob_sees.values.begin(), bob_sees.values.end(),
                           [](const MucUserPresence& p) { return HasCode(p, 110); });
      },
      10s));
  alice.Run([&](net::XmppClient* client) {
    Message message(Message::kGroupChat);
    // The bare room address reaches all occupants; with a nick added it would name a single one.
    message.to = net::Jid(room);
    message.body = "welcome";
    auto task = std::make_unique<MessageOutTask>(client);
    task->Send(message);
    net::StartTask(std::move(task));
  });
  // Searches for the body instead of taking the first message, since a room may send a newcomer
  // other messages, such as its subject.
  auto welcomed = [&] {
    return std::any_of(bob_reads.values.begin(), bob_reads.values.end(),
                       [](const Message& m) { return m.body == "welcome"; });
  };
  ASSERT_TRUE(bob.WaitFor(welcomed, 10s));
  bob.Run([&](net::XmppClient*) {
    for (const Message& m : bob_reads.values) {
      if (m.body == "welcome") {
        EXPECT_EQ(m.type, Message::kGroupChat);
        // In a room the sender appears under the occupant address, so alice's own account address
        // is not expected here.
        EXPECT_EQ(m.from, net::Jid(room + "/alice"));
      }
    }
  });

  alice.Run([&](net::XmppClient* client) {
    auto task = std::make_unique<MucKickTask>(client);
    // "bob" is the nick under which he joined, room + "/bob".
    task->Send(MucKickRequest{room, client->jid().Str(), {"bob"}});
    net::StartTask(std::move(task));
  });
  ASSERT_TRUE(bob.WaitFor(
      [&] {
        return std::any_of(
            bob_sees.values.begin(), bob_sees.values.end(),
            [](const MucUserPresence& p) { return p.unavailable && HasCode(p, 307); });
      },
      10s));

  alice.Run([&](net::XmppClient* client) {
    auto task = std::make_unique<MucSendExitRoomTask>(client);
    task->Send(room + "/alice");
    net::StartTask(std::move(task));
  });
  ASSERT_TRUE(alice.WaitFor(
      [&] {
        // Both conditions are needed. Alice's join presence already carried 110 but was not
        // unavailable, and bob's removal reaches her as unavailable without 110; only her own exit
        // has both.
        return std::any_of(
            alice_sees.values.begin(), alice_sees.values.end(),
            [](const MucUserPresence& p) { return p.unavailable && HasCode(p, 110); });
      },
      10s));
  SetXmppServiceSettings(defaults);
}

}  // namespace
}  // namespace jwtalk

namespace jwtalk {
namespace {

// Bob's vCard photo reaches alice, and carol's friend request reaches her, is approved, and
// comes back to her as a roster push.
TEST(ClientTasksAgainstProsody, VcardPhotoAndAnApprovedFriendRequest) {
  ASSERT_TRUE(ProsodyServer::Available()) << "prosody is not installed (./x setup installs it)";
  TwoFriendsServer server;
  ASSERT_TRUE(server.Start());
  talk_test::TaskSession alice;
  talk_test::TaskSession bob;
  talk_test::TaskSession carol;
  ASSERT_TRUE(alice.Login(server.For("alice"), 20s));
  ASSERT_TRUE(bob.Login(server.For("bob"), 20s));
  ASSERT_TRUE(carol.Login(server.For("carol"), 20s));

  // The server has stored bob's card before alice asks.
  ASSERT_TRUE(bob.SendIqAndWaitForAnswer(
      "<iq xmlns='jabber:client' type='set' id='v1'><vCard xmlns='vcard-temp'>"
      "<FN>Bob Builder</FN><PHOTO><EXTVAL>http://photos.example/bob.jpg</EXTVAL>"
      "</PHOTO></vCard></iq>",
      10s));
  Collector<const Roster&> cards;
  alice.Run([&](net::XmppClient* client) {
    auto task = std::make_unique<vCardOutTask>(client);
    // The request is addressed and the signal connected before the task starts, so the answer
    // cannot arrive unheard.
    task->MakeRequest(net::Jid("bob@localhost"));
    task->SignalVcard.connect(&cards, &Collector<const Roster&>::On);
    net::StartTask(std::move(task));
  });
  ASSERT_TRUE(alice.WaitFor([&] { return !cards.values.empty(); }, 10s));
  EXPECT_EQ(cards.values[0].jid, net::Jid("bob@localhost"));
  EXPECT_EQ(cards.values[0].name, "Bob Builder");
  EXPECT_EQ(cards.values[0].photo, "http://photos.example/bob.jpg");

  Collector<const Roster&> requests;
  Collector<const std::vector<Roster>&> pushes;
  alice.Run([&](net::XmppClient* client) {
    Started<WaitSubscribeTask>(client)->SignalSubscribe.connect(&requests,
                                                                &Collector<const Roster&>::On);
    Started<WaitSubscriptionTask>(client)->SignalRosterPush.connect(
        &pushes, &Collector<const std::vector<Roster>&>::On);
  });
  // The server pushes roster changes only to resources that have read the roster.
  Collector<const RosterResult&> rosters;
  ASSERT_TRUE(AskAndWait(alice, &RosterTask::SignalRoster, rosters));
  // A subscription request is delivered to available resources, so alice announces herself before
  // carol asks.
  SendPresence(alice, "", /*available=*/true);
  carol.SendXml(
      "<presence xmlns='jabber:client' to='alice@localhost' type='subscribe'>"
      "<nick xmlns='http://jabber.org/protocol/nick'>Carol</nick>"
      "<x xmlns='vcard-temp:x:update'><photo><EXTVAL>c.jpg</EXTVAL></photo></x>"
      "<status>hello alice</status></presence>");
  ASSERT_TRUE(alice.WaitFor([&] { return !requests.values.empty(); }, 10s));
  // The request arrives from carol's bare address, as a server strips the resource from
  // subscription stanzas.
  EXPECT_EQ(requests.values[0].jid, net::Jid("carol@localhost"));
  EXPECT_EQ(requests.values[0].operation, Roster::kSubscribe);
  EXPECT_EQ(requests.values[0].name, "Carol");
  EXPECT_EQ(requests.values[0].photo, "c.jpg");
  EXPECT_EQ(requests.values[0].status, "hello alice");

  alice.Run([&](net::XmppClient* client) {
    auto task = std::make_unique<SendSubscribeTask>(client);
    task->Send(Roster::RosterFor(net::Jid("carol@localhost"), Roster::kSubscribed));
    net::StartTask(std::move(task));
  });
  ASSERT_TRUE(alice.WaitFor(
      [&] {
        // Looks through all pushes and their items, because the approval may come after, or along
        // with, other roster changes. Only carol's presence in a push is checked, not the state of
        // her subscription.
        for (const auto& push : pushes.values) {
          for (const Roster& item : push) {
            if (item.jid == net::Jid("carol@localhost")) {
              return true;
            }
          }
        }
        return false;
      },
      10s));
}

}  // namespace
}  // namespace jwtalk
