#pragma once

#include "app/client_notify_client.h"
#include "app/client_seams.h"
#include "net/sigslot.h"
#include "notify/notify_session.h"

#include <memory>
#include <string>

namespace jwtalk {

class Client;

// The notification session as the Client drives it: builds the friend records of contact
// events and the chat toasts, hands them to the session, and at log-out replaces the session
// by a fresh one, which closes its toasts and deletes every queued and parked record of the
// account. UI thread.
class NotifySessionAdapter final : public NotifySessionPort, public sigslot::has_slots<> {
 public:
  NotifySessionAdapter(Client& client, NotifySession::HostFactory hosts);
  ~NotifySessionAdapter() override;

  void AddFriendOnline(const std::string& jid) override;
  void AddFriendRequest(const std::string& jid) override;
  void AddChatMessage(const std::string& key, const net::Jid& sender,
                      const Message& first) override;
  void CloseHosts() override;
  void ClearAccountState() override;
  void ArmQuietSummary() override;
  void AttachFeedSession(FeedSession* feeds) override;

  [[nodiscard]] NotifySession& session() { return *session_; }

 private:
  void MakeSession();
  void OnNotifyBlocked();

  Client& client_;
  ClientNotifyClient notify_client_;
  NotifySession::HostFactory hosts_;
  FeedSession* feeds_ = nullptr;  // not owned; the Client detaches it before it goes
  std::unique_ptr<NotifySession> session_;  // declared last: its records use the members above
};

// The factory of ClientParts::notify_session for the running program: the session with the
// program's toast windows.
[[nodiscard]] std::unique_ptr<NotifySessionPort> MakeNotifySession(Client& client);

}  // namespace jwtalk
