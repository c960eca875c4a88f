// The user signed on with a real talk pump and a chat session, and a peer on a bare client,
// against a Prosody of the test's own: messages, clip-picture requests and group chat end to end.

#include "chat/chat_session.h"
#include "chat/clip_image.h"
#include "chat_test_env.h"
#include "config/config_impl.h"
#include "net/ssl_adapter.h"
#include "storage/buddy.h"
#include "storage/chat_domains.h"
#include "support/prosody_server.h"
#include "support/temp_dir.h"
#include "support/test_ca.h"
#include "support/wait_until.h"
#include "talk/file_share_tasks.h"
#include "talk/muc_listener_tasks.h"
#include "talk/talk_pump.h"
#include "task_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace jwtalk {
namespace {

using namespace std::chrono_literals;
using Lines = std::vector<std::string>;
using testing_support::ProsodyServer;

// Calls `done` repeatedly while this thread's events are processed, for at most 20 seconds. A
// plain sleep would hold up work that the talk thread hands to this thread. Returns false on
// timeout, so callers wrap it in an assertion.
bool WaitFor(const std::function<bool()>& done) {
  return testing_support::WaitUntilProcessingEvents(done, 20s);
}

std::string Bare(const std::string& uid) { return uid + "@" + ChatServerDomain(); }

// Collects a signal's values (on whichever thread raises it).
template <class T>
struct Collector : sigslot::has_slots<> {
  void On(const T& value) {
    std::lock_guard lock(mutex);
    values.push_back(value);
  }
  // Returns a copy made under the lock, so a caller can walk it while the raising thread adds
  // more.
  std::vector<T> Values() {
    std::lock_guard lock(mutex);
    return values;
  }
  std::mutex mutex;
  std::vector<T> values;
};

// The user: the client side, a talk pump and a chat session on it.
struct User : sigslot::has_slots<> {
  // The function given to the pump maps a host name to itself.
  User()
      : client("1001"),
        pump([](const std::string& host) { return std::vector<std::string>{host}; }) {
    // Connects the fake client to the real pump: requests are still recorded for Posted and also
    // reach the server, so a test can check both the request and its effect.
    client.pump = &pump;
    // Gives the room nick U1001:1001, which the peer-side checks match literally.
    client.data->GetSelf()->name = "U1001";
    pump.SignalFileRequest.connect(this, &User::OnFileRequest);
  }

  // Returns false when the pump isn't online in time, and `session` then stays null. The session
  // is made and connected after the login, so it starts with a pump that is already online.
  bool SignOn(int port) {
    net::XmppClientSettings settings;
    settings.set_user("1001");
    settings.set_pass(net::CryptString("1001-secret"));
    settings.set_host(ChatServerDomain());
    settings.set_resource("pc");
    // The connection goes to the loopback address while the host stays the chat domain, the name
    // the test certificate is issued for.
    settings.set_server(net::SocketAddress("127.0.0.1", port));
    pump.Login(settings);
    if (!WaitFor([&] { return pump.GetState() == PUMP_ONLINE; })) {
      return false;
    }
    // Logging in doesn't make a resource available. Until it has sent this presence, the server
    // doesn't route chat messages for the bare address to it.
    net::Status presence;
    presence.available = true;
    presence.show = net::Status::kShowOnline;
    pump.PostToTalkThread(MSG_PRESENCE_OUT,
                          std::make_unique<net::TypedMessageData<net::Status>>(presence));
    client.SetOnline(client.data->GetSelf(), "pc");
    session = std::make_unique<ChatSession>(client, views);
    ConnectToPump(pump, *session);
    // The peers' clip requests, which the Client hands the session in the program.
    pump.SignalFileRequest.connect(session.get(), &ChatSession::OnClipImageRequest);
    return true;
  }
  void OnFileRequest(const RequestFile& request) { requests.push_back(request); }
  chat_test::FakeWindow* Window(const std::string& jid) { return views.Window(*session, jid); }
  // A contact, online on the desktop client.
  Buddy* Friend(const std::string& uid) {
    Buddy* buddy = client.AddFriend(Bare(uid), "U" + uid);
    // The same resource as peer_ signs on with, so the contact's full address is the peer's real
    // one.
    client.SetOnline(buddy, "phone");
    return buddy;
  }

