#pragma once

#include "talk/client_task.h"

#include <string>

namespace jwtalk {

// Pings the chat service (request 43); the answer is not awaited. Talk thread; send only.
class XmppPingTask final : public ClientTask {
 public:
  explicit XmppPingTask(net::XmppTaskParentInterface* parent)
      : ClientTask(parent, net::XmppEngine::HL_TYPE) {}
  void Send(const std::string& own_jid);
};

}  // namespace jwtalk
