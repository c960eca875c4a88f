#pragma once

#include "app/client_seams.h"
#include "chat/chat_client.h"
#include "chat/chat_session.h"

#include <memory>
#include <string>

namespace jwtalk {

class Client;

// The Client as the chat session sees it. A separate object because the Client's own
// accessors answer pointers (the account's objects may be missing): a chat session exists only
// while the account's contact model does. UI thread.
class ClientChatClient final : public ChatClient {
 public:
  explicit ClientChatClient(Client& client) : client_(client) {}

  [[nodiscard]] DataManager& GetDataManager() override;
  [[nodiscard]] UserConfigManager& GetUserConfig() override;
  [[nodiscard]] PumpState GetPumpState() const override;
  [[nodiscard]] contacts::ContactsClient& GetContactsClient() override;
  void PostToTalkThread(uint32_t id, std::unique_ptr<net::MessageData> data) override;
  void AcceptFileShare(FileShareHandle session, bool accept, const std::string& folder) override;
  void ModifyFileShare(FileShareHandle session, const std::string& name,
                       const std::string& folder) override;
  void CancelFileShare(FileShareHandle session) override;
  void ShareFiles(const std::string& key, const net::Jid& peer, const std::string& folder,
                  const FileShareManifest& manifest) override;
  void QueuePendingMessage(const std::string& node, const Message& message) override;
  bool TakePendingMessages(const std::string& node, std::vector<Message>& out) override;
  void DropPendingMessages(const std::string& node) override;
  bool AddToChatNotify(const std::string& node, const Message& message) override;
  void RaiseChatNotify(const std::string& node, const net::Jid& sender,
                       const Message& message) override;
  [[nodiscard]] QRect GetTopWindowRect() const override;
  void OpenWebPage(const std::string& url) override;
  void UpdateMucPresence(const MucUserPresence& presence) override;
  void PlaySound(const std::string& file) override;

 private:
  Client& client_;
};

// The chat session of the signed-on account as the Client drives it. Its windows come from
// `views`, which the chat windows provide. The pump's messages, room presences and room
// invitations go straight to the session; file-share requests come through the Client.
class ChatSessionAdapter final : public ChatSessionPort {
 public:
  ChatSessionAdapter(Client& client, ChatViews& views);
  ~ChatSessionAdapter() override;

  void SetConnected(bool connected) override { session_->SetConnected(connected); }
  [[nodiscard]] bool HasOpenWindows() const override { return !session_->NoWindowOpen(); }
  void OpenChatWith(const net::Jid& jid) override;
  void AddRoom(const std::string& room_jid, const std::string& subject,
               int receive_mode) override;
  void StartGroupChat(const std::string& room_jid, const std::string& topic,
                      int group_type) override;
  void ShowHistory(const std::string& jid) override { session_->ShowHistory(jid); }
  void OnRoomMembers(const MucRosterResult& members) override;
  void OnFileShareRequest(const RequestFile& request) override;
  void OnOwnPresence(const net::Status& status) override;
  [[nodiscard]] bool PrepareQueuedForHistory(Message& message) override;

  [[nodiscard]] ChatSession& session() { return *session_; }

 private:
  Client& client_;
  ClientChatClient chat_client_;
  std::unique_ptr<ChatSession> session_;  // declared last: it uses the members above
};

}  // namespace jwtalk