  chat_test::FakeClient client;
  chat_test::FakeViews views;
  TalkPump pump;
  // Null until SignOn succeeds. It stands below client, views and pump, which it works on, and so
  // is destroyed before them.
  std::unique_ptr<ChatSession> session;
  std::vector<RequestFile> requests;
};

class ChatProsodyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so a machine without Prosody
    // stops here with this message and no test meets a null server_.
    ASSERT_TRUE(ProsodyServer::Available()) << "prosody is not installed";
    chat_test::EnsureGuiApp();
    user_ = std::make_unique<User>();
    // Has to be set before the first sign-on, because the handshake must accept a certificate
    // issued by the test's own authority. The setting is static, shared by the whole process, and
    // TearDown clears it.
    net::SSLAdapter::SetExtraCaFile(ca_.ca_cert().string());
    const auto issued = ca_.IssueServerCert(ChatServerDomain());
    ProsodyServer::Options options{ChatServerDomain(), issued.cert, issued.key};
    // A second room service next to the conference one. Rooms on it are treated as saved rooms,
    // whose leave and close behave differently.
    options.extra_muc_hosts = {"group." + ChatServerDomain()};
    // With locking on, a new room would stay closed to others until its owner had configured it.
    // The tests let a second user in right after the first, so it has to be off.
    options.muc_room_locking = false;
    server_ = std::make_unique<ProsodyServer>(dir_.path() / "prosody", options);
    // Accounts and roster entries are written before the server starts. 1003 gets an account but
    // no roster entry; it serves as an offline invitee and as a second holder of nicks.
    for (const char* user : {"1001", "1002", "1003"}) {
      server_->AddUser(user, std::string(user) + "-secret");
    }
    server_->AddRosterItem("1001", Bare("1002"), "U1002", "Friends");
    server_->AddRosterItem("1002", Bare("1001"), "U1001", "Friends");
    ASSERT_TRUE(server_->Start());
    ASSERT_TRUE(user_->SignOn(server_->c2s_port()));
    user_->Friend("1002");
    net::XmppClientSettings peer;
    peer.set_user("1002");
    peer.set_pass(net::CryptString("1002-secret"));
    peer.set_host(ChatServerDomain());
    peer.set_resource("phone");
    peer.set_server(net::SocketAddress("127.0.0.1", server_->c2s_port()));
    peer.set_use_tls(net::TLS_REQUIRED);
    ASSERT_TRUE(peer_.Login(peer, 20s));
    // Makes the peer available, as SignOn does for the user.
    peer_.SendXml("<presence xmlns='jabber:client'/>");
  }
  void TearDown() override {
    // The user goes first, so its pump is gone before the certificate setting changes under it.
    user_.reset();
    net::SSLAdapter::SetExtraCaFile({});
  }

  // Takes the full room address with the nick. The muc element is what marks the presence as a
  // join; on a service without room locking, the first to join creates the room and owns it.
  void PeerJoins(const std::string& room_nick) {
    peer_.SendXml("<presence xmlns='jabber:client' to='" + room_nick +
                  "'><x xmlns='http://jabber.org/protocol/muc'/></presence>");
  }
  void PeerLeaves(const std::string& room_nick) {
    peer_.SendXml("<presence xmlns='jabber:client' type='unavailable' to='" + room_nick + "'/>");
  }
  // The invitation goes to the room, which passes it on to the user, so the peer should be in the
  // room before this is called.
  void PeerInvitesUser(const std::string& room) {
    peer_.SendXml("<message xmlns='jabber:client' to='" + room +
                  "'><x xmlns='http://jabber.org/protocol/muc#user'><invite to='" + Bare("1001") +
                  "'/></x></message>");
  }
  // The presences the peer sees in its rooms.
  void WatchRooms(Collector<MucUserPresence>& seen) {
    // Must be called before the presences it should see, since the listener gets just what arrives
    // after it started. `seen` is connected by address; as a has_slots it disconnects itself when
    // it is destroyed.
    peer_.Run([&seen](net::XmppClient* client) {
      auto listener = std::make_unique<MucWaitUserPresenceTask>(client);
      listener->SignalUserPresence.connect(&seen, &Collector<MucUserPresence>::On);
      net::StartTask(std::move(listener));
    });
  }
  // How often the peer saw the user's nick arrive in the room or change its show there.
  static int UserPresencesIn(Collector<MucUserPresence>& seen, const std::string& room) {
    const auto values = seen.Values();
    return static_cast<int>(std::count_if(values.begin(), values.end(), [&](const auto& p) {
      // The nick has to match exactly, so a join under U1001:1001(1) would not count. A join gives
      // 1, and a later show change in the same room makes it 2.
      return p.from.Str() == room + "/U1001:1001" && !p.unavailable;
    }));
  }
  // True for a departure and for a removal, since both arrive as unavailable. It stays true after
  // a new join, because the collected values are never dropped.
  static bool UserLeft(Collector<MucUserPresence>& seen, const std::string& room) {
    const auto values = seen.Values();
    return std::any_of(values.begin(), values.end(), [&](const auto& p) {
      return p.from.Str() == room + "/U1001:1001" && p.unavailable;
    });
  }
  // The peer is in the room (its owner when it came first) and the user joined on its
  // invitation.
  void UserJoinsPeersRoom(Collector<MucUserPresence>& seen, const std::string& room) {
    PeerJoins(room + "/U1002:1002");
    PeerInvitesUser(room);
    // Two waits, because the peer and the user learn of the join over separate connections and
    // either may be first. A failed assertion leaves just this helper, which is why callers wrap
    // it in ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(WaitFor([&] { return UserPresencesIn(seen, room) == 1; }));
    ASSERT_TRUE(WaitFor([&] {
      const Conversation* conversation = Session().FindConversation(net::Jid(room));
      return conversation != nullptr && !conversation->disabled;
    }));
  }
  ChatSession& Session() { return *user_->session; }

  testing_support::TempDir dir_;
  // Works inside dir_, so it must be declared after it. In the same way user_ and peer_ come after
  // server_ and are destroyed while it still exists.
  testing_support::TestCa ca_{dir_.path()};
  std::unique_ptr<ProsodyServer> server_;
  std::unique_ptr<User> user_;
  talk_test::TaskSession peer_;
};

