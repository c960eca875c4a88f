#include "app/chat_session_adapter.h"

#include "chat_test_env.h"
#include "signed_on_client_test.h"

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
// window; with no window open, log-out asks nothing.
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
}

}  // namespace
}  // namespace jwtalk
