/*
 * Drives a ChatSession through fakes of its client and windows and checks what it leaves behind:
 * calls on windows, stored history, queued messages, notifications, sounds and counters. Most
 * tests share the fixture's session, whose clock is a plain number the test moves by hand. The
 * table test and the font test build sessions of their own, because their settings have to be in
 * place before the session is constructed. A room is entered by an invitation followed by
 * presences, and only then looked up as a conversation.
 */
#include "chat/chat_session.h"

#include "chat_test_env.h"
#include "config/config_impl.h"
#include "config/stat_config.h"
#include "skin/font_faces.h"
#include "storage/buddy.h"
#include "talk/talk_message_id.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace jwtalk {
namespace {

using Lines = std::vector<std::string>;

// Bare jids, so they serve as keys for windows and history; tests append a resource such as
// "/TalkProxy_1" to get a sender's full address.
constexpr char kAnn[] = "2001@chat.zarn.im";
constexpr char kRoom[] = "r1@conference.chat.zarn.im";
// The user's nick inside a room: the name set on GetSelf(), a colon and the node of the user's
// jid. A room message whose resource equals it is the user's own text coming back.
constexpr char kOwnNick[] = "Me:1001";

class ChatSessionTest : public ::testing::Test {
 protected:
  // The members are already built when this body runs, so session_ exists before the user has a
  // name and before Ann is a friend.
  ChatSessionTest() {
    client_.data->GetSelf()->name = "Me";
    client_.SetOnline(client_.data->GetSelf());
    ann_ = client_.AddFriend(kAnn, "Ann");
  }

  int64_t Stat(const std::string& id) {
    int64_t value = 0;
    (void)jwbase::StatConfig().GetInt64("stat." + id, value);
    return value;
  }

  // Joins kRoom as the user and has Bob (2002) in it; answers the room's conversation.
  Conversation* JoinRoom(bool with_window, int group_type) {
    // The order matters: the invitation comes first, then the user's own presence, then Bob's.
    // Each presence carries the room address with the nick in from and the person's real address
    // in jid.
    session_.OnMucInvite({kRoom, "1001@chat.zarn.im", kAnn, "come"});
    MucUserPresence self;
    self.from = net::Jid(std::string(kRoom) + "/" + kOwnNick);
    self.jid = net::Jid("1001@chat.zarn.im/TalkProxy_0");
    session_.OnMucUserPresence(self);
    MucUserPresence bob;
    bob.from = net::Jid(std::string(kRoom) + "/Bob:2002");
    bob.jid = net::Jid("2002@chat.zarn.im/TalkProxy_5");
    session_.OnMucUserPresence(bob);
    Conversation* room = session_.FindConversation(net::Jid(kRoom));
    // ASSERT_NE cannot be used in a function that returns a value, so a failure is recorded here,
    // the null is stepped around, and callers assert on the result themselves.
    EXPECT_NE(room, nullptr);
    if (room != nullptr) {
      room->group_type = group_type;
      if (with_window) {
        session_.EnsureWindow(*room);
        // Drops the calls made while the window was being set up, so that a test sees only those
        // it causes.
        Window(kRoom)->calls.clear();
      }
    }
    return room;
  }

  chat_test::FakeWindow* Window(const std::string& jid) { return views_.Window(session_, jid); }