TEST_F(ChatProsodyTest, AMessageWithoutAWindowIsQueuedThenReplayedSavedAndItsPicturesAsked) {
  Collector<RequestFile> asked;
  peer_.Run([&](net::XmppClient* client) {
    auto listener = std::make_unique<WaitRequestFileShared>(client);
    listener->SignalRequest.connect(&asked, &Collector<RequestFile>::On);
    net::StartTask(std::move(listener));
  });
  // Forty hexadecimal digits have the shape of a SHA-1 name, but no picture is stored under them,
  // so both count as missing.
  const std::string missing_a(40, 'a');
  const std::string missing_b(40, 'b');
  const std::string body = "hello /clip-image/clip-image";
  // The positions index into the body: "hello " is 6 characters, so the first mark starts at 6;
  // "/clip-image" is 11 long, so the second starts at 6 + 11 = 17. A change to the body has to be
  // carried over here.
  const std::string param = "/clip-image:pos=6,len=11,sha1=" + missing_a + ",x=3,y=3" +
                            "/clip-image:pos=17,len=11,sha1=" + missing_b + ",x=4,y=4";
  for (const std::string& text : {body, std::string("second")}) {
    peer_.SendXml("<message xmlns='jabber:client' type='chat' to='" + Bare("1001") + "'><body>" +
                  text + "</body>" +
                  (text == body ? "<usrdata xmlns='jw:ext'>" + param + "</usrdata>" : "") +
                  "</message>");
  }
  // The queue is keyed by the uid alone, while history below goes by the bare address.
  ASSERT_TRUE(WaitFor([&] { return user_->client.pending["1002"].size() == 2; }));
  EXPECT_EQ(user_->client.notifications["1002"], (Lines{body, "second"}));
  EXPECT_TRUE(user_->views.created.empty());
  const Lines stored_bodies{Bare("1002") + ":" + body, Bare("1002") + ":second"};
  EXPECT_EQ(user_->client.HistoryBodies(Bare("1002"), 1), stored_bodies) << "kept on arrival";

  Session().OpenChatWith(*user_->client.data->GetBuddy(Bare("1002")));
  chat_test::FakeWindow* window = user_->Window(Bare("1002"));
  ASSERT_NE(window, nullptr);
  // Opening the chat replays the queue in order of arrival. The messages were stored when they
  // came, so the replay must not store them again, which the next check covers.
  EXPECT_EQ(window->Calls("message"), (Lines{"message " + body, "message second"}));
  EXPECT_EQ(user_->client.HistoryBodies(Bare("1002"), 1), stored_bodies) << "not kept twice";

  // The window renders the first message; its pictures are missing here, so the sender is
  // asked for all of them at its resource.
  std::vector<Message> stored;
  ASSERT_TRUE(user_->client.data->LoadHistory(Bare("1002"), stored, 1, 1, 1));
  const Message shown = stored.at(0);  // the older of the two
  EXPECT_EQ(shown.param, param);
  Session().GetChatData().FromMessage(Bare("1002") + "/phone", shown, nullptr,
                                      Session().FindConversation(net::Jid(Bare("1002"))));
  ASSERT_TRUE(WaitFor([&] { return !asked.values.empty(); }));
  const RequestFile request = asked.Values().at(0);
  EXPECT_EQ(request.files, (Lines{missing_a, missing_b}));
  EXPECT_EQ(request.jid.BareJid().Str(), Bare("1001"));
}

