/*
 * Checks the listener for contacts' presences: which stanzas it takes, what it reads from them and
 * what it leaves alone. XML goes in through the fake client, and the resulting net::Status comes
 * out through SignalStatusUpdate into a receiver that keeps a copy. The last test starts this
 * listener with those for subscriptions and rooms on one client, since they share the presence
 * element and must divide it without overlap.
 */
#include "talk/presence_push_task.h"

#include "fake_task_client.h"
#include "talk/muc_listener_tasks.h"
#include "talk/subscription_tasks.h"

#include <gtest/gtest.h>

namespace jwtalk {
namespace {

using talk_test::FakeTaskClient;

// Derives from has_slots because sigslot connects only to such objects; the base class also drops
// the connection when the receiver is destroyed.
class StatusReceiver : public sigslot::has_slots<> {
 public:
  void OnStatus(const net::Status& status) { statuses.push_back(status); }
  std::vector<net::Status> statuses;
};

// Sets up one running listener per test or table row, so no status carries over. The client is
// declared first and so outlives the receiver.
struct Listening {
  FakeTaskClient client;
  StatusReceiver receiver;
  Listening() {
    auto task = std::make_unique<PresencePushTask>(&client);
    task->SignalStatusUpdate.connect(&receiver, &StatusReceiver::OnStatus);
    net::StartTask(std::move(task));
  }
};

TEST(PresencePushTask, TakesPlainAndUnavailablePresencesOnly) {
  struct Case {
    const char* stanza;
    bool taken;
  };
  // An x element of either group chat namespace is enough to leave the stanza alone, even when it
  // is empty. The room listener in turn wants an item inside the #user one.
  const Case cases[] = {
      {"<presence xmlns='jabber:client' from='bob@chat.example/pc'/>", true},
      {"<presence xmlns='jabber:client' type='unavailable' from='bob@chat.example/pc'/>", true},
      {"<presence xmlns='jabber:client' type='subscribe' from='bob@chat.example'/>", false},
      {"<presence xmlns='jabber:client' type='error' from='bob@chat.example'/>", false},
      {"<presence xmlns='jabber:client' from='room@conference.chat.example/bob'>"
       "<x xmlns='http://jabber.org/protocol/muc'/></presence>",
       false},
      {"<presence xmlns='jabber:client' from='room@conference.chat.example/bob'>"
       "<x xmlns='http://jabber.org/protocol/muc#user'/></presence>",
       false},
      {"<message xmlns='jabber:client' from='bob@chat.example'/>", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stanza);
    Listening l;
    EXPECT_EQ(l.client.Deliver(c.stanza), c.taken);
    EXPECT_EQ(l.receiver.statuses.size(), c.taken ? 1u : 0u);
  }
}

TEST(PresencePushTask, ReadsEveryFieldOfAnAvailablePresence) {
  Listening l;
  ASSERT_TRUE(l.client.Deliver(
      "<presence xmlns='jabber:client' from='bob@chat.example/pc'>"
      "<show>dnd</show><status>in a meeting</status><priority>7</priority>"
      "<richstatus>at &lt;b&gt;work</richstatus><vip>3</vip>"
      "<c xmlns='http://jabber.org/protocol/caps' "
      "node='http://chat.zarn.im/xmpp/client/caps'"
      " ver='3.512' ext='voice-v1 share-v1'/>"
      "<x xmlns='jabber:x:delay' stamp='20250102T03:04:05'/>"
      "<x xmlns='vcard-temp:x:update'><photo><EXTVAL>http://p/1.jpg</EXTVAL></photo></x>"
      "</presence>"));
  ASSERT_EQ(l.receiver.statuses.size(), 1u);
  const net::Status& s = l.receiver.statuses[0];
  EXPECT_EQ(s.jid, net::Jid("bob@chat.example/pc"));
  EXPECT_TRUE(s.available);
  EXPECT_EQ(s.show, net::Status::kShowDnd);
  EXPECT_TRUE(s.status_present);
  EXPECT_EQ(s.status, "in a meeting");
  EXPECT_EQ(s.priority, 7);
  // The escaped text is decoded and then wrapped in an a element, so the result need not be
  // well-formed XML: the b opened here is not closed.
  EXPECT_EQ(s.rich_status, "<a>at <b>work</a>");
  EXPECT_EQ(s.vip, 3);
  EXPECT_TRUE(s.capabilities_present);
  EXPECT_EQ(s.client_version, "3.512");
  // The ext words stand in the opposite order to the one PresenceOutTask writes; order must not
  // matter.
  EXPECT_TRUE(s.voice);
  EXPECT_TRUE(s.share);
  // The stamp is kept as the text received, not turned into a time.
  EXPECT_EQ(s.stamp, "20250102T03:04:05");
  EXPECT_EQ(s.photo, "http://p/1.jpg");
}

TEST(PresencePushTask, ReadsShowVipAndCapabilitiesAsSpecified) {
  struct Case {
    const char* children;
    int32_t show;
    int32_t vip;
    bool voice;
    bool share;
    const char* version;
  };
  // A missing, empty or unknown show all read as 5, the value for online. A vip that is not a
  // number reads as kNoVip, but a negative one is kept. Words run together in ext match neither
  // feature, and a c element with another node is ignored as a whole, its version included.
  const Case cases[] = {
      {"", 5, net::Status::kNoVip, false, false, ""},
      {"<show/>", 5, net::Status::kNoVip, false, false, ""},
      {"<show>busy</show><vip>abc</vip>", 5, net::Status::kNoVip, false, false, ""},
      {"<show>away</show><vip>-2</vip>", 3, -2, false, false, ""},
      {"<show>xa</show>", 2, net::Status::kNoVip, false, false, ""},
      {"<show>chat</show>", 6, net::Status::kNoVip, false, false, ""},
      {"<show>invisible</show>", 1, net::Status::kNoVip, false, false, ""},
      {"<c xmlns='http://jabber.org/protocol/caps' "
       "node='http://chat.zarn.im/xmpp/client/caps'"
       " ver='3.4' ext='share-v1voice-v1'/>",
       5, net::Status::kNoVip, false, false, "3.4"},
      {"<c xmlns='http://jabber.org/protocol/caps' node='http://other.example/caps' ver='1.0'"
       " ext='voice-v1 share-v1'/>",
       5, net::Status::kNoVip, false, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.children);
    Listening l;
    ASSERT_TRUE(l.client.Deliver(std::string("<presence xmlns='jabber:client' from='b@c'>") +
                                 c.children + "</presence>"));
    ASSERT_EQ(l.receiver.statuses.size(), 1u);
    const net::Status& s = l.receiver.statuses[0];
    EXPECT_EQ(s.show, c.show);
    EXPECT_EQ(s.vip, c.vip);
    EXPECT_EQ(s.voice, c.voice);
    EXPECT_EQ(s.share, c.share);
    EXPECT_EQ(s.client_version, c.version);
    // No row has a status element, and the flag keeps that apart from an empty status text.
    EXPECT_FALSE(s.status_present);
  }
}

TEST(PresencePushTask, AnUnavailablePresenceCarriesOnlyTheSender) {
  Listening l;
  ASSERT_TRUE(
      l.client.Deliver("<presence xmlns='jabber:client' type='unavailable' from='b@c/r'>"
                       "<status>gone</status><show>away</show></presence>"));
  ASSERT_EQ(l.receiver.statuses.size(), 1u);
  // Everything but the sender stays at its default, so the comparison fails if the show or status
  // text of the stanza gets through.
  net::Status expected;
  expected.jid = net::Jid("b@c/r");
  EXPECT_EQ(l.receiver.statuses[0], expected);
}

// One listener serves both stanzas: it has to go on waiting after the first, and report the second
// behind it.
TEST(PresencePushTask, ReportsQueuedPresencesInOrder) {
  Listening l;
  ASSERT_TRUE(l.client.Deliver("<presence xmlns='jabber:client' from='a@c'/>"));
  ASSERT_TRUE(l.client.Deliver("<presence xmlns='jabber:client' from='b@c'/>"));
  ASSERT_EQ(l.receiver.statuses.size(), 2u);
  EXPECT_EQ(l.receiver.statuses[0].jid.node(), "a");
  EXPECT_EQ(l.receiver.statuses[1].jid.node(), "b");
}

// Tab and newline count as blanks, as do both ends of the text. In "share-v1voice-v1" the second
// word reaches the end but has a 1 directly before it, so it does not match; a plain substring
// search would find it.
TEST(ContainsWord, NeedsABlankOrAnEndOnEachSide) {
  EXPECT_TRUE(ContainsWord("share-v1", "share-v1"));
  EXPECT_TRUE(ContainsWord("a\tshare-v1\nb", "share-v1"));
  EXPECT_FALSE(ContainsWord("share-v1voice-v1", "voice-v1"));
  EXPECT_FALSE(ContainsWord("xshare-v1", "share-v1"));
  EXPECT_FALSE(ContainsWord("", "share-v1"));
}

}  // namespace
}  // namespace jwtalk

