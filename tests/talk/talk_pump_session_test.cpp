// The pump's requests and results end to end: two pumps signed on to a Prosody of the test's
// own, each request posted as the user interface posts it, each answer taken from the pump's
// signals on this (the UI) thread.

#include "fake_task_client.h"
#include "pump_session.h"
#include "storage/chat_domains.h"
#include "talk/message_push_task.h"
#include "talk/presence_push_task.h"
#include "talk/vcard_data.h"
#include "talk/xmpp_names.h"
#include "talk_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace jwtalk {
namespace {

using namespace std::chrono_literals;
using talk_test::Collector;

template <class T>
std::unique_ptr<net::MessageData> Typed(T value) {
  return std::make_unique<net::TypedMessageData<T>>(std::move(value));
}

using User = talk_test::PumpUser;
using TalkPumpSession = talk_test::PumpSessionTest;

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

// What a peer or the server asks of every client: a ping, and the discovery of the capability
// nodes its presence names, are answered; a node it does not have stays refused.
TEST_F(TalkPumpSession, PingsAndDiscoveryOfTheOwnCapabilitiesAreAnswered) {
  net::Status status;
  status.available = true;
  status.show = net::Status::kShowOnline;
  status.capabilities_present = true;
  status.client_version = "1.127";
  ann_->pump.PostToTalkThread(MSG_PRESENCE_OUT, Typed(status));
  Collector<const net::Status&> bob_sees;
  bob_.Run([&](net::XmppClient* client) {
    auto listener = std::make_unique<PresencePushTask>(client);
    listener->SignalStatusUpdate.connect(&bob_sees, &Collector<const net::Status&>::On);
    net::StartTask(std::move(listener));
  });
  bob_.SendXml("<presence xmlns='jabber:client'/>");
  ASSERT_TRUE(bob_.WaitFor(
      [&] {
        return std::any_of(bob_sees.values.begin(), bob_sees.values.end(),
                           [&](const net::Status& s) { return s.jid.BareJid() == Bare("ann"); });
      },
      20s));

  const std::string ann = Bare("ann").Str() + "/pc";
  const std::string caps = Service().caps_node;
  const auto ask = [&](const std::string& id, const std::string& payload) {
    return bob_.AnswerTo("<iq xmlns='jabber:client' type='get' id='" + id + "' to='" + ann + "'>" +
                             payload + "</iq>",
                         20s);
  };
  const auto disco = [&](const std::string& node) {
    return "<query xmlns='http://jabber.org/protocol/disco#info'" +
           (node.empty() ? std::string() : " node='" + node + "'") + "/>";
  };
  EXPECT_NE(ask("p1", "<ping xmlns='urn:xmpp:ping'/>").find("type=\"result\""), std::string::npos);
  for (const std::string& node : {std::string(), caps + "#1.127"}) {
    SCOPED_TRACE(node);
    const std::string answer = ask("d" + std::to_string(node.size()), disco(node));
    EXPECT_NE(answer.find("type=\"result\""), std::string::npos) << answer;
    for (const std::string& feature :
         {"category=\"client\"", "name=\"Zarn\"", "http://jabber.org/protocol/disco#info",
          "urn:xmpp:ping", "http://jabber.org/protocol/chatstates",
          "http://jabber.org/protocol/muc"}) {
      EXPECT_NE(answer.find(feature), std::string::npos) << answer;
    }
  }
  const std::string share = ask("s1", disco(caps + "#share-v1"));
  EXPECT_NE(share.find("var=\"" + Service().ns_transfer + "\""), std::string::npos) << share;
  EXPECT_EQ(share.find("<identity"), std::string::npos) << "an extension has features alone";
  for (const std::string& node : {caps + "#voice-v1", caps + "#2.000", std::string("other")}) {
    const std::string answer = ask("u" + std::to_string(node.size()), disco(node));
    EXPECT_NE(answer.find("<service-unavailable"), std::string::npos) << node << ": " << answer;
  }
}

TEST_F(TalkPumpSession, AVcardRecordComesBackToThePumpAsItsSignal) {
  // The server has stored Bob's card before Ann asks.
  ASSERT_TRUE(bob_.SendIqAndWaitForAnswer(
      "<iq xmlns='jabber:client' type='set' id='v1'><vCard xmlns='vcard-temp'>"
      "<FN>Bob Builder</FN></vCard></iq>",
      10s));
  // Ann has no card: the server's error answer comes first and is reported as nothing, so
  // that a later request asks again.
  ann_->pump.PostPumpData(std::make_unique<vCardData>(Bare("ann")));
  ann_->pump.PostPumpData(std::make_unique<vCardData>(Bare("bob")));
  ASSERT_TRUE(User::WaitFor([&] { return !ann_->vcards.empty(); }));
  ASSERT_EQ(ann_->vcards.size(), 1u);
  EXPECT_EQ(ann_->vcards[0].jid, Bare("bob"));
  EXPECT_EQ(ann_->vcards[0].name, "Bob Builder");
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

// Two pumps in one process talk at once: each talk thread writes its own stream log, so every
// body is logged whole, once by the sender's log and once by the receiver's.
TEST_F(TalkPumpSession, TwoPumpsInOneProcessEachLogTheirOwnStream) {
  talk_test::LogCapture capture(net::LogSeverity::kVerbose);
  User bob;
  ASSERT_TRUE(bob.SignOn("bob", server_->c2s_port()));
  net::Status available;
  available.available = true;
  available.show = net::Status::kShowOnline;
  for (User* user : {ann_.get(), &bob}) {
    user->pump.PostToTalkThread(MSG_PRESENCE_OUT, Typed(available));
  }
  ASSERT_TRUE(User::WaitFor([&] {
    return std::any_of(ann_->presences.begin(), ann_->presences.end(),
                       [&](const net::Status& s) { return s.jid.BareJid() == Bare("bob"); });
  }));
  constexpr int kEach = 20;
  std::vector<std::string> bodies;
  for (int i = 0; i < kEach; ++i) {
    for (const auto& [from, to] : {std::pair{ann_.get(), "bob"}, std::pair{&bob, "ann"}}) {
      Message message;
      message.to = Bare(to);
      message.body = std::string("to ") + to + " number " + std::to_string(i);
      bodies.push_back(message.body);
      from->pump.PostToTalkThread(MSG_MESSAGE, Typed(message));
    }
  }
  ASSERT_TRUE(User::WaitFor(
      [&] { return ann_->messages.size() == kEach && bob.messages.size() == kEach; }));
  const std::vector<std::string> lines = capture.lines();
  for (const std::string& body : bodies) {
    SCOPED_TRACE(body);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [&](const std::string& line) {
                              const std::size_t text = line.find_first_not_of(' ');
                              return text != std::string::npos && line.substr(text) == body;
                            }),
              2);
  }
}

}  // namespace
}  // namespace jwtalk