TEST_F(ChatProsodyTest, AClipRequestIsAnsweredTrueOnlyForPresentPictures) {
  QImage picture(3, 3, QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::blue);
  ASSERT_TRUE(SaveClipImageFile(picture));
  // The name is worked out from the picture itself, so it agrees with the file just saved without
  // a path being passed around.
  const std::string present = ClipImageName(picture);
  // One present picture, then a present one with a missing one, then a name that isn't
  // hexadecimal. The prefix is 8 characters and replaces the first 8, so the length stays the same
  // and just the characters make it invalid. One missing file is enough to refuse the whole
  // request.
  for (const Lines& files : {Lines{present}, Lines{present, std::string(40, '9')},
                             Lines{"NOT-HEX-" + present.substr(8)}}) {
    RequestFile request;
    request.jid = net::Jid(Bare("1001") + "/pc");
    request.files = files;
    // The request is captured by copy, so the work on the peer's client doesn't depend on this
    // loop's variable.
    peer_.Run([request](net::XmppClient* client) {
      auto task = std::make_unique<SendRequestFileShared>(client);
      task->Send(request);
      net::StartTask(std::move(task));
    });
  }
  ASSERT_TRUE(WaitFor(
      [&] { return user_->client.Posted<RequestResult>(MSG_FILE_SHARE_REQUEST).size() == 3; }));
  const auto answers = user_->client.Posted<RequestResult>(MSG_FILE_SHARE_REQUEST);
  EXPECT_TRUE(answers[0].accepted);
  EXPECT_FALSE(answers[1].accepted);
  EXPECT_FALSE(answers[2].accepted);
  // The accepted request alone leads to a share, sent to the full address that asked.
  ASSERT_EQ(user_->client.shares.size(), 1u);
  EXPECT_EQ(user_->client.shares[0].manifest.items.at(0).name, present + ".png");
  EXPECT_EQ(user_->client.shares[0].peer.Str(), Bare("1002") + "/phone");
}

