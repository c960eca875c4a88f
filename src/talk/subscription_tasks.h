#pragma once

#include "net/sigslot.h"
#include "talk/client_task.h"
#include "talk/roster.h"

#include <cstdint>
#include <vector>

namespace jwtalk {

// The tasks that keep the friend list in step with the server. All run on the talk thread;
// the listeners are started at engine open (and once more per request 18, 20 or 24) and live
// until the client closes, the others are created per request.

// Roster pushes from the own account (id 18); each push is acknowledged.
class WaitSubscriptionTask final : public ListenerTask {
 public:
  using ListenerTask::ListenerTask;
  bool HandleStanza(const net::XmlElement* stanza) override;
  sigslot::signal1<const std::vector<Roster>&> SignalRosterPush;
};

// A request whose answer only says whether it worked: a "result" ends it, an "error" (or no
// answer in time) ends it in error.
class AcknowledgedRequestTask : public RequestTask {
 public:
  explicit AcknowledgedRequestTask(net::XmppTaskParentInterface* parent)
      : RequestTask(parent, net::XmppEngine::HL_SINGLE) {}
  bool HandleStanza(const net::XmlElement* stanza) override;
};

// A roster update by the user (request 19).
class SendSubscriptionTask final : public AcknowledgedRequestTask {
 public:
  using AcknowledgedRequestTask::AcknowledgedRequestTask;
  void Send(const Roster& roster);
};

// A friend request or its answer (request 21): a subscription presence, sent only.
class SendSubscribeTask final : public ClientTask {
 public:
  explicit SendSubscribeTask(net::XmppTaskParentInterface* parent)
      : ClientTask(parent, net::XmppEngine::HL_SINGLE) {}
  void Send(const Roster& roster);
};

// Friend requests and their answers from others (id 20).
class WaitSubscribeTask final : public ListenerTask {
 public:
  using ListenerTask::ListenerTask;
  bool HandleStanza(const net::XmlElement* stanza) override;
  sigslot::signal1<const Roster&> SignalSubscribe;
};

// The service's count of pending friend requests (id 24); each push is acknowledged.
class WaitBuddyApplyCount final : public ListenerTask {
 public:
  using ListenerTask::ListenerTask;
  bool HandleStanza(const net::XmlElement* stanza) override;
  sigslot::signal1<int32_t> SignalApplyCount;
};

}  // namespace jwtalk
