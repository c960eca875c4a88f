#pragma once

#include "net/jid.h"
#include "net/sigslot.h"
#include "notify/notify_data.h"
#include "storage/message.h"

#include <vector>

namespace jwtalk {

class NotifyClient;

// The friend a notification is about. Second base of the friend records.
class BuddyAskData {
 public:
  BuddyAskData(NotifyClient* client, const net::Jid& jid) : client(client), jid(jid) {}
  virtual ~BuddyAskData() = default;

  // Opens the conversation with the friend and counts it ("100084"); nothing for a friend
  // that is not in the contact list.
  void OpenChat();

  NotifyClient* client;  // not owned
  net::Jid jid;
};

// A friend sent chat messages: the first one, then every further one while the toast is
// pending.
class BuddyChatMessageData : public NotifyData, public BuddyAskData, public sigslot::has_slots<> {
 public:
  BuddyChatMessageData(NotifyClient* client, const net::Jid& jid, const Message& first);

  void AddMessage(const Message& message) { messages.push_back(message); }

  [[nodiscard]] QWidget* CreateCtrl() override;  // a BuddyChatMessageCtrl
  [[nodiscard]] const char* Caption() const override { return "Friend chat"; }
  [[nodiscard]] std::string GetCategory() const override { return "im-friend-chat"; }

  std::vector<Message> messages;  // in arrival order
};

}  // namespace jwtalk
