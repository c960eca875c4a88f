// The Client's side of the notification records: the chat toast of each friend, and what the
// toasts ask of the Client.

#include "app/client.h"

#include "notify/buddy_records.h"
#include "storage/data_manager.h"
#include "talk/roster.h"
#include "talk/talk_pump.h"

namespace jwtalk {

// The map keeps plain pointers and does not own the records, so ForgetChatNotify must run before a
// record is destroyed, or FindChatNotify would hand out a dangling pointer.
void Client::RememberChatNotify(const std::string& key, BuddyChatMessageData* record) {
  chat_notifies_.emplace(key, record);  // an existing entry stays
}

// On a miss the output argument is left as it was, so callers must go by the return value.
bool Client::FindChatNotify(const std::string& key, BuddyChatMessageData*& record) const {
  const auto found = chat_notifies_.find(key);
  if (found == chat_notifies_.end()) {
    return false;
  }
  record = found->second;
  return true;
}

void Client::ForgetChatNotify(NotifyData* record) {
  if (record == nullptr || chat_notifies_.empty() ||
      dynamic_cast<BuddyChatMessageData*>(record) == nullptr) {
    return;
  }
  // Searches by pointer because the caller passes no key. The erase invalidates the iterator,
  // hence the return right after it.
  for (auto it = chat_notifies_.begin(); it != chat_notifies_.end(); ++it) {
    if (it->second == record) {
      chat_notifies_.erase(it);
      return;
    }
  }
}

void Client::NotifyChatMessage(const std::string& key, const net::Jid& sender,
                               const Message& message) {
  BuddyChatMessageData* record = nullptr;
  // A remembered toast takes the message itself; otherwise the notification session gets it, and
  // without that session nothing is done.
  if (FindChatNotify(key, record)) {
    record->AddMessage(message);
  } else if (notify_session_) {
    notify_session_->AddChatMessage(key, sender, message);
  }
}

bool Client::RefreshVCardIfStale(const net::Jid& jid) {
  return data_manager_ && RefreshVCardIfStale(data_manager_->FindBuddy(jid.BareJid()));
}

void Client::OpenChatWith(const net::Jid& jid) {
  if (chat_session_) {
    chat_session_->OpenChatWith(jid);
  }
}

void Client::AnswerSubscription(const net::Jid& jid, bool allow) {
  // The bare JID drops the resource, so the answer concerns the account and not one of its
  // connections.
  talk_pump_->PostRoster(MSG_SEND_SUBSCRIBE,
                         Roster::RosterFor(jid.BareJid(), allow ? Roster::kSubscribed
                                                                : Roster::kUnsubscribed));
}

void Client::OnNotifyBlocked() {
  if (instance_window_) {
    instance_window_->BlinkTray();
  }
}

void Client::ArmQuietSummary() {
  if (notify_session_) {
    notify_session_->ArmQuietSummary();
  }
}

void Client::SetPromptOpen(bool open) {
  if (instance_window_) {
    instance_window_->SetPromptOpen(open);
  }
}

void Client::ShowBalloon(const std::string& title, const std::string& text, int seconds,
                         std::function<void()> on_click) {
  // Without the instance window the click callback is dropped along with the balloon.
  if (instance_window_) {
    instance_window_->ShowBalloon(title, text, seconds, std::move(on_click));
  }
}

}  // namespace jwtalk
