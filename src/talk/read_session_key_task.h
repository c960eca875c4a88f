#pragma once

#include "net/sigslot.h"
#include "talk/client_task.h"

#include <string>

namespace jwtalk {

// Fetches the REST session key right after log-in (id 42). The key is handed on as it is and
// never logged. Only the own server's answer to this request counts; an error answer, or none
// in time, ends the task in error with nothing reported. Talk thread; started at engine open,
// first of all tasks.
class ReadSessionKeyTask final : public RequestTask {
 public:
  explicit ReadSessionKeyTask(net::XmppTaskParentInterface* parent)
      : RequestTask(parent, net::XmppEngine::HL_TYPE) {}

  void Send();
  bool HandleStanza(const net::XmlElement* stanza) override;

  sigslot::signal1<const std::string&> SignalSessionKey;
};

}  // namespace jwtalk
