/*
 * Drives the listeners for room presences and invitations, and the two room senders, by feeding
 * XML text to a fake client and looking at what their signals report. A listener is connected to a
 * Collector first and then moved into net::StartTask; from there the result of Deliver tells
 * whether a listener took the stanza. MucOwnRooms is the state shared with the presence listener:
 * OnOwnPresence and OnExit record what the user sends, delivered stanzas record what the room
 * answers, and that record decides which errors are taken and which outgoing presence is a join.
 */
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

// Needs well-formed XML: EXPECT_NE does not end the function, and the stanza is dereferenced on
// the next line. An empty optional means that the stanza is not a room presence.
std::optional<MucUserPresence> Parse(const std::string& xml) {
  auto stanza = net::XmlElement::ForStr(xml);
  EXPECT_NE(stanza, nullptr);
  return ParseMucUserPresence(*stanza);
}

TEST(MucWaitUserPresenceTask, ReadsAMemberPresence) {
  // Two x elements are present and only their namespaces tell them apart: one holds the item and
  // the status codes, the other the photo. Show and status are read here even though the type is
  // unavailable, unlike in PresencePushTask.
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
  // The status element with an empty code is dropped, not stored as 0, so three elements give two
  // codes in document order.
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
  // Neither the condition nor the type decides alone: conflict gives 1 under type cancel but 3
  // under type wait. A conflict without the stanzas namespace, under type auth, falls to 5, and so
  // does a presence of type error that has no error element.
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
  // Each row lacks something the listener needs: a record of own rooms for the error, an x
  // element, an item inside the x, the #user namespace, and last the presence element itself.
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
    // Connect before StartTask, since the move leaves this pointer empty.
    task->SignalUserPresence.connect(&presences, &Collector<const MucUserPresence&>::On);
    net::StartTask(std::move(task));
    // False means the stanza is left for other listeners; the empty collector then shows that
    // nothing was reported on the side either.
    EXPECT_FALSE(client.Deliver(stanza));
    EXPECT_TRUE(presences.values.empty());
  }
}

// Stands for a presence the user sends, not one that arrives. With available set to false it is
// the request to leave the room.
net::Status PresenceTo(const std::string& to, bool available = true) {
  net::Status status;
  status.jid = net::Jid("alice@chat.example/pc");
  status.available = available;
  status.to = to;
  return status;
}

// Carries no group chat element, so the sender's address is all that can link the error to a join.
std::string ErrorFrom(const std::string& from) {
  return "<presence xmlns='jabber:client' type='error' from='" + from +
         "'><error type='cancel'><conflict xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/>"
         "</error></presence>";
}

// Status code 110 is how a room marks the user's own presence. With an empty type the attribute is
// left out, which makes it an available presence; the type must not be null, as its first
// character is read.
std::string OwnPresenceFrom(const std::string& from, const char* type = "") {
  return "<presence xmlns='jabber:client' from='" + from + "'" +
         (*type != 0 ? std::string(" type='") + type + "'" : "") +
         "><x xmlns='http://jabber.org/protocol/muc#user'><item affiliation='member' "
         "role='participant'/><status code='110'/></x></presence>";
}

// The talk thread's record of the user's rooms, fed by the user's presences (request 14), the
// exits (request 32) and what the room listener takes.
struct OwnRoomsFixture {
  OwnRoomsFixture() {
    // The task gets the address of the record, so each stanza delivered through the client can
    // change what rooms.OnOwnPresence answers next.
    auto task = std::make_unique<MucWaitUserPresenceTask>(&client, &rooms);
    task->SignalUserPresence.connect(&presences, &Collector<const MucUserPresence&>::On);
    net::StartTask(std::move(task));
  }
  FakeTaskClient client;
  MucOwnRooms rooms;
  Collector<const MucUserPresence&> presences;
};

