/*
 * Feeds a ChatSession room presences, invitations and messages built in memory, so no server takes
 * part. A fake client keeps the requests the session posts, and fake views hand out windows that
 * log their calls as text lines. A test raises an event, then checks the posted requests, the
 * window's log and the fields of the Conversation. Events have to come in a room's own order: the
 * session posts a join, and the user's own presence coming back completes it. The tests that start
 * from a joined room share one helper, which clears the window's log so that later checks don't
 * see the lines of the join.
 */
#include "chat/chat_session.h"
#include "chat_test_env.h"
#include "storage/buddy.h"
#include "storage/data_manager.h"
#include "talk/talk_message_id.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace jwtalk {
namespace {

using Lines = std::vector<std::string>;

constexpr char kAnn[] = "2001@chat.zarn.im";
constexpr char kBob[] = "2002@chat.zarn.im";
constexpr char kCarol[] = "2003@chat.zarn.im";
constexpr char kRoom[] = "r1@conference.chat.zarn.im";
constexpr char kGroupRoom[] = "g1@group.chat.zarn.im";

// `from` is the room address with the nick as its resource, `real` the member's own address. The
// session keys members by the bare form of `real`, so a resource such as /TalkProxy_1 doesn't
// matter to lookups like members.at(kBob).
MucUserPresence Presence(const std::string& from, const std::string& real, bool unavailable = false,
                         std::vector<int32_t> codes = {}) {
  MucUserPresence p;
  p.from = net::Jid(from);
  p.jid = net::Jid(real);
  p.unavailable = unavailable;
  p.status_codes = std::move(codes);
  return p;
}

class ChatGroupTest : public ::testing::Test {
 protected:
  ChatGroupTest() {
    // The name has to be set before a join, because it becomes the first half of the nick: "Me"
    // and uid 1001 give Me:1001.
    client_.data->GetSelf()->name = "Me";
    client_.SetOnline(client_.data->GetSelf());
    ann_ = client_.AddFriend(kAnn, "Ann");
    client_.SetOnline(ann_);
    bob_ = client_.AddFriend(kBob, "Bob");
    client_.SetOnline(bob_);
    carol_ = client_.AddFriend(kCarol, "Carol");  // offline
  }

  // Reads the presences posted so far, oldest first, without taking them out, so the count grows
  // through a test. Presences sent for a show change are in the list too, not just joins.
  std::vector<std::string> JoinTargets() {
    std::vector<std::string> targets;
    for (const net::Status& s : client_.Posted<net::Status>(MSG_PRESENCE_OUT)) {
      targets.push_back(s.to);
    }
    return targets;
  }
  chat_test::FakeWindow* Window(const std::string& jid) { return views_.Window(session_, jid); }
  // Joins `room` on an invitation and has Bob come in.
  Conversation* Joined(const std::string& room) {
    // The invitation makes the session post a join; the next line plays the room's answer with the
    // user's own nick. Bob comes after it, as a member who arrives in a room the user is already
    // in.
    session_.OnMucInvite({room, "1001@chat.zarn.im", kAnn, ""});
    session_.OnMucUserPresence(Presence(room + "/Me:1001", "1001@chat.zarn.im/TalkProxy_0"));
    session_.OnMucUserPresence(Presence(room + "/Bob:2002", std::string(kBob) + "/TalkProxy_1"));
    Conversation* c = session_.FindConversation(net::Jid(room));
    // A missing record is passed on as null for the caller's ASSERT_NE to report. EnsureWindow
    // comes first because the log of a window that doesn't exist yet can't be cleared.
    if (c != nullptr) {
      session_.EnsureWindow(*c);
      Window(room)->calls.clear();
    }
    return c;
  }