TEST_F(ChatProsodyTest, AOneToOneChatBecomesARoomAndMembersComeAndGo) {
  Conversation* chat = Session().OpenChatWith(*user_->client.data->GetBuddy(Bare("1002")));
  ASSERT_NE(chat, nullptr);
  chat_test::FakeWindow* window = user_->Window(Bare("1002"));
  GroupChatParams params;
  params.source = chat;
  params.invitees = {Bare("1002")};
  Session().StartGroupChat(params);
  // The kind changes once the server has answered the join, so this wait covers the creation of
  // the room. Before it the room's name can't be read from the record.
  ASSERT_TRUE(WaitFor([&] { return chat->kind == Conversation::kGroupChat; }));
  const std::string room = chat->GetJidText();
  EXPECT_EQ(Session().FindConversation(net::Jid(room)), chat);
  EXPECT_EQ(Session().FindConversation(net::Jid(Bare("1002"))), nullptr);
  EXPECT_EQ(user_->Window(room), window);
  const auto invites = user_->client.Posted<MucInviteRequest>(MSG_MUC_SEND_INVITE);
  ASSERT_EQ(invites.size(), 1u);
  EXPECT_EQ(invites[0].reason, "i'm " + Bare("1001") + ", welcome to our group.");

  // The peer is a bare connection that doesn't act on the invitation, so the test joins for it.
  PeerJoins(room + "/U1002:1002");
  // Calls matches by the start of the line, so this finds "info U1002 join the group chat."
  ASSERT_TRUE(WaitFor([&] { return window->Calls("info U1002 join").size() == 1; }));
  EXPECT_EQ(chat->members.size(), 2u);
  PeerLeaves(room + "/U1002:1002");
  ASSERT_TRUE(WaitFor([&] { return window->Calls("info U1002 left this chat.").size() == 1; }));
  EXPECT_EQ(chat->member_states.at(Bare("1002")), kMemberLeft);

  // An offline invitee cannot take part: one notice names it.
  user_->client.AddFriend(Bare("1003"), "U1003");
  // Built by hand to send one more invitation into the existing room without starting another.
  // 1003 was added as a contact but not set online.
  PendingRoom again;
  again.jid = chat->jid;
  again.invitees = {Bare("1003")};
  again.conversation = chat;
  Session().SendInvitations(again);
  EXPECT_EQ(window->Calls("info U1003"), (Lines{"info U1003 can not group chat."}));

  // The owner removes a member who came back.
  PeerJoins(room + "/U1002:1002");
  ASSERT_TRUE(WaitFor([&] { return chat->members.size() == 2; }));
  Session().SetMemberAffiliation(room, Bare("1002"), 0);
  // The affiliation call names the member by bare address, the kick by its nick in the room. The
  // kick is posted straight to the pump.
  user_->pump.PostToTalkThread(MSG_MUC_KICK,
                               std::make_unique<net::TypedMessageData<MucKickRequest>>(
                                   MucKickRequest{room, chat->jid.resource(), {"U1002:1002"}}));
  ASSERT_TRUE(WaitFor(
      [&] { return window->Calls("info U1002 has been removed from the chat.").size() == 1; }));

  // The connection drops: the room is disabled and stays so when it comes back.
  Session().SetConnected(false);
  Session().SetConnected(true);
  EXPECT_EQ(window->Calls("disable"), (Lines{"disable You quit group chat unexpectedly"}));
  EXPECT_TRUE(chat->disabled);
}

TEST_F(ChatProsodyTest, LeavingAGroupRoomLeavesTheMemberOfflineWithoutANotice) {
  const std::string room = "team@group." + ChatServerDomain();
  // Handed to the session directly, so the user is the first one in and the join creates the room.
  Session().OnMucInvite({room, Bare("1001"), Bare("1002"), ""});
  ASSERT_TRUE(WaitFor([&] { return Session().FindConversation(net::Jid(room)) != nullptr; }));
  chat_test::FakeWindow* window = user_->Window(room);
  ASSERT_NE(window, nullptr) << "a group room opens its window";
  EXPECT_EQ(Session().FindConversation(net::Jid(room))->group_type, kSavedRoom);
  PeerJoins(room + "/U1002:1002");
  ASSERT_TRUE(WaitFor([&] {
    return Session().FindConversation(net::Jid(room))->members.count(Bare("1002")) == 1;
  }));
  PeerLeaves(room + "/U1002:1002");
  // No notice comes for this leave, so the wait goes by the member state. Once that is set the
  // leave has been handled, and the empty log below means something.
  ASSERT_TRUE(WaitFor([&] {
    return Session().FindConversation(net::Jid(room))->member_states.count(Bare("1002")) == 1;
  }));
  EXPECT_EQ(Session().FindConversation(net::Jid(room))->member_states.at(Bare("1002")),
            kMemberOffline);
  EXPECT_TRUE(window->Calls("info U1002 left").empty());
}

