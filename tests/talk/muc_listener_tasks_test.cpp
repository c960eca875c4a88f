#include "talk/muc_listener_tasks.h"

#include "fake_task_client.h"
#include "talk/muc_send_tasks.h"
#include "talk/xmpp_names.h"

#include <gtest/gtest.h>

namespace jwtalk {
namespace {

using talk_test::Canonical;
using talk_test::Collector;
using talk_test::FakeTaskClient;

std::optional<MucUserPresence> Parse(const std::string& xml) {
  auto stanza = net::XmlElement::ForStr(xml);
  EXPECT_NE(stanza, nullptr);
  return ParseMucUserPresence(*stanza);
}

TEST(MucWaitUserPresenceTask, ReadsAMemberPresence) {
  const auto p = Parse(
      "<presence xmlns='jabber:client' from='room@rooms/bob' type='unavailable'>"
      "<show>away</show><status>brb</status>"
      "<x xmlns='http://jabber.org/protocol/muc#user'>"
      "<item affiliation='admin' role='visitor' jid='bob@chat.example/pc'/>"
      "<status code='110'/><status code=''/><status code='210'/></x>"
      "<x xmlns='vcard-temp:x:update'><photo><EXTVAL>p.jpg</EXTVAL></photo></x>"
      "<c xmlns='http://jabber.org/protocol/caps' node='any' ver='3.500'/></presence>");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->code, MucUserPresence::kPresence);
  EXPECT_TRUE(p->unavailable);
  EXPECT_EQ(p->from, net::Jid("room@rooms/bob"));
  EXPECT_EQ(p->jid, net::Jid("bob@chat.example/pc"));
  EXPECT_EQ(p->affiliation, 2);
  EXPECT_EQ(p->role, 3);
  EXPECT_EQ(p->status_codes, (std::vector<int32_t>{110, 210}));
  EXPECT_EQ(p->show, "away");
  EXPECT_EQ(p->status, "brb");
  EXPECT_EQ(p->photo, "p.jpg");
  EXPECT_EQ(p->client_version, "3.500");
}

TEST(MucWaitUserPresenceTask, TellsRoomErrorsApart) {
  struct Case {
    const char* error;
    int32_t code;
  };
  const Case cases[] = {
      {"<error type='cancel'><conflict xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error>", 1},
      {"<error type='cancel'><not-allowed xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error>",
       2},
      {"<error type='wait'><conflict xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error>", 3},
      {"<error type='auth'><registration-required xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/>"
       "</error>",
       4},
      {"<error type='auth'><conflict/></error>", 5},
      {"", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    const auto p = Parse(std::string("<presence xmlns='jabber:client' from='room@rooms/me' "
                                     "type='error'><x xmlns='http://jabber.org/protocol/muc'/>") +
                         c.error + "</presence>");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->code, c.code);
  }
}

TEST(MucWaitUserPresenceTask, LeavesPresencesThatAreNotOfARoom) {
  const char* stanzas[] = {
      "<presence xmlns='jabber:client' type='error' from='bob@chat.example'><error type='cancel'/>"
      "</presence>",
      "<presence xmlns='jabber:client' from='bob@chat.example'/>",
      "<presence xmlns='jabber:client' from='room@rooms/bob'>"
      "<x xmlns='http://jabber.org/protocol/muc#user'/></presence>",
      "<presence xmlns='jabber:client' from='room@rooms/bob'>"
      "<x xmlns='http://jabber.org/protocol/muc'><item/></x></presence>",
      "<message xmlns='jabber:client' from='room@rooms/bob'>"
      "<x xmlns='http://jabber.org/protocol/muc#user'><item/></x></message>",
  };
  for (const char* stanza : stanzas) {
    SCOPED_TRACE(stanza);
    FakeTaskClient client;
    Collector<const MucUserPresence&> presences;
    auto task = std::make_unique<MucWaitUserPresenceTask>(&client);
    task->SignalUserPresence.connect(&presences, &Collector<const MucUserPresence&>::On);
    net::StartTask(std::move(task));
    EXPECT_FALSE(client.Deliver(stanza));
    EXPECT_TRUE(presences.values.empty());
  }
}

TEST(MucWaitInviteTask, TakesInvitationsWithOrWithoutAReason) {
  struct Case {
    const char* invite;
    const char* reason;
  };
  const Case cases[] = {
      {"<invite from='bob@chat.example/pc' to='alice@chat.example'><reason>come</reason></invite>",
       "come"},
      {"<invite from='bob@chat.example/pc' to='alice@chat.example'/>", ""},
      {"<invite from='bob@chat.example/pc' to='alice@chat.example'><reason "
       "xmlns='other'>no</reason>"
       "</invite>",
       ""},
  };
  const std::string room = "room@" + GroupChatDomain();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.invite);
    FakeTaskClient client;
    Collector<const MucInviteRequest&> invites;
    auto task = std::make_unique<MucWaitInviteTask>(&client);
    task->SignalInvite.connect(&invites, &Collector<const MucInviteRequest&>::On);
    net::StartTask(std::move(task));
    EXPECT_FALSE(
        client.Deliver("<message xmlns='jabber:client' from='" + room +
                       "'><x xmlns='http://jabber.org/protocol/muc'><invite/></x></message>"));
    // Sent straight from a user or from another service's "room": not an invitation.
    for (const char* forger : {"mallory@chat.example/pc", "room@rooms.elsewhere"}) {
      EXPECT_FALSE(client.Deliver(std::string("<message xmlns='jabber:client' from='") + forger +
                                  "'><x xmlns='http://jabber.org/protocol/muc#user'>" + c.invite +
                                  "</x></message>"));
    }
    EXPECT_TRUE(client.Deliver("<message xmlns='jabber:client' from='" + room +
                               "'><x xmlns='http://jabber.org/protocol/muc#user'>" + c.invite +
                               "</x></message>"));
    ASSERT_EQ(invites.values.size(), 1u);
    EXPECT_EQ(invites.values[0],
              (MucInviteRequest{room, "alice@chat.example", "bob@chat.example/pc", c.reason}));
  }
}

TEST(MucSendTasks, BuildTheExitAndTheInvitation) {
  FakeTaskClient client;
  MucSendExitRoomTask exit(&client);
  exit.Send("room@rooms/alice");
  EXPECT_EQ(
      exit.prepared()->Str(),
      Canonical("<presence xmlns='jabber:client' to='room@rooms/alice' type='unavailable'/>"));
  MucSendInviteTask invite(&client);
  invite.Send(MucInviteRequest{"room@rooms", "bob@chat.example", "alice@chat.example/pc", ""});
  EXPECT_EQ(
      invite.prepared()->Str(),
      Canonical("<message xmlns='jabber:client' from='alice@chat.example/pc' to='room@rooms'>"
                "<x xmlns='http://jabber.org/protocol/muc#user'><invite to='bob@chat.example'>"
                "<reason/></invite></x></message>"));
  EXPECT_EQ(JoinJidResource("room@rooms", "alice"), "room@rooms/alice");
}

}  // namespace
}  // namespace jwtalk