  // Declaration order counts: session_ keeps using client_, views_ and now_, so they are built
  // before it and destroyed after it.
  chat_test::FakeClient client_;
  chat_test::FakeViews views_;
  // The session's clock. It stands still until a test adds to it, which makes the send limit
  // repeatable.
  uint32_t now_ = 100000;
  ChatSession session_{client_, views_, [this] { return now_; }};
  Buddy* ann_ = nullptr;
};

// Each row sets up a conversation, delivers one message and compares every place it could have
// reached. The setup and the group type choose the path: the same "hi" from Ann is queued and
// notified without a window, but shown and counted with one, and is stored and sounded once either
// way.
TEST_F(ChatSessionTest, IncomingMessagesGoWhereTheTableSays) {
  enum Setup { kNone, kAnnWindow, kRoomWindow, kRoomNoWindow };
  struct Row {
    const char* name;
    Setup setup;
    int group_type;
    const char* block;  // "chat.block-stranger", "chat.save-block-message"
    Message message;
    // Calls on the peer's window caused by the message alone; those from opening it are cleared
    // first.
    Lines window;
    // Entries read "sender's bare jid:body", and for a room the sender is the person, not the
    // room.
    Lines history;
    // Messages waiting under the node of the sender's address, to be replayed when a window opens.
    int queued;
    Lines notified;
    int sounds;
    // Expected values of stat.100110, stat.100111 and muc.msgnumb-r1, in that order.
    int64_t one_to_one;
    int64_t group;
    int64_t room_count;
  };
  const std::string bob = std::string(kRoom) + "/Bob:2002";
  // A topic change has a subject and no body, so it reaches the window as a topic and an info line
  // and is neither stored nor sounded.
  Message subject = chat_test::Incoming(bob, "", Message::kGroupChat);
  subject.subject = "plans";
  // A typing notice has a state and no body. With a window it is passed on, without one it
  // vanishes: no queue entry, no notification.
  Message typing = chat_test::Incoming(std::string(kAnn) + "/TalkProxy_1", "");
  typing.state = 1;
  const std::vector<Row> rows = {
      {"no window",
       kNone,
       0,
       "",
       chat_test::Incoming(std::string(kAnn) + "/TalkProxy_1", "hi"),
       {},
       {"2001@chat.zarn.im:hi"},
       1,
       {"hi"},
       1,
       0,
       0,
       0},
      {"window",
       kAnnWindow,
       0,
       "",
       chat_test::Incoming(std::string(kAnn) + "/TalkProxy_1", "hi"),
       {"attention", "message hi"},
       {"2001@chat.zarn.im:hi"},
       0,
       {},
       1,
       1,
       0,
       0},
      {"blocked stranger saved",
       kNone,
       0,
       "11",
       chat_test::Incoming("2999@chat.zarn.im/x", "spam"),
       {},
       {"2999@chat.zarn.im:spam"},
       0,
       {},
       0,
       0,
       0,
       0},
      {"blocked stranger",
       kNone,
       0,
       "10",
       chat_test::Incoming("2999@chat.zarn.im/x", "spam"),
       {},
       {},
       0,
       {},
       0,
       0,
       0,
       0},
      {"stranger, blocking off",
       kNone,
       0,
       "01",
       chat_test::Incoming("2999@chat.zarn.im/x", "hey"),
       {},
       {"2999@chat.zarn.im:hey"},
       1,
       {"hey"},
       1,
       0,
       0,
       0},
      {"group",
       kRoomWindow,
       2,
       "",
       chat_test::Incoming(bob, "all", Message::kGroupChat),
       {"attention", "message all"},
       {"2002@chat.zarn.im:all"},
       0,
       {},
       1,
       0,
       1,
       0},
      {"organization room",
       kRoomWindow,
       1,
       "",
       chat_test::Incoming(bob, "x", Message::kGroupChat),
       {},
       {},
       0,
       {},
       0,
       0,
       0,
       0},
      {"counted room",
       kRoomNoWindow,
       3,
       "",
       chat_test::Incoming(bob, "n", Message::kGroupChat),
       {},
       {"2002@chat.zarn.im:n"},
       0,
       {},
       1,
       0,
       1,
       1},
      {"own nick echo",
       kRoomWindow,
       2,
       "",
       chat_test::Incoming(std::string(kRoom) + "/" + kOwnNick, "me", Message::kGroupChat),
       {},
       {},
       0,
       {},
       0,
       0,
       0,
       0},
      {"subject",
       kRoomWindow,
       2,
       "",
       subject,
       {"topic plans", "info Bob Session theme:plans"},
       {},
       0,
       {},
       0,
       0,
       0,
       0},
      {"state without window", kNone, 0, "", typing, {}, {}, 0, {}, 0, 0, 0, 0},
      {"state with window", kAnnWindow, 0, "", typing, {"message #1"}, {}, 0, {}, 0, 1, 0, 0},
      {"room never joined",
       kNone,
       0,
       "",
       chat_test::Incoming("r9@conference.chat.zarn.im/X:5", "x", Message::kGroupChat),
       {},
       {},
       0,
       {},
       0,
       0,
       0,
       0},
  };
  // New fakes and a new session for each row keep queues, notifications and sounds of one row out
  // of the next.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    chat_test::FakeClient client;
    chat_test::FakeViews views;
    client.data->GetSelf()->name = "Me";
    client.SetOnline(client.data->GetSelf());
    Buddy* bob_buddy = client.AddFriend("2002@chat.zarn.im", "Bob");
    client.AddFriend(kAnn, "Ann");
    (void)bob_buddy;
    client.config.SetUserValue("sound.enable", true);
    const std::string block = row.block;
    // The first character switches blocking, the second saving: "10" blocks and keeps nothing,
    // "01" lets the stranger through. The size checks keep a shorter string from being read past
    // its end.
    client.config.SetUserValue("chat.block-stranger", block.size() > 0 && block[0] == '1');
    client.config.SetUserValue("chat.save-block-message", block.size() > 1 && block[1] == '1');
    // Turned on for all rows, so the row's group type and window decide whether the message is
    // counted for room r1.
    jwbase::AppConfig().SetValue("muc.ismsgnumb-r1", true);
    ChatSession session(client, views);
    if (row.setup == kAnnWindow) {
      session.OpenChatWith(*client.data->GetBuddy(kAnn));
    }
    if (row.setup == kRoomWindow || row.setup == kRoomNoWindow) {
      // The same steps as JoinRoom, which works on the fixture's session and cannot be used for
      // this one.
      session.OnMucInvite({kRoom, "1001@chat.zarn.im", kAnn, "come"});
      MucUserPresence self;
      self.from = net::Jid(std::string(kRoom) + "/" + kOwnNick);
      self.jid = net::Jid("1001@chat.zarn.im/TalkProxy_0");
      session.OnMucUserPresence(self);
      MucUserPresence other;
      other.from = net::Jid(bob);
      other.jid = net::Jid("2002@chat.zarn.im/TalkProxy_5");
      session.OnMucUserPresence(other);
      Conversation* room = session.FindConversation(net::Jid(kRoom));
      // Ends the whole test, not just this row, since the lines below need the room.
      ASSERT_NE(room, nullptr);
      room->group_type = row.group_type;
      if (row.setup == kRoomWindow) {
        session.EnsureWindow(*room);
      }
    }
    const std::string peer = row.message.from.BareJid().Str();
    chat_test::FakeWindow* window = views.Window(session, peer);
    if (window != nullptr) {
      window->calls.clear();
    }
    const int64_t before_one = 0;
    // The counters are not part of the row's fake client, so they are cleared by hand, after the
    // setup, leaving only what this one message adds.
    jwbase::StatConfig().Clear();
    session.OnMessage(row.message);

    EXPECT_EQ(window != nullptr ? window->calls : Lines{}, row.window);
    // Compares presence before and after the message: a window that was missing must still be
    // missing.
    EXPECT_EQ(views.Window(session, peer) != nullptr, window != nullptr) << "no window is made";
    const int type = row.message.type;
    // Private messages are looked up under the peer. Group messages are looked up under Bob,
    // because a room's history is kept by the person who wrote.
    const std::string history_jid =
        type == Message::kChat ? peer : std::string("2002@chat.zarn.im");
    EXPECT_EQ(client.HistoryBodies(history_jid, type), row.history);
    const auto queue = client.pending.find(row.message.from.node());
    EXPECT_EQ(queue == client.pending.end() ? 0 : static_cast<int>(queue->second.size()),
              row.queued);
    const auto notified = client.notifications.find(row.message.from.node());
    EXPECT_EQ(notified == client.notifications.end() ? Lines{} : notified->second, row.notified);
    EXPECT_EQ(static_cast<int>(client.sounds.size()), row.sounds);
    if (!client.sounds.empty()) {
      EXPECT_EQ(client.sounds[0], "sounds\\message.wav");
    }
    int64_t one = before_one;
    int64_t group = 0;
    (void)jwbase::StatConfig().GetInt64("stat.100110", one);
    (void)jwbase::StatConfig().GetInt64("stat.100111", group);
    EXPECT_EQ(one, row.one_to_one);
    EXPECT_EQ(group, row.group);
    int64_t room_count = 0;
    (void)jwbase::AppConfig().GetInt64("muc.msgnumb-r1", room_count);
    EXPECT_EQ(room_count, row.room_count);
  }
}

