/*
 * Turns the Client's notification calls into records for a NotifySession and keeps that session
 * replaceable. The constructor and ClearAccountState share one set-up path, which builds a session
 * and wires it to the talk pump and the remembered feed session. Contact and chat events then
 * become heap-allocated records handed to the current session, while a blocked notice travels back
 * to the Client.
 */
#include "app/notify_session_adapter.h"

#include "app/client.h"
#include "feed/feed_notify_ctrl.h"
#include "notify/buddy_records.h"
#include "notify/toast_hosts.h"
#include "talk/talk_pump.h"

namespace jwtalk {

NotifySessionAdapter::NotifySessionAdapter(Client& client, NotifySession::HostFactory hosts)
    : client_(client), notify_client_(client), hosts_(std::move(hosts)) {
  MakeSession();
}

NotifySessionAdapter::~NotifySessionAdapter() = default;

void NotifySessionAdapter::MakeSession() {
  session_.reset();  // the old records go before the new session exists
  // The factory is passed without being moved, since the session built after the next log-out
  // needs it again.
  session_ = std::make_unique<NotifySession>(&notify_client_, hosts_);
  session_->SignalNotifyBlocked.connect(this, &NotifySessionAdapter::OnNotifyBlocked);
  if (client_.GetTalkPump() != nullptr) {
    session_->ConnectPump(*client_.GetTalkPump());
  }
  // A fresh session knows no feeds, so the remembered pointer is connected again; during
  // construction it is still null.
  AttachFeedSession(feeds_);
}

void NotifySessionAdapter::OnNotifyBlocked() { client_.OnNotifyBlocked(); }

void NotifySessionAdapter::AddFriendOnline(const std::string& jid) {
  session_->AddNotify(new BuddyShowOnlineData(&notify_client_, net::Jid(jid)));
}

void NotifySessionAdapter::AddFriendRequest(const std::string& jid) {
  session_->AddNotify(new BuddyAddingAskData(&notify_client_, session_.get(), net::Jid(jid)));
}

void NotifySessionAdapter::AddChatMessage(const std::string& key, const net::Jid& sender,
                                          const Message& first) {
  auto* record = new BuddyChatMessageData(&notify_client_, sender, first);
  // Remembered first: a blocked record is deleted inside AddChatNotify, and the session's
  // ForgetChatNotify must find it then.
  client_.RememberChatNotify(key, record);
  session_->AddChatNotify(record);
}

void NotifySessionAdapter::CloseHosts() { session_->CloseHosts(); }

void NotifySessionAdapter::ClearAccountState() { MakeSession(); }

void NotifySessionAdapter::ArmQuietSummary() { session_->ArmQuietSummary(); }

void NotifySessionAdapter::AttachFeedSession(FeedSession* feeds) {
  feeds_ = feeds;
  // A null pointer detaches: the session then gets a default-constructed factory with it.
  session_->ConnectFeedSession(
      feeds_, feeds_ != nullptr ? MakeFeedNotifyCtrlFactory(feeds_) : FeedToastFactory());
}

std::unique_ptr<NotifySessionPort> MakeNotifySession(Client& client) {
  return std::make_unique<NotifySessionAdapter>(client, MakeToastHosts());
}

}  // namespace jwtalk
