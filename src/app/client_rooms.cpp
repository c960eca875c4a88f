// What the talk pump reports beyond the contact list: the rooms the chat service lists and
// their members, peers' file-share requests and the REST session key; and the queues of
// messages whose conversation has no window.

#include "app/client.h"

#include "app/site_operations.h"
#include "base/jwapi/rest_client.h"
#include "storage/data_manager.h"
#include "talk/file_share_tasks.h"

namespace jwtalk {
namespace {

constexpr char kRoomSubjectPlaceholder[] = "(单击编辑会话主题)";
constexpr int kCountOnlyMode = 3;
constexpr int kShowMessagesMode = 4;

}  // namespace

void Client::OnMucRoomList(const MucRoomListResult& list) {
  const auto& [rooms, failed] = list;
  if (failed) {
    return;
  }
  rooms_received_ = true;
  for (const MucRoom& room : rooms) {
    const net::Jid jid(room.jid);
    if (data_manager_) {
      (void)data_manager_->AddOrUpdateMucRecord(jid, room.name, /*listed=*/true);
    }
    if (chat_session_) {
      chat_session_->AddRoom(room.jid, kRoomSubjectPlaceholder,
                             IsRoomCountOnly(room.jid) ? kCountOnlyMode : kShowMessagesMode);
    }
  }
}

void Client::OnMucRoster(const MucRosterResult& result) {
  if (!result.error && chat_session_) {
    chat_session_->OnRoomMembers(result);
  }
}

void Client::OnFileShareRequest(const RequestFile& request) {
  if (chat_session_) {
    chat_session_->OnFileShareRequest(request);
  }
}

void Client::OnSessionKey(const std::string& key) {
  rest_client_->SetSessionKey(jwbase::SecretString(key));
}

bool Client::TakePendingMessages(const std::string& jid, std::vector<Message>& out) const {
  const auto found = pending_messages_.find(jid);
  if (found == pending_messages_.end()) {
    return false;
  }
  out = found->second;
  return true;
}

void Client::DropPendingMessages(const std::string& jid) {
  // The window took the messages: what comes after it raises a chat toast of its own.
  chat_notifies_.erase(jid);
  if (pending_messages_.erase(jid) != 0) {
    SignalPendingMessages();
  }
}

}  // namespace jwtalk