// Follows two messages from arrival without a window to the replay. Arrival stores, notifies and
// sounds; opening only shows them, so neither history nor sounds may grow.
TEST_F(ChatSessionTest, OpeningTheWindowReplaysWhatWasQueuedAndKeptOnArrival) {
  client_.config.SetUserValue("sound.enable", true);
  session_.OnMessage(chat_test::Incoming(std::string(kAnn) + "/TalkProxy_1", "one"));
  session_.OnMessage(chat_test::Incoming(std::string(kAnn) + "/TalkProxy_1", "two"));
  EXPECT_EQ(client_.notifications["2001"], (Lines{"one", "two"}));  // one record, both messages
  // The flag is up while messages wait for Ann and goes down once her window has shown them.
  EXPECT_TRUE(client_.data->GetBuddy(kAnn)->flag);
  EXPECT_TRUE(views_.created.empty());
  const Lines stored{"2001@chat.zarn.im:one", "2001@chat.zarn.im:two"};
  EXPECT_EQ(client_.HistoryBodies(kAnn, 1), stored) << "kept on arrival";

  session_.OpenChatWith(*ann_);
  // Messages replay in the order they came, each with its own call for attention, and the window
  // is brought to the front once, after the last.
  EXPECT_EQ(Window(kAnn)->calls,
            (Lines{"attention", "message one", "attention", "message two", "front"}));
  EXPECT_EQ(client_.HistoryBodies(kAnn, 1), stored) << "the replay writes nothing again";
  EXPECT_TRUE(client_.pending.empty());
  EXPECT_FALSE(client_.data->GetBuddy(kAnn)->flag);
  EXPECT_EQ(client_.sounds.size(), 2u);  // the replay plays nothing

  // A message from the user's own jid makes no conversation.
  session_.OnMessage(chat_test::Incoming("1001@chat.zarn.im/other", "self"));
  EXPECT_EQ(session_.FindConversation(net::Jid("1001@chat.zarn.im")), nullptr);
}

