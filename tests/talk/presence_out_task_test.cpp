/*
 * Checks how a net::Status becomes the presence stanza the user sends, and the small version and
 * time helpers next to it. MakePresenceStanza takes the time as an argument, so the tests give it
 * a fixed second and compare whole stanzas as canonical text. The task itself is run only to see
 * that it sends once and ends, with an error when the client refuses.
 */
#include "talk/presence_out_task.h"

#include "fake_task_client.h"
#include "talk/xmpp_names.h"

#include <gtest/gtest.h>

namespace jwtalk {
namespace {

using talk_test::Canonical;

constexpr int64_t kNow = 1700000000;  // 2023-11-14 22:13:20 UTC

// A minimal available status; the fixed priority is the 5 in the expected stanzas below.
net::Status Available(int32_t show) {
  net::Status s;
  s.jid = net::Jid("alice@chat.example/pc");
  s.available = true;
  s.show = show;
  s.priority = 5;
  return s;
}

TEST(PresenceOutTask, BuildsThePresenceOfEachKindOfStatus) {
  struct Case {
    const char* why;
    net::Status status;
    const char* expected;
  };
  // Availability is left at its default, and that alone gives type unavailable. Such a stanza has
  // no show, priority or delay stamp.
  net::Status offline;
  offline.jid = net::Jid("alice@chat.example/pc");
  offline.to = "room@conference.chat.example/alice";

  net::Status invisible = Available(net::Status::kShowInvisible);

  // Online is the default state, so no show element is written. The ext text lists share-v1
  // although only voice is set here.
  net::Status full = Available(net::Status::kShowOnline);
  full.status_present = true;
  full.status = "hello";
  full.capabilities_present = true;
  full.client_version = "3.512";
  full.voice = true;
  full.orgver = "o1";
  full.subver = "s2";

  // The whole c element is dropped even though capabilities_present is set. IsShortVersionString,
  // tested below, turns "3.5" down as well.
  net::Status long_version = Available(net::Status::kShowChat);
  long_version.capabilities_present = true;
  long_version.client_version = "3.5";

  const Case cases[] = {
      {"unavailable", offline,
       "<presence xmlns='jabber:client' from='alice@chat.example/pc'"
       " to='room@conference.chat.example/alice' type='unavailable'/>"},
      {"invisible", invisible,
       "<presence xmlns='jabber:client' from='alice@chat.example/pc' type='invisible'>"
       "<show>invisible</show><priority>5</priority>"
       "<x xmlns='jabber:x:delay' stamp='20231114T22:13:20'/></presence>"},
      {"online with caps", full,
       "<presence xmlns='jabber:client' from='alice@chat.example/pc'><status>hello</status>"
       "<priority>5</priority><c xmlns='http://jabber.org/protocol/caps'"
       " node='http://chat.zarn.im/xmpp/client/caps' ver='3.512' ext='share-v1 voice-v1'"
       " orgver='o1' subver='s2'/><x xmlns='jabber:x:delay' "
       "stamp='20231114T22:13:20'/></presence>"},
      {"caps with a long version are left out", long_version,
       "<presence xmlns='jabber:client' from='alice@chat.example/pc'><show>chat</show>"
       "<priority>5</priority><x xmlns='jabber:x:delay' stamp='20231114T22:13:20'/></presence>"},
      {"xa", Available(net::Status::kShowXa),
       "<presence xmlns='jabber:client' from='alice@chat.example/pc'><show>xa</show>"
       "<priority>5</priority><x xmlns='jabber:x:delay' stamp='20231114T22:13:20'/></presence>"},
      {"unknown show is away", Available(42),
       "<presence xmlns='jabber:client' from='alice@chat.example/pc'><show>away</show>"
       "<priority>5</priority><x xmlns='jabber:x:delay' stamp='20231114T22:13:20'/></presence>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(MakePresenceStanza(c.status, kNow)->Str(), Canonical(c.expected));
  }
}

TEST(PresenceOutTask, AJoinCarriesTheGroupChatElement) {
  net::Status to_room = Available(net::Status::kShowOnline);
  to_room.to = "room@conference.chat.example/alice";
  EXPECT_EQ(MakePresenceStanza(to_room, kNow, /*join=*/true)->Str(),
            Canonical("<presence xmlns='jabber:client' from='alice@chat.example/pc'"
                      " to='room@conference.chat.example/alice'><priority>5</priority>"
                      "<x xmlns='jabber:x:delay' stamp='20231114T22:13:20'/>"
                      "<x xmlns='http://jabber.org/protocol/muc'/></presence>"));
  // The same status without the flag has no such element: an address in a room does not make a
  // join, the caller has to say so.
  EXPECT_EQ(MakePresenceStanza(to_room, kNow)->FirstNamed(kQnMucX), nullptr);
}

// A refused send still ends the task, so it cannot hang; HasError is what tells the two outcomes
// apart.
TEST(PresenceOutTask, SendsOnceAndEndsOrFailsWhenRefused) {
  for (bool refuse : {false, true}) {
    SCOPED_TRACE(refuse);
    talk_test::FakeTaskClient client;
    client.set_refuse_sends(refuse);
    PresenceOutTask task(&client);
    task.Send(Available(net::Status::kShowDnd));
    task.Start();
    client.Run();
    EXPECT_TRUE(task.IsDone());
    EXPECT_EQ(task.HasError(), refuse);
    EXPECT_EQ(client.sent().size(), refuse ? 0u : 1u);
  }
}

TEST(LegacyDelayStamp, StopsAtTheLastSecondOfTheYear3000) {
  EXPECT_EQ(LegacyDelayStamp(0), "19700101T00:00:00");
  EXPECT_EQ(LegacyDelayStamp(32535215999), "30001231T23:59:59");
  // Later times are held at the last second that can be written, so the year keeps its four
  // digits.
  EXPECT_EQ(LegacyDelayStamp(99999999999), "30001231T23:59:59");
}

// Text order is not number order: "3.5" counts as newer than "3.470" because 5 sorts after 4 at
// the third character. By text alone "webpager" would sort after both, yet it is not a new client.
TEST(IsNewClientResource, ComparesShortVersionsAsText) {
  EXPECT_FALSE(IsNewClientResource("3.469"));
  EXPECT_TRUE(IsNewClientResource("3.470"));
  EXPECT_TRUE(IsNewClientResource("3.5"));
  EXPECT_FALSE(IsNewClientResource("webpager"));
  EXPECT_TRUE(IsShortVersionString("3.470"));
  EXPECT_FALSE(IsShortVersionString("3.5"));
  EXPECT_FALSE(IsShortVersionString("3x470"));
}

}  // namespace
}  // namespace jwtalk