// OnOwnPresence returns true when the presence is a join. Sending it does not put the user in the
// room, only the room's answer does, so the same call gives true until OwnPresenceFrom is
// delivered and false after it.
TEST(MucOwnRooms, OnlyThePresenceToARoomTheUserIsNotInIsAJoin) {
  OwnRoomsFixture f;
  EXPECT_FALSE(f.rooms.OnOwnPresence(PresenceTo("")));  // to every contact
  EXPECT_TRUE(f.rooms.OnOwnPresence(PresenceTo("r@rooms/me")));
  EXPECT_TRUE(f.rooms.OnOwnPresence(PresenceTo("r@rooms/me"))) << "not in the room yet";
  // Another member's presence joins nobody; the room's word on the user's own does.
  EXPECT_TRUE(f.client.Deliver(
      "<presence xmlns='jabber:client' from='r@rooms/bob'><x "
      "xmlns='http://jabber.org/protocol/muc#user'><item affiliation='member'/></x></presence>"));
  EXPECT_TRUE(f.rooms.OnOwnPresence(PresenceTo("r@rooms/me")));
  EXPECT_TRUE(f.client.Deliver(OwnPresenceFrom("r@rooms/me")));
  EXPECT_FALSE(f.rooms.OnOwnPresence(PresenceTo("r@rooms/me"))) << "a change of show";
  // Membership is kept per room: being in r@rooms does not turn a presence to other@rooms into a
  // change of show.
  EXPECT_TRUE(f.rooms.OnOwnPresence(PresenceTo("other@rooms/me")));

  // Leaving, by either request or by the room's unavailable presence: the next one is a join.
  EXPECT_FALSE(f.rooms.OnOwnPresence(PresenceTo("r@rooms/me", /*available=*/false)));
  // The true result is the proof that the unavailable presence above took the user out of the
  // room; without that it would be false, as after the first join.
  EXPECT_TRUE(f.rooms.OnOwnPresence(PresenceTo("r@rooms/me")));
  EXPECT_TRUE(f.client.Deliver(OwnPresenceFrom("r@rooms/me")));
  f.rooms.OnExit("r@rooms/me");
  EXPECT_TRUE(f.rooms.OnOwnPresence(PresenceTo("r@rooms/me")));
  EXPECT_TRUE(f.client.Deliver(OwnPresenceFrom("r@rooms/me")));
  // Code 110 is in this stanza too, so the type alone tells the room's word on leaving from its
  // word on joining.
  EXPECT_TRUE(f.client.Deliver(OwnPresenceFrom("r@rooms/me", "unavailable")));
  EXPECT_TRUE(f.rooms.OnOwnPresence(PresenceTo("r@rooms/me")));

  // A new session starts in no room.
  EXPECT_TRUE(f.client.Deliver(OwnPresenceFrom("r@rooms/me")));
  f.rooms.Clear();
  EXPECT_TRUE(f.rooms.OnOwnPresence(PresenceTo("r@rooms/me")));
}

// Follows one join through refusal, retry and success. An error is taken while its sender equals
// the address that the user's presence went to, and the record moves on with each step, so the
// order of the calls matters.
TEST(MucOwnRooms, AnErrorIsTakenOnlyFromWhereTheUsersPresenceWent) {
  OwnRoomsFixture f;
  // Nothing sent yet: a "conflict" from anywhere is nobody's.
  EXPECT_FALSE(f.client.Deliver(ErrorFrom("r@rooms/me")));
  EXPECT_TRUE(f.rooms.OnOwnPresence(PresenceTo("r@rooms/me")));
  // Each of these shares a part with r@rooms/me: the room, the bare address, the nick, or just the
  // resource. None may pass, so the whole address has to match.
  for (const char* stranger :
       {"r@rooms/bob", "r@rooms", "other@rooms/me", "mallory@chat.example/me"}) {
    SCOPED_TRACE(stranger);
    EXPECT_FALSE(f.client.Deliver(ErrorFrom(stranger)));
  }
  EXPECT_TRUE(f.presences.values.empty());

  // The room's refusal, which echoes nothing of the join: taken, and the join is over.
  EXPECT_TRUE(f.client.Deliver(ErrorFrom("r@rooms/me")));
  ASSERT_EQ(f.presences.values.size(), 1u);
  EXPECT_EQ(f.presences.values[0].code, MucUserPresence::kConflict);
  EXPECT_EQ(f.presences.values[0].from, net::Jid("r@rooms/me"));
  // The first refusal ended the join, so the same error a second time has nothing to belong to.
  EXPECT_FALSE(f.client.Deliver(ErrorFrom("r@rooms/me")));

  // The retry under the next nick; an error of the room the user is in is taken as well and
  // leaves the user in it.
  EXPECT_TRUE(f.rooms.OnOwnPresence(PresenceTo("r@rooms/me(1)")));
  // The retry went out as me(1), so the old nick no longer matches.
  EXPECT_FALSE(f.client.Deliver(ErrorFrom("r@rooms/me")));
  EXPECT_TRUE(f.client.Deliver(OwnPresenceFrom("r@rooms/me(1)")));
  EXPECT_TRUE(f.client.Deliver(ErrorFrom("r@rooms/me(1)")));
  // False shows that the error just taken did not end the membership, whereas an error during the
  // join did end it.
  EXPECT_FALSE(f.rooms.OnOwnPresence(PresenceTo("r@rooms/me(1)")));
  // The three are the conflict, the user's own presence under me(1) and the error that followed
  // it. The errors that were not taken added nothing.
  EXPECT_EQ(f.presences.values.size(), 3u);

  // The listener of a session without a record takes no error, even one with the element.
  FakeTaskClient client;
  Collector<const MucUserPresence&> presences;
  auto bare = std::make_unique<MucWaitUserPresenceTask>(&client);
  bare->SignalUserPresence.connect(&presences, &Collector<const MucUserPresence&>::On);
  net::StartTask(std::move(bare));
  EXPECT_FALSE(client.Deliver(
      "<presence xmlns='jabber:client' type='error' from='r@rooms/me'>"
      "<x xmlns='http://jabber.org/protocol/muc'/><error type='cancel'/></presence>"));
}