TEST_F(ChatSessionTest, SendsAreLimitedAndPostedOnlyOnline) {
  Conversation* ann = session_.OpenChatWith(*ann_);
  ASSERT_NE(ann, nullptr);
  // An empty body with a non-zero state makes a typing notice; otherwise this is an ordinary text.
  const auto send = [&](const std::string& body, int state = 0) {
    Message m(Message::kChat);
    m.to = net::Jid(kAnn);
    m.body = body;
    m.state = state;
    return session_.SendMessage(*ann, m);
  };
  EXPECT_TRUE(send("1"));
  EXPECT_TRUE(send("2"));
  EXPECT_TRUE(send("3"));
  EXPECT_TRUE(send("4"));
  EXPECT_FALSE(send("5"));   // the session's start counts as one send
  EXPECT_TRUE(send("", 1));  // typing is never held back
  // Four texts and the typing notice were posted; the refused "5" was not. History has one fewer
  // because typing is not stored.
  EXPECT_EQ(client_.Posted<Message>(MSG_MESSAGE).size(), 5u);
  EXPECT_EQ(client_.HistoryBodies(kAnn, 1).size(), 4u);
  // Moving the clock by 3000 frees the full allowance. Five sends now pass and the sixth is
  // refused, as the session's start no longer takes a place.
  now_ += 3000;
  for (int i = 0; i < 5; ++i) {
    EXPECT_TRUE(send("later" + std::to_string(i))) << i;
  }
  EXPECT_FALSE(send("too fast"));

  client_.state = PUMP_RECONNECTING;
  // Enough time passes for the limit to be free again, so the refusal below can only come from the
  // connection state.
  now_ += 10000;
  EXPECT_FALSE(send("offline"));
  client_.state = PUMP_ONLINE;
  for (int i = 0; i < 5; ++i) {
    EXPECT_TRUE(send("again" + std::to_string(i))) << i;  // the refused send counted nothing
  }
  const auto posted = client_.Posted<Message>(MSG_MESSAGE);
  // 4 texts, 1 typing notice, 5 "later" and 5 "again" make 15; without the typing notice history
  // holds 14.
  EXPECT_EQ(posted.size(), 15u);
  EXPECT_TRUE(posted.front().has_format);
  EXPECT_FALSE(posted[4].has_format);  // the typing notice
  EXPECT_EQ(client_.HistoryBodies(kAnn, 1).size(), 14u);
}