  chat_test::FakeClient client_;
  chat_test::FakeViews views_;
  // Built from client_ and views_, so it has to stay below them: members are initialised in the
  // order of declaration and destroyed in reverse.
  ChatSession session_{client_, views_};
  Buddy* ann_ = nullptr;
  Buddy* bob_ = nullptr;
  Buddy* carol_ = nullptr;
};

TEST_F(ChatGroupTest, AOneToOneChatBecomesARoomInTheSameWindow) {
  Conversation* ann = session_.OpenChatWith(*ann_);
  ASSERT_NE(ann, nullptr);
  chat_test::FakeWindow* window = Window(kAnn);
  GroupChatParams params;
  params.source = ann;
  // Three cases in one list: Ann is online, Carol is offline, and the last address is the user's
  // own.
  params.invitees = {kAnn, kCarol, "1001@chat.zarn.im"};
  session_.StartGroupChat(params);
  const auto targets = JoinTargets();
  ASSERT_EQ(targets.size(), 1u);
  // The session makes up the room's name, so the test learns it from the join that was posted.
  const net::Jid room(targets[0]);
  EXPECT_EQ(room.resource(), "Me:1001");
  EXPECT_TRUE(room.domain() == "conference.chat.zarn.im");
  EXPECT_TRUE(client_.Posted<net::Status>(MSG_PRESENCE_OUT)[0].available);

  session_.OnMucUserPresence(Presence(targets[0], "1001@chat.zarn.im/TalkProxy_0"));
  EXPECT_EQ(session_.FindConversation(net::Jid(kAnn)), nullptr);
  EXPECT_EQ(session_.FindConversation(room), ann);  // the same record, under the room
  EXPECT_EQ(ann->kind, Conversation::kGroupChat);
  EXPECT_EQ(ann->jid.Str(), targets[0]);
  EXPECT_EQ(Window(room.BareJid().Str()), window);
  EXPECT_EQ(window->Calls("group-layout").size(), 1u);
  const auto invites = client_.Posted<MucInviteRequest>(MSG_MUC_SEND_INVITE);
  // Three invitees give one request. Carol gets a notice instead, and the user's own address leads
  // to neither.
  ASSERT_EQ(invites.size(), 1u);
  EXPECT_EQ(invites[0].invitee, kAnn);
  EXPECT_EQ(invites[0].room, room.BareJid().Str());
  EXPECT_EQ(invites[0].reason, "i'm 1001@chat.zarn.im, welcome to our group.");
  EXPECT_EQ(window->Calls("info"),
            (Lines{"info Carol can not group chat.", "info Me join the group chat."}));
  EXPECT_EQ(ann->member_states.at(kAnn), kMemberInvited);
  EXPECT_EQ(ann->member_states.at(kCarol), kMemberOffline);
}

TEST_F(ChatGroupTest, MembersComeLeaveAndAreRemovedWithNotices) {
  Conversation* room = Joined(kRoom);
  ASSERT_NE(room, nullptr);
  chat_test::FakeWindow* window = Window(kRoom);
  session_.OnMucUserPresence(Presence(std::string(kRoom) + "/Ann:2001", std::string(kAnn) + "/x"));
  session_.OnMucUserPresence(
      Presence(std::string(kRoom) + "/Carol:2003", std::string(kCarol) + "/x"));
  session_.OnMucUserPresence(
      Presence(std::string(kRoom) + "/Ann:2001", std::string(kAnn) + "/x", true));
  // Code 307 is what tells a removal from a departure. Ann's unavailable presence without it gives
  // "left this chat" and kMemberLeft, Carol's gives "has been removed" and kMemberRemoved.
  session_.OnMucUserPresence(
      Presence(std::string(kRoom) + "/Carol:2003", std::string(kCarol) + "/x", true, {307}));
  EXPECT_EQ(window->Calls("info"),
            (Lines{"info Ann join the group chat.", "info Carol join the group chat.",
                   "info Ann left this chat.", "info Carol has been removed from the chat."}));
  EXPECT_EQ(room->member_states.at(kAnn), kMemberLeft);
  EXPECT_EQ(room->member_states.at(kCarol), kMemberRemoved);
  // Matches one update for each presence so far: two in Joined and four here.
  EXPECT_EQ(client_.muc_updates.size(), 6u);

  // Removed by the owner: the user is out and the saved room goes.
  session_.OnMucUserPresence(
      Presence(std::string(kRoom) + "/Me:1001", "1001@chat.zarn.im/TalkProxy_0", true, {307}));
  EXPECT_EQ(window->Calls("disable"), (Lines{"disable You are out of the chat."}));
  EXPECT_TRUE(room->disabled);
  EXPECT_EQ(client_.data->FindMucRecord(kRoom), nullptr);
  // Joining again enables the room.
  session_.JoinRoom(std::string(kRoom) + "/Me:1001");
  session_.OnMucUserPresence(Presence(std::string(kRoom) + "/Me:1001", "1001@chat.zarn.im/a"));
  EXPECT_FALSE(room->disabled);
  EXPECT_EQ(window->Calls("enable"), (Lines{"enable"}));
}

TEST_F(ChatGroupTest, LeavingAGroupRoomIsBeingOfflineWithoutANotice) {
  Conversation* room = Joined(kGroupRoom);
  ASSERT_NE(room, nullptr);
  // Joined does the same for both rooms, so the saved type follows from the group host in the
  // address.
  EXPECT_EQ(room->group_type, kSavedRoom);
  ASSERT_NE(client_.data->FindMucRecord(kGroupRoom), nullptr);
  session_.OnMucUserPresence(
      Presence(std::string(kGroupRoom) + "/Bob:2002", std::string(kBob) + "/x", true));
  EXPECT_EQ(room->member_states.at(kBob), kMemberOffline);
  EXPECT_TRUE(Window(kGroupRoom)->Calls("info").empty());
  // The user's own exit without code 307 has its own text, unlike the "You are out of the chat."
  // of a removal.
  session_.OnMucUserPresence(
      Presence(std::string(kGroupRoom) + "/Me:1001", "1001@chat.zarn.im/y", true));
  EXPECT_EQ(Window(kGroupRoom)->Calls("disable"), (Lines{"disable You exit the chat."}));
}

TEST_F(ChatGroupTest, AMemberUnderTwoNicksStaysUntilBothLeave) {
  Conversation* room = Joined(kRoom);
  ASSERT_NE(room, nullptr);
  // Same real address under a second nick, so the member gains a nick and no new member or join
  // notice appears.
  session_.OnMucUserPresence(
      Presence(std::string(kRoom) + "/Bob:2002(1)", std::string(kBob) + "/TalkProxy_2"));
  EXPECT_EQ(room->members.at(kBob).nicks.size(), 2u);
  EXPECT_EQ(Window(kRoom)->Calls("info"), Lines{});  // not new
  // Takes away one of two nicks. The member still holds 2002(1), so a notice here would be wrong.
  session_.OnMucUserPresence(
      Presence(std::string(kRoom) + "/Bob:2002", std::string(kBob) + "/TalkProxy_1", true));
  EXPECT_EQ(room->members.count(kBob), 1u);
  EXPECT_TRUE(Window(kRoom)->Calls("info").empty());
  session_.OnMucUserPresence(
      Presence(std::string(kRoom) + "/Bob:2002(1)", std::string(kBob) + "/TalkProxy_2", true));
  EXPECT_EQ(room->members.count(kBob), 0u);
  EXPECT_EQ(Window(kRoom)->Calls("info"), (Lines{"info Bob left this chat."}));
}

TEST_F(ChatGroupTest, ConflictingNicksAreRetriedTenTimesAtMost) {
  session_.OnMucInvite({kRoom, "1001@chat.zarn.im", kAnn, ""});
  for (int i = 0; i < 12; ++i) {
    const auto targets = JoinTargets();
    MucUserPresence conflict;
    conflict.code = MucUserPresence::kConflict;
    // Refuses the nick tried last. Once the session gives up, back() keeps naming (10), so the
    // remaining rounds send the same conflict again.
    conflict.from = net::Jid(targets.back());
    session_.OnMucUserPresence(conflict);
  }
  const auto targets = JoinTargets();
  // The first join and ten retries make 11; the last two of the 12 conflicts post nothing.
  ASSERT_EQ(targets.size(), 11u);
  EXPECT_EQ(targets[0], std::string(kRoom) + "/Me:1001");
  EXPECT_EQ(targets[1], std::string(kRoom) + "/Me:1001(1)");
  EXPECT_EQ(targets[2], std::string(kRoom) + "/Me:1001(2)");
  EXPECT_EQ(targets[10], std::string(kRoom) + "/Me:1001(10)");
}

TEST_F(ChatGroupTest, InvitationsFromBlockedPeopleAreIgnored) {
  client_.data->MoveToBlacklist(bob_);
  session_.OnMucInvite({kRoom, "1001@chat.zarn.im", kBob, ""});
  // 2999 is not among the contacts, so this setting alone decides: the same invitation is dropped
  // while it is on and posts a join once it is off.
  client_.config.SetUserValue("chat.block-stranger", true);
  session_.OnMucInvite({kRoom, "1001@chat.zarn.im", "2999@chat.zarn.im", ""});
  EXPECT_TRUE(JoinTargets().empty());
  client_.config.SetUserValue("chat.block-stranger", false);
  session_.OnMucInvite({kRoom, "1001@chat.zarn.im", "2999@chat.zarn.im", ""});
  EXPECT_EQ(JoinTargets().size(), 1u);
  // Already in the room: nothing more.
  session_.OnMucUserPresence(Presence(std::string(kRoom) + "/Me:1001", "1001@chat.zarn.im/a"));
  // Ann is a contact who isn't blocked, so the missing second join comes from being in the room
  // already.
  session_.OnMucInvite({kRoom, "1001@chat.zarn.im", kAnn, ""});
  EXPECT_EQ(JoinTargets().size(), 1u);
}

TEST_F(ChatGroupTest, GroupHistoryKeepsTheRealJidTheRoomGave) {
  Conversation* room = Joined(kRoom);
  ASSERT_NE(room, nullptr);
  // A nick that claims another uid: the room's real jid wins.
  session_.OnMucUserPresence(
      Presence(std::string(kRoom) + "/Eve:2001", std::string(kCarol) + "/TalkProxy_4"));
  // The message carries just the room address and nick. The sender has to be looked up from the
  // presence before it, which tied Eve:2001 to Carol; going by the uid in the nick would file the
  // text under Ann.
  session_.OnMessage(
      chat_test::Incoming(std::string(kRoom) + "/Eve:2001", "mine", Message::kGroupChat));
  EXPECT_EQ(client_.HistoryBodies(kCarol, Message::kGroupChat), (Lines{"2003@chat.zarn.im:mine"}));
  EXPECT_TRUE(client_.HistoryBodies(kAnn, Message::kGroupChat).empty());
}

TEST_F(ChatGroupTest, TheRoomMemberListMarksAbsentMembersOffline) {
  Conversation* room = Joined(kRoom);
  ASSERT_NE(room, nullptr);
  // Bob is in the room and gets no state entry; Carol is on the list but not present, so she alone
  // is marked and reported to the window.
  session_.MarkRoomMembers(kRoom, {kBob, kCarol});
  EXPECT_TRUE(room->member_list_received);
  EXPECT_EQ(room->member_states.count(kBob), 0u);
  EXPECT_EQ(room->member_states.at(kCarol), kMemberOffline);
  EXPECT_EQ(Window(kRoom)->Calls("member"), (Lines{"member 2003@chat.zarn.im 5"}));

  net::Status away;
  away.show = net::Status::kShowAway;
  session_.SendPresenceToRooms(away);
  // `away` has no target of its own: the session fills in the room address with the nick held
  // there.
  EXPECT_EQ(JoinTargets().back(), std::string(kRoom) + "/Me:1001");
  // Closing empties the member list but keeps the record, which is why `room` can still be read
  // below.
  session_.CloseConversation(*room);
  EXPECT_TRUE(room->members.empty());
  EXPECT_EQ(views_.closed, (Lines{"closing"}));
  EXPECT_TRUE(session_.NoWindowOpen());
}

}  // namespace
}  // namespace jwtalk