TEST(MucWaitInviteTask, TakesInvitationsWithOrWithoutAReason) {
  struct Case {
    const char* invite;
    const char* reason;
  };
  // The reason is optional and has to be in the namespace of the invitation. One from another
  // namespace reads as empty text, just like a missing one, and the invitation is still taken.
  const Case cases[] = {
      {"<invite from='bob@chat.example/pc' to='alice@chat.example'><reason>come</reason></invite>",
       "come"},
      {"<invite from='bob@chat.example/pc' to='alice@chat.example'/>", ""},
      {"<invite from='bob@chat.example/pc' to='alice@chat.example'><reason "
       "xmlns='other'>no</reason>"
       "</invite>",
       ""},
  };
  // The sender's domain is checked, so the address is built from GroupChatDomain() instead of
  // being written out.
  const std::string room = "room@" + GroupChatDomain();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.invite);
    FakeTaskClient client;
    Collector<const MucInviteRequest&> invites;
    auto task = std::make_unique<MucWaitInviteTask>(&client);
    task->SignalInvite.connect(&invites, &Collector<const MucInviteRequest&>::On);
    net::StartTask(std::move(task));
    // An invite inside the plain muc namespace is not an invitation; the #user namespace is
    // required.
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
    // Exactly one, although four messages were delivered: the three before the real one must not
    // have been reported.
    ASSERT_EQ(invites.values.size(), 1u);
    // The fields run room, invited user, inviting user, reason. MucSendInviteTask below takes them
    // in the same order.
    EXPECT_EQ(invites.values[0],
              (MucInviteRequest{room, "alice@chat.example", "bob@chat.example/pc", c.reason}));
  }
}

TEST(MucSendTasks, BuildTheExitAndTheInvitation) {
  FakeTaskClient client;
  // Neither task is started here. Send builds the stanza, and prepared() gives it back for
  // comparison.
  MucSendExitRoomTask exit(&client);
  exit.Send("room@rooms/alice");
  EXPECT_EQ(
      exit.prepared()->Str(),
      Canonical("<presence xmlns='jabber:client' to='room@rooms/alice' type='unavailable'/>"));
  MucSendInviteTask invite(&client);
  invite.Send(MucInviteRequest{"room@rooms", "bob@chat.example", "alice@chat.example/pc", ""});
  // The message is addressed to the room and the invited user is named inside the invite element.
  // An empty reason is still written, as an empty element.
  EXPECT_EQ(
      invite.prepared()->Str(),
      Canonical("<message xmlns='jabber:client' from='alice@chat.example/pc' to='room@rooms'>"
                "<x xmlns='http://jabber.org/protocol/muc#user'><invite to='bob@chat.example'>"
                "<reason/></invite></x></message>"));
  EXPECT_EQ(JoinJidResource("room@rooms", "alice"), "room@rooms/alice");
}

}  // namespace
}  // namespace jwtalk