TEST_F(ChatSessionTest, TheFontFormatGoesOutInPoints) {
  // The fixture's session is already constructed and would not pick up these keys, so this test
  // sets them first and builds its own.
  chat_test::FakeClient client;
  chat_test::FakeViews views;
  client.config.SetUserValue("chat.format-font-size", 9);
  client.config.SetUserValue("chat.format-font-color", 255);
  client.config.SetUserValue("chat.format-font-bold", true);
  ChatSession session(client, views);
  // Points become pixels at 96 to the inch: 9 * 96 / 72 = 12. The message below carries the 9
  // again, not the 12.
  EXPECT_EQ(session.GetFontFormat().height, 12);
  EXPECT_EQ(session.GetFontFormat().ink, 255u);  // red: red is the low byte
  Buddy* ann = client.AddFriend(kAnn, "Ann");
  Conversation* c = session.OpenChatWith(*ann);
  Message m(Message::kChat);
  m.body = "hi";
  m.param = "/clip-image:pos=0,len=0";
  ASSERT_TRUE(session.SendMessage(*c, m));
  const Message sent = client.Posted<Message>(MSG_MESSAGE).at(0);
  EXPECT_EQ(sent.height, 9);
  EXPECT_EQ(sent.ink, 255);
  EXPECT_TRUE(sent.bold);
  EXPECT_EQ(sent.param, m.param);

  // Changing a key during the session changes nothing until the next one.
  client.config.SetUserValue("chat.format-font-size", 20);
  EXPECT_EQ(session.GetFontFormat().height, 12);
  ChatSession next(client, views);
  // 20 * 96 / 72 is 26.67, which is rounded to 27.
  EXPECT_EQ(next.GetFontFormat().height, 27);
}

