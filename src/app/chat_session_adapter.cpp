/*
 * Joins the Client and the chat session in both directions. ClientChatClient serves the session's
 * requests by passing them to the Client, its talk pump or its notifications. ChatSessionAdapter
 * owns the session, connects it to the pump and turns the Client's calls into session calls,
 * converting jids and room data on the way. The Client, its pump and the views must therefore
 * exist before the adapter and outlive it.
 */
#include "app/chat_session_adapter.h"

#include "app/client.h"
#include "app/site_operations.h"
#include "chat/chat_jids.h"
#include "net/logging.h"
#include "notify/buddy_records.h"
#include "storage/data_manager.h"
#include "talk/talk_pump.h"

#include <cassert>

namespace jwtalk {

DataManager& ClientChatClient::GetDataManager() {
  // The Client answers a pointer that may be null, while the session expects a reference. The
  // session must therefore not outlast the account's data.
  assert(client_.GetDataManager() != nullptr);
  return *client_.GetDataManager();
}

UserConfigManager& ClientChatClient::GetUserConfig() { return client_.GetUserConfig(); }

PumpState ClientChatClient::GetPumpState() const { return client_.GetPumpState(); }

contacts::ContactsClient& ClientChatClient::GetContactsClient() {
  return client_.GetContactsClient();
}

void ClientChatClient::PostToTalkThread(uint32_t id, std::unique_ptr<net::MessageData> data) {
  // Ownership of the data moves to the pump; the caller's pointer is empty afterwards.
  client_.GetTalkPump()->PostToTalkThread(id, std::move(data));
}

void ClientChatClient::AcceptFileShare(FileShareHandle session, bool accept,
                                       const std::string& folder) {
  (void)client_.GetTalkPump()->AcceptFileShare(session, accept, folder);
}

void ClientChatClient::ModifyFileShare(FileShareHandle session, const std::string& name,
                                       const std::string& folder) {
  (void)client_.GetTalkPump()->ModifyFileShare(session, name, folder);
}

void ClientChatClient::CancelFileShare(FileShareHandle session) {
  (void)client_.GetTalkPump()->CancelFileShare(session);
}

void ClientChatClient::ShareFiles(const std::string& key, const net::Jid& peer,
                                  const std::string& folder, const FileShareManifest& manifest) {
  (void)client_.GetTalkPump()->ShareFiles(key, peer, folder, manifest);  // posts its own copy
}

void ClientChatClient::QueuePendingMessage(const std::string& node, const Message& message) {
  client_.QueuePendingMessage(node, message);
}

bool ClientChatClient::TakePendingMessages(const std::string& node, std::vector<Message>& out) {
  return client_.TakePendingMessages(node, out);
}

void ClientChatClient::DropPendingMessages(const std::string& node) {
  client_.DropPendingMessages(node);
}

bool ClientChatClient::AddToChatNotify(const std::string& node, const Message& message) {
  BuddyChatMessageData* record = nullptr;
  // Extends a notification that is already there. When the node has none, nothing is stored and
  // false tells the caller so; RaiseChatNotify is the call that passes the sender along as well.
  if (!client_.FindChatNotify(node, record)) {
    return false;
  }
  record->AddMessage(message);
  return true;
}

void ClientChatClient::RaiseChatNotify(const std::string& node, const net::Jid& sender,
                                       const Message& message) {
  client_.NotifyChatMessage(node, sender, message);
}

QRect ClientChatClient::GetTopWindowRect() const {
  // Without a main window the result is a null rectangle, which callers must expect.
  return client_.GetMainWindow() != nullptr ? client_.GetMainWindow()->Geometry() : QRect();
}

void ClientChatClient::OpenWebPage(const std::string& url) {
  // The qualification is needed: a bare OpenWebPage would find this member instead of the free
  // function.
  if (!jwtalk::OpenWebPage(url)) {
    net::LogLine(net::LogSeverity::kWarning) << "web page not opened: " << url;
  }
}

void ClientChatClient::UpdateMucPresence(const MucUserPresence& presence) {
  client_.UpdateMucPresence(presence);
}

void ClientChatClient::PlaySound(const std::string& file) { client_.PlaySound(file); }

ChatSessionAdapter::ChatSessionAdapter(Client& client, ChatViews& views)
    : client_(client),
      chat_client_(client),
      session_(std::make_unique<ChatSession>(chat_client_, views)) {
  // Done in the body, once session_ exists, because the pump's messages go straight to it. The
  // pump must be there already, since the pointer is dereferenced unchecked.
  ConnectToPump(*client.GetTalkPump(), *session_);
}

// Members are destroyed in reverse order, so the session goes while chat_client_, which it refers
// to, is still alive.
ChatSessionAdapter::~ChatSessionAdapter() = default;

void ChatSessionAdapter::OpenChatWith(const net::Jid& jid) {
  DataManager* data = client_.GetDataManager();
  // The lookup uses the bare jid, so "ann@host/phone" finds the buddy "ann@host". An unknown buddy
  // or a missing data manager opens nothing.
  if (const Buddy* buddy = data != nullptr ? data->FindBuddy(jid.BareJid()) : nullptr) {
    (void)session_->OpenChatWith(*buddy);
  }
}

void ChatSessionAdapter::AddRoom(const std::string& room_jid, const std::string& subject,
                                 int /*receive_mode*/) {
  // The room's conversation, without a window. The session reads the room's count-only
  // setting at each message, so the mode needs no keeping here.
  if (Conversation* room = session_->CreateConversation(Conversation::kGroupChat,
                                                        net::Jid(room_jid))) {
    room->topic = subject;
  }
}

void ChatSessionAdapter::StartGroupChat(const std::string& room_jid, const std::string& topic,
                                        int group_type) {
  GroupChatParams params;
  params.room = room_jid;
  params.topic = topic;
  params.type = group_type;
  session_->StartGroupChat(params);
}

void ChatSessionAdapter::OnRoomMembers(const MucRosterResult& members) {
  std::vector<std::string> jids;
  jids.reserve(members.members.size());
  for (const MucRosterItem& member : members.members) {
    // The resource is cut off, so the session receives bare jids. An empty roster is still passed
    // on, as an empty list.
    jids.push_back(member.jid.BareJid().Str());
  }
  session_->MarkRoomMembers(members.room, jids);
}

void ChatSessionAdapter::OnFileShareRequest(const RequestFile& request) {
  // Each request goes to the session's clip-image handler; nothing is sorted out here.
  session_->OnClipImageRequest(request);
}

void ChatSessionAdapter::OnOwnPresence(const net::Status& status) {
  session_->SendPresenceToRooms(status);
}

// Returns whether the queued message is to be kept, and may rewrite its sender. Direct messages
// are kept with the sender unchanged. Room messages are refused for an organization room or when
// the sender's nick is the one in the conversation's own jid; the others get a member's jid as
// their sender where one can be found.
bool ChatSessionAdapter::PrepareQueuedForHistory(Message& message) {
  Conversation* conversation = session_->FindConversation(message.from);
  // The conversation is created even if the message is refused below, and a direct chat also gets
  // its buddy entry.
  if (conversation == nullptr) {
    conversation = session_->CreateConversation(message.type, message.from);
    if (message.type == Message::kChat && client_.GetDataManager() != nullptr) {
      (void)client_.GetDataManager()->GetOrCreateBuddy(message.from);
    }
  }
  // Without a conversation there are no members to look up, so a room message is kept under its
  // room jid.
  if (message.type == Message::kChat || conversation == nullptr) {
    return true;
  }
  if (conversation->group_type == kOrganizationRoom ||
      message.from.resource() == conversation->jid.resource()) {
    return false;
  }
  // Kept under its member, as the session keeps what it shows: the real jid the room gave
  // for the nick, else the uid in the nick.
  const std::string nick = message.from.resource();
  // For "room@host/nick" the member known for "nick" comes first, without its resource. Failing
  // that, a uid parsed from the nick, say 42, gives MakeChatJid("42"). If neither is found, the
  // sender stays "room@host/nick" and the message is still kept.
  if (const std::string member = conversation->MemberJidForNick(nick); !member.empty()) {
    message.from = net::Jid(member).BareJid();
  } else if (const auto parts = ParseNick(nick); parts && !parts->uid.empty()) {
    message.from = net::Jid(MakeChatJid(parts->uid));
  }
  return true;
}

}  // namespace jwtalk