// Closing a room's window leaves the room before the room answers; the next invitation brings
// the user back in.
TEST_F(ChatProsodyTest, ARoomLeftByClosingItsWindowIsJoinedAgainOnTheNextInvitation) {
  Collector<MucUserPresence> seen;
  WatchRooms(seen);
  const std::string room = "plans@conference." + ChatServerDomain();
  ASSERT_NO_FATAL_FAILURE(UserJoinsPeersRoom(seen, room));
  Conversation* conversation = Session().FindConversation(net::Jid(room));
  // Makes sure there is a window to close.
  ASSERT_NE(Session().OpenConversation(Conversation::kGroupChat, {net::Jid(room)}), nullptr);
  // What the window's close does for a room that is not saved: leave, then close.
  Session().ExitRoom(room);
  Session().CloseConversation(*conversation);
  // The peer must have seen the departure before it invites again, so that the second arrival
  // counted below is a fresh join.
  ASSERT_TRUE(WaitFor([&] { return UserLeft(seen, room); }));

  PeerInvitesUser(room);
  ASSERT_TRUE(WaitFor([&] { return UserPresencesIn(seen, room) == 2; }));
  // The peer may see the new join before the user's own connection reports it, so this needs its
  // own wait. The record survived the close, and the same pointer is used.
  EXPECT_TRUE(WaitFor([&] { return !conversation->disabled; }));
}

// A show change goes to the rooms the user is in; a room the user left, or was removed from,
// would take it as a join.
TEST_F(ChatProsodyTest, AShowChangeGoesOnlyToRoomsTheUserIsIn) {
  Collector<MucUserPresence> seen;
  WatchRooms(seen);
  const std::string domain = "@conference." + ChatServerDomain();
  const std::string kicked = "kicked" + domain;
  const std::string left = "left" + domain;
  const std::string stays = "stays" + domain;
  for (const std::string& room : {kicked, left, stays}) {
    ASSERT_NO_FATAL_FAILURE(UserJoinsPeersRoom(seen, room));
  }
  Session().ExitRoom(left);
  // The peer came first and owns the room, so it may remove the user; role "none" for a nick is
  // how a room expresses a kick.
  peer_.SendXml("<iq xmlns='jabber:client' type='set' id='kick' to='" + kicked +
                "'><query xmlns='http://jabber.org/protocol/muc#admin'><item nick='U1001:1001' "
                "role='none'/></query></iq>");
  ASSERT_TRUE(WaitFor([&] { return UserLeft(seen, left) && UserLeft(seen, kicked); }));
  // The session learns of the kick from the server. Without this wait it could still take the room
  // as joined and send the show there.
  ASSERT_TRUE(WaitFor([&] { return Session().FindConversation(net::Jid(kicked))->disabled; }));

  // The joins have already posted presences, so the check counts from here: one more may be added,
  // for the one room the user is still in.
  const size_t before = user_->client.Posted<net::Status>(MSG_PRESENCE_OUT).size();
  net::Status away;
  away.jid = net::Jid(Bare("1001") + "/pc");
  away.available = true;
  away.show = net::Status::kShowAway;
  Session().SendPresenceToRooms(away);
  const auto sent = user_->client.Posted<net::Status>(MSG_PRESENCE_OUT);
  ASSERT_EQ(sent.size(), before + 1);
  EXPECT_EQ(net::Jid(sent.back().to).BareJid().Str(), stays);
  // The rooms come in name order and the server takes one sender's stanzas in order: once the
  // peer sees the show in the last room, a join of the others would have been seen too.
  ASSERT_TRUE(WaitFor([&] { return UserPresencesIn(seen, stays) == 2; }));
  // The 1 is the first join; a presence wrongly sent to either room would have brought the user
  // back and made it 2.
  EXPECT_EQ(UserPresencesIn(seen, left), 1);
  EXPECT_EQ(UserPresencesIn(seen, kicked), 1);
}