TEST_F(ChatSessionTest, FormatsHaveTheirDefaults) {
  // The expected face depends on the fonts of the machine: tahoma if found, else SimSun, else 0.
  // An index of 0 counts as not found.
  const int face = [] {
    for (const char* name : {"tahoma", "SimSun"}) {
      if (skin::FindFaceIndex(name) > 0) {
        return skin::FindFaceIndex(name);
      }
    }
    return 0;
  }();
  struct Row {
    const ChatFormat& format;
    uint32_t ink;
    int height;
    bool bold;
  };
  // Inks have red in the low byte, so 0x0000FF is pure red and 0x7BADEA is red EA, green AD, blue
  // 7B, an orange.
  const Row rows[] = {
      {session_.GetFontFormat(), 0, 14, false},
      {session_.GetSelfNameFormat(), 0x3BB23B, 11, true},
      {session_.GetTimeFormat(), 0xA1A69D, 9, false},
      {session_.GetOtherNameFormat(), 0x9D5A39, 11, true},
      {session_.GetDefaultFormat(), 0, 14, false},
      {session_.GetErrFormat(), 0x0000FF, 12, false},
      {session_.GetInfoFormat(), 0x808080, 12, false},
      {session_.GetSeparatorLineFormat(), 0xDDDDDD, 11, false},
      {session_.GetAwakeFormat(), 0x7BADEA, 12, false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(row.format.ink, row.ink);
    EXPECT_EQ(row.format.height, row.height);
    EXPECT_EQ(row.format.bold, row.bold);
    EXPECT_FALSE(row.format.italic);
    EXPECT_EQ(row.format.face, face);
  }
  EXPECT_EQ(session_.GetLinkFormat().ink, LinkInk());
  EXPECT_EQ(session_.GetLinkFormat().height, 12);
}

TEST_F(ChatSessionTest, AConnectionDropDisablesRoomsUntilTheyAreJoinedAgain) {
  Conversation* ann = session_.OpenChatWith(*ann_);
  Conversation* room = JoinRoom(/*with_window=*/true, kStartedRoom);
  ASSERT_NE(room, nullptr);
  // JoinRoom cleared only the room's window, so Ann's is cleared here before the drop.
  Window(kAnn)->calls.clear();
  session_.SetConnected(false);
  EXPECT_EQ(Window(kAnn)->calls, (Lines{"disable"}));
  EXPECT_EQ(Window(kRoom)->calls,
            (Lines{"disable You quit group chat unexpectedly", "clear-members"}));
  // While disconnected no conversation is handed out, not even Ann's, which already exists.
  EXPECT_EQ(session_.OpenConversation(1, {net::Jid(kAnn)}), nullptr);
  session_.SetConnected(true);
  // Reconnecting brings back only the private chat. The room stays disabled, as its membership
  // ended with the connection.
  EXPECT_TRUE(room->disabled);
  EXPECT_FALSE(ann->disabled);
  EXPECT_EQ(Window(kAnn)->Calls("enable"), (Lines{"enable"}));
  EXPECT_TRUE(Window(kRoom)->Calls("enable").empty());
  // A disabled room takes no messages.
  session_.OnMessage(
      chat_test::Incoming(std::string(kRoom) + "/Bob:2002", "late", Message::kGroupChat));
  EXPECT_TRUE(Window(kRoom)->Calls("message").empty());
}

TEST_F(ChatSessionTest, HistoryWindowsShowRaiseAndGoWhenClosed) {
  // With nothing stored for Ann the user gets a prompt and no window is created.
  session_.ShowHistory(kAnn);
  EXPECT_EQ(views_.prompts, (Lines{"Chat logs not found!"}));
  EXPECT_TRUE(views_.history.empty());

  Message stored = chat_test::Incoming(std::string(kAnn) + "/r", "kept");
  client_.data->AddHistory(stored);
  session_.ShowHistory(kAnn);
  ASSERT_EQ(views_.history.count(kAnn), 1u);
  chat_test::FakeHistoryWindow* window = views_.history[kAnn];
  EXPECT_EQ(window->shown, 1);
  EXPECT_EQ(window->rect, QRect(150, 150, 300, 500));  // centred on the top window
  EXPECT_EQ(views_.history_messages[kAnn].size(), 1u);
  // A second request while the window is open raises it instead of making another.
  session_.ShowHistory(kAnn);
  EXPECT_EQ(window->raised, 1);
  EXPECT_EQ(views_.history.size(), 1u);

  // Copied out first, because the call deletes the window that holds the callback.
  const auto closed = window->closed;
  closed();  // deletes the window
  // The fake's entry still points at the deleted window; emptying the map also proves that the
  // next entry is a new one.
  views_.history.clear();
  session_.ShowHistory(kAnn);
  EXPECT_EQ(views_.history.count(kAnn), 1u);
  EXPECT_EQ(views_.history[kAnn]->shown, 1);
}

}  // namespace
}  // namespace jwtalk