namespace jwtalk {
namespace {

// The presence listeners registered together, in the order the talk thread starts them: each
// presence reaches exactly the one it belongs to.
TEST(PresencePushTask, LeavesRoomAndSubscriptionPresencesToTheirOwnListeners) {
  struct Case {
    const char* stanza;
    int contact, subscribe, room;
  };
  // The three numbers say how often each listener must report. A row adds up to 1 or, for the last
  // one, to 0: a subscribe request without nick, photo and status is taken by none of the three.
  const Case cases[] = {
      {"<presence xmlns='jabber:client' from='b@c/r'><show>away</show></presence>", 1, 0, 0},
      {"<presence xmlns='jabber:client' from='b@c' type='subscribe'>"
       "<nick xmlns='http://jabber.org/protocol/nick'>B</nick><x xmlns='vcard-temp:x:update'>"
       "<photo><EXTVAL>p</EXTVAL></photo></x><status>hi</status></presence>",
       0, 1, 0},
      {"<presence xmlns='jabber:client' from='r@rooms/b' type='unavailable'>"
       "<x xmlns='http://jabber.org/protocol/muc#user'><item affiliation='none' role='none'/></x>"
       "</presence>",
       0, 0, 1},
      {"<presence xmlns='jabber:client' from='r@rooms/me' type='error'>"
       "<x xmlns='http://jabber.org/protocol/muc'/><error type='cancel'/></presence>",
       0, 0, 1},
      {"<presence xmlns='jabber:client' from='b@c' type='subscribe'/>", 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stanza);
    FakeTaskClient client;
    talk_test::Collector<const net::Status&> contacts;
    talk_test::Collector<const Roster&> requests;
    talk_test::Collector<const MucUserPresence&> rooms;
    auto contact_task = std::make_unique<PresencePushTask>(&client);
    // Each collector belongs to one listener, so a stanza that reaches the wrong one shows up in
    // the counts.
    contact_task->SignalStatusUpdate.connect(&contacts, &decltype(contacts)::On);
    net::StartTask(std::move(contact_task));
    auto subscribe_task = std::make_unique<WaitSubscribeTask>(&client);
    subscribe_task->SignalSubscribe.connect(&requests, &decltype(requests)::On);
    net::StartTask(std::move(subscribe_task));
    MucOwnRooms own_rooms;  // the user is joining the room of the error row
    (void)own_rooms.OnOwnPresence([] {
      net::Status join;
      join.available = true;
      join.to = "r@rooms/me";
      return join;
    }());
    // The record is passed in because the room listener takes an error only from an address the
    // user's presence went to. Without the join above, the error row would be left by all three.
    auto room_task = std::make_unique<MucWaitUserPresenceTask>(&client, &own_rooms);
    room_task->SignalUserPresence.connect(&rooms, &decltype(rooms)::On);
    net::StartTask(std::move(room_task));

    // The sum is compared with 1, so Deliver must return true for the rows with an owner and false
    // for the last row.
    EXPECT_EQ(client.Deliver(c.stanza), c.contact + c.subscribe + c.room == 1);
    EXPECT_EQ(contacts.values.size(), static_cast<std::size_t>(c.contact));
    EXPECT_EQ(requests.values.size(), static_cast<std::size_t>(c.subscribe));
    EXPECT_EQ(rooms.values.size(), static_cast<std::size_t>(c.room));
  }
}

}  // namespace
}  // namespace jwtalk