// A saved room's window was closed, a message queued, then the connection dropped: opening the
// room shows the message and stores it.
TEST_F(ChatProsodyTest, AQueuedRoomMessageSurvivesADropAndIsStoredWhenTheWindowOpens) {
  const std::string room = "team@group." + ChatServerDomain();
  Session().OnMucInvite({room, Bare("1001"), Bare("1002"), ""});
  ASSERT_TRUE(WaitFor([&] { return user_->Window(room) != nullptr; }));
  PeerJoins(room + "/U1002:1002");
  Conversation* conversation = Session().FindConversation(net::Jid(room));
  ASSERT_TRUE(WaitFor([&] { return conversation->members.count(Bare("1002")) == 1; }));
  // Closes the window without ExitRoom. The user stays in the saved room, so the next message
  // still arrives and, with no window, is queued.
  Session().CloseConversation(*conversation);
  peer_.SendXml("<message xmlns='jabber:client' type='groupchat' to='" + room +
                "'><body>kept</body></message>");
  // The queue of a room is keyed by the local part of its address, here "team".
  ASSERT_TRUE(WaitFor([&] { return user_->client.pending["team"].size() == 1; }));

  Session().SetConnected(false);
  Session().SetConnected(true);
  // The room is still disabled when it is opened, so showing and storing the queued message must
  // not depend on being in the room.
  ASSERT_TRUE(conversation->disabled);
  ASSERT_NE(Session().OpenConversation(Conversation::kGroupChat, {net::Jid(room)}), nullptr);
  EXPECT_EQ(user_->Window(room)->Calls("message"), (Lines{"message kept"}));
  // A room message is filed under the sender's bare address, not under the room's.
  EXPECT_EQ(user_->client.HistoryBodies(Bare("1002"), Message::kGroupChat),
            (Lines{Bare("1002") + ":kept"}));
  // An emptied queue keeps the next opening from showing the message again.
  EXPECT_TRUE(user_->client.pending["team"].empty());
}

// The room refuses a nick someone else holds with an error that names no group chat at all;
// the user's join comes back under the next free number.
TEST_F(ChatProsodyTest, ATakenNickIsRetriedWithOneThenTwo) {
  const std::string room = "nicks@conference." + ChatServerDomain();
  talk_test::TaskSession third;
  net::XmppClientSettings settings;
  settings.set_user("1003");
  settings.set_pass(net::CryptString("1003-secret"));
  settings.set_host(ChatServerDomain());
  settings.set_resource("phone");
  settings.set_server(net::SocketAddress("127.0.0.1", server_->c2s_port()));
  settings.set_use_tls(net::TLS_REQUIRED);
  ASSERT_TRUE(third.Login(settings, 20s));
  Collector<MucUserPresence> third_sees;
  third.Run([&](net::XmppClient* client) {
    auto listener = std::make_unique<MucWaitUserPresenceTask>(client);
    listener->SignalUserPresence.connect(&third_sees, &Collector<MucUserPresence>::On);
    net::StartTask(std::move(listener));
  });
  // The two nicks the user would take first are held by others.
  PeerJoins(room + "/U1001:1001");
  third.SendXml("<presence xmlns='jabber:client' to='" + room +
                "/U1001:1001(1)'><x xmlns='http://jabber.org/protocol/muc'/></presence>");
  // Status 110 marks a room's echo of the receiver's own presence. Once it is seen, the nick with
  // (1) is taken; an invitation handled before that could find it free.
  ASSERT_TRUE(third.WaitFor(
      [&] {
        const auto seen = third_sees.Values();
        return std::any_of(seen.begin(), seen.end(), [](const MucUserPresence& p) {
          return std::count(p.status_codes.begin(), p.status_codes.end(), 110) == 1;
        });
      },
      20s));

  Session().OnMucInvite({room, Bare("1001"), Bare("1002"), ""});
  // The record appears when the room accepts a join, not while tries are refused. So its nick can
  // be read at once: the plain one and (1) were turned down, and (2) went through.
  ASSERT_TRUE(WaitFor([&] { return Session().FindConversation(net::Jid(room)) != nullptr; }));
  EXPECT_EQ(Session().FindConversation(net::Jid(room))->jid.resource(), "U1001:1001(2)");
}

}  // namespace
}  // namespace jwtalk
