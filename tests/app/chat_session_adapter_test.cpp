#include "app/chat_session_adapter.h"

#include "chat_test_env.h"
#include "contacts/contacts_client.h"
#include "signed_on_client_test.h"
#include "talk_test_support.h"

namespace jwtalk {
namespace {

// The real chat session behind its adapter, with windows that only record.
class ChatSessionAdapterTest : public SignedOnClientTest {
 protected:
  std::unique_ptr<ChatSessionPort> MakeChatSession(Client& client) override {
    auto chat = std::make_unique<ChatSessionAdapter>(client, views_);
    real_chat_ = chat.get();
    return chat;
  }

  chat_test::FakeViews views_;
  ChatSessionAdapter* real_chat_ = nullptr;
};

// A friend's messages while the conversation has no window wait in the Client's queue and
// gather in one chat toast; the rooms the service lists become group conversations without a
// window; with no window open, log-out asks nothing. The history holds each message once.
TEST_F(ChatSessionAdapterTest, MessagesWithoutAWindowQueueAndGatherInOneToast) {
  ASSERT_NE(real_chat_, nullptr) << "made at sign-on";
  AddFriend("100", 0);
  Message message(Message::kChat);
  message.from = net::Jid(Jid("100") + "/pc");
  message.to = net::Jid(Jid("4711"));
  message.body = "hello";
  real_chat_->session().OnMessage(message);
  message.body = "still there?";
  real_chat_->session().OnMessage(message);

  std::vector<Message> queued;
  ASSERT_TRUE(client_->TakePendingMessages("100", queued)) << "the chat session keys by node";
  EXPECT_EQ(queued.size(), 2U);
  ASSERT_EQ(adapter_->session().chat_queue().size(), 1U);
  auto* toast = dynamic_cast<BuddyChatMessageData*>(adapter_->session().chat_queue()[0]);
  ASSERT_NE(toast, nullptr);
  EXPECT_EQ(toast->messages.size(), 2U);
  EXPECT_TRUE(views_.created.empty());

  const std::string room = "r1@conference." + ChatServerDomain();
  client_->OnMucRoomList({{{"Room", room}}, /*failed=*/false});
  Conversation* conversation = real_chat_->session().FindConversation(net::Jid(room));
  ASSERT_NE(conversation, nullptr);
  EXPECT_EQ(conversation->kind, Conversation::kGroupChat);
  EXPECT_EQ(conversation->window, nullptr);

  EXPECT_FALSE(real_chat_->HasOpenWindows());
  EXPECT_TRUE(client_->Logout());
  EXPECT_EQ(client_->GetDataManager(), nullptr);
  EXPECT_EQ(HistoryBodies(Jid("4711"), Jid("100"), Message::kChat),
            (std::vector<std::string>{"hello", "still there?"}))
      << "kept when they came, and not a second time at log-out";
}

// The contact lists open a person's history through the Client's contacts side: the session's
// history window when the account keeps messages of the jid, else its "not found" prompt.
TEST_F(ChatSessionAdapterTest, TheContactListsOpenHistoryWindowsOfTheSession) {
  contacts::ContactsClient& lists = client_->GetContactsClient();
  const std::string ann = Jid("100");
  lists.ShowHistory(ann);
  EXPECT_EQ(views_.prompts, std::vector<std::string>{"Chat logs not found!"});
  Message stored(Message::kChat);
  stored.from = net::Jid(ann + "/pc");
  stored.to = net::Jid(Jid("4711"));
  stored.body = "kept";
  client_->GetDataManager()->AddHistory(stored);
  lists.ShowHistory(ann);
  ASSERT_EQ(views_.history.count(ann), 1u);
  EXPECT_EQ(views_.history[ann]->shown, 1);
}

// At log-out the room messages that waited for a window reach the real history under the
// member who wrote them and count as unseen in their room. The room's echo of the user's own
// message is not kept, nor a message of an organization room; the messages queued after that
// one are still written.
TEST_F(ChatSessionAdapterTest, LogOutWritesQueuedRoomMessagesUnderTheirMembers) {
  const std::string self = Jid("4711");
  const std::string room = "r1@conference." + ChatServerDomain();
  const std::string org = "org@conference." + ChatServerDomain();
  client_->OnMucRoomList({{{"Room", room}, {"Org", org}}, /*failed=*/false});
  ChatSession& session = real_chat_->session();
  Conversation* joined = session.FindConversation(net::Jid(room));
  Conversation* organization = session.FindConversation(net::Jid(org));
  ASSERT_NE(joined, nullptr);
  ASSERT_NE(organization, nullptr);
  joined->jid = net::Jid(room + "/Me:4711");  // the user's nick, as joining sets it
  jwbase::AppConfig().SetValue("muc.ismsgnumb-r1", true);
  jwbase::AppConfig().SetValue("muc.msgnumb-r1", int64_t{0});
  const auto group = [](const std::string& from, const std::string& to, const std::string& body) {
    Message message(Message::kGroupChat);
    message.from = net::Jid(from);
    message.to = net::Jid(to);
    message.body = body;
    message.time = kNow;
    return message;
  };
  // Queued by the real session: a member's message and the room's echo of the user's own.
  session.OnMessage(group(room + "/Ann:100", room, "hi all"));
  session.OnMessage(group(room + "/Me:4711", room, "my own"));
  // A message of a room that has since become the organization's; its queue sorts first.
  client_->QueuePendingMessage("org", group(org + "/Cy:300", org, "org news"));
  organization->group_type = kOrganizationRoom;
  ASSERT_TRUE(client_->HasPendingMessages("r1"));

  talk_test::LogCapture log;
  ASSERT_TRUE(client_->Logout());
  EXPECT_FALSE(client_->HasPendingMessages("r1"));
  EXPECT_TRUE(log.Contains("groupchat message : hi all"));
  EXPECT_EQ(HistoryBodies(self, room, Message::kGroupChat), std::vector<std::string>{"hi all"});
  EXPECT_EQ(HistoryBodies(self, Jid("100"), Message::kGroupChat),
            std::vector<std::string>{"hi all"})
      << "kept under the member named in the nick";
  EXPECT_TRUE(HistoryBodies(self, org, Message::kGroupChat).empty());
  int64_t unseen = -1;
  ASSERT_TRUE(jwbase::AppConfig().GetInt64("muc.msgnumb-r1", unseen));
  EXPECT_EQ(unseen, 1);
}

// The log-out writes the queues under the account's own history settings, before they are put
// away: a user who keeps no history finds none, and a friend who wrote first is in the
// contact model.
TEST_F(ChatSessionAdapterTest, LogOutFollowsTheUsersOwnHistorySettings) {
  const std::string self = Jid("4711");
  AddFriend("100", 0);
  client_->GetUserConfig().SetUserValue("chat.no-save-history", true);
  Message message(Message::kChat);
  message.from = net::Jid(Jid("100") + "/pc");
  message.to = net::Jid(self);
  message.body = "not to be kept";
  real_chat_->session().OnMessage(message);
  ASSERT_TRUE(client_->HasPendingMessages("100"));
  ASSERT_TRUE(client_->Logout());
  EXPECT_TRUE(HistoryBodies(self, Jid("100"), Message::kChat).empty());
}

// Opening the conversation shows what waited and takes it out of the queue: nothing counts as
// waiting any more, and flushing the queues (as the log-out does) does not store the shown
// messages a second time.
TEST_F(ChatSessionAdapterTest, OpeningTheConversationEmptiesItsQueue) {
  const std::string self = Jid("4711");
  Buddy* friend_record = AddFriend("100", 0);
  ASSERT_NE(friend_record, nullptr);
  Message message(Message::kChat);
  message.from = net::Jid(Jid("100") + "/pc");
  message.to = net::Jid(self);
  message.time = kNow;
  for (const char* body : {"are you there?", "call me"}) {
    message.body = body;
    real_chat_->session().OnMessage(message);
  }
  ASSERT_EQ(client_->GetPendingConversationCount(), 1);

  ASSERT_NE(real_chat_->session().OpenChatWith(*friend_record), nullptr);
  ASSERT_EQ(views_.created.size(), 1U);
  EXPECT_FALSE(client_->HasPendingMessages("100"));
  EXPECT_EQ(client_->GetPendingConversationCount(), 0);

  client_->FlushPendingMessages();  // what the log-out does with the queues
  EXPECT_EQ(HistoryBodies(self, Jid("100"), Message::kChat),
            (std::vector<std::string>{"are you there?", "call me"}));
}

// The chat toast's record lasts until the conversation's window takes its messages: what
// arrives after that window closed again raises a toast of its own.
TEST_F(ChatSessionAdapterTest, AWindowThatTookTheMessagesEndsTheirToastRecord) {
  Buddy* friend_record = AddFriend("100", 0);
  Message message(Message::kChat);
  message.from = net::Jid(Jid("100") + "/pc");
  message.to = net::Jid(Jid("4711"));
  message.body = "first";
  ChatSession& session = real_chat_->session();
  session.OnMessage(message);
  ASSERT_EQ(adapter_->session().chat_queue().size(), 1U);
  auto* first = dynamic_cast<BuddyChatMessageData*>(adapter_->session().chat_queue()[0]);

  Conversation* conversation = session.OpenChatWith(*friend_record);
  ASSERT_NE(conversation, nullptr);
  session.CloseConversation(*conversation);
  message.body = "later";
  session.OnMessage(message);

  const auto& records = adapter_->session().chat_queue();
  ASSERT_EQ(records.size(), 2U) << "a new toast for the later message";
  EXPECT_EQ(first->messages.size(), 1U);
  auto* later = dynamic_cast<BuddyChatMessageData*>(records[1]);
  ASSERT_NE(later, nullptr);
  ASSERT_EQ(later->messages.size(), 1U);
  EXPECT_EQ(later->messages[0].body, "later");
}

// The Client's pump reaches the session with each of the five transfer signals, once: an offer
// from a friend opens a row in the conversation's window, and what follows goes to that row
// until its end state.
TEST_F(ChatSessionAdapterTest, TheFiveTransferSignalsReachTheConversationOnce) {
  AddFriend("100", 0);
  FileShareOffer offer;
  offer.key = {"k", 1};
  offer.session = FileShareHandle{42};
  offer.remote_jid = net::Jid(Jid("100") + "/pc");
  offer.manifest.items.push_back({FileShareItem::kFile, "a.txt", 10, 0, 0, ""});
  TalkPump& pump = *client_->GetTalkPump();
  pump.SignalFileShareOffer(offer);
  pump.SignalFileShareNextFile(offer.session, "a.txt", 10u);
  pump.SignalFileShareProgress(offer.session, 5u);
  pump.SignalFileShareRename(offer.session, "a-1.txt");
  pump.SignalFileShareState(offer.session, FS_COMPLETE);
  pump.SignalFileShareProgress(offer.session, 10u);  // after the end: nothing

  chat_test::FakeWindow* window = views_.Window(real_chat_->session(), Jid("100"));
  ASSERT_NE(window, nullptr) << "the offer opened the conversation's window";
  std::vector<std::string> transfer;
  for (const std::string& call : window->calls) {
    if (call != "attention" && call != "front") {
      transfer.push_back(call);
    }
  }
  EXPECT_EQ(transfer, (std::vector<std::string>{"offer a.txt", "next a.txt 10", "progress 5",
                                                "rename a-1.txt", "state 3"}));
}

}  // namespace
}  // namespace jwtalk
