#pragma once

#include "net/jid.h"
#include "net/sigslot.h"
#include "talk/client_task.h"
#include "talk/subscription_tasks.h"

#include <vector>

namespace jwtalk {

// Reads the block list, the server's privacy list "blocked" (request 25, result id 25). An
// error answer, or none in time, ends the task in error with nothing reported: an empty list
// would wrongly unblock everyone on the UI side. Talk thread; created per request.
class QueryPrivacyListTask final : public RequestTask {
 public:
  explicit QueryPrivacyListTask(net::XmppTaskParentInterface* parent)
      : RequestTask(parent, net::XmppEngine::HL_SINGLE) {}
  void Send();
  bool HandleStanza(const net::XmlElement* stanza) override;
  sigslot::signal1<const std::vector<net::Jid>&> SignalBlockedList;
};

// Stores the block list (request 26). Talk thread; created per request.
class SendSetBlockedTask final : public AcknowledgedRequestTask {
 public:
  using AcknowledgedRequestTask::AcknowledgedRequestTask;
  void Send(const std::vector<net::Jid>& blocked);
};

}  // namespace jwtalk
