#pragma once

#include "net/jid.h"
#include "net/sigslot.h"
#include "notify/notify_data.h"
#include "storage/message.h"

#include <QObject>

#include <vector>

namespace jwtalk {

class Buddy;
class NotifyClient;
class NotifySession;
enum DataChangeType : int;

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

// A friend came online. Shown once the friend's card is fresh, so that the toast has the
// current name and photo; a record whose card does not come within the card request's
// time-out is shown all the same.
class BuddyShowOnlineData : public NotifyData, public BuddyAskData, public sigslot::has_slots<> {
 public:
  static constexpr int kCardWaitMs = 30000;

  BuddyShowOnlineData(NotifyClient* client, const net::Jid& jid) : BuddyAskData(client, jid) {}

  [[nodiscard]] QWidget* CreateCtrl() override;  // a BuddyShowOnlineCtrl
  [[nodiscard]] const char* Caption() const override { return "Friend online"; }
  [[nodiscard]] std::string GetCategory() const override { return "im-friend-online"; }
  [[nodiscard]] bool IsReady() override;
  void Prepare() override;

 private:
  void OnBuddyChanged(Buddy* buddy, DataChangeType change);
  void BecomeReady();

  bool ready_ = false;
  QObject timer_owner_;  // the time-out
};

// Somebody asks to become a friend; answered with "Allow" or "Decline" on its toast.
class BuddyAddingAskData : public NotifyData, public BuddyAskData {
 public:
  BuddyAddingAskData(NotifyClient* client, NotifySession* session, const net::Jid& jid)
      : BuddyAskData(client, jid), session(session) {}

  [[nodiscard]] QWidget* CreateCtrl() override;  // a BuddyAddingAskCtrl
  [[nodiscard]] int Priority() const override { return 1; }
  [[nodiscard]] const char* Caption() const override { return "Add friend request"; }
  [[nodiscard]] std::string GetCategory() const override { return "im-friend-request"; }
  // Takes the record out of the toast queue and deletes it.
  virtual void Dismiss();

  NotifySession* session;  // not owned
};

}  // namespace jwtalk
