#pragma once

#include "storage/message.h"
#include "talk/client_task.h"

#include <memory>

namespace jwtalk {

// Sends one chat or group-chat message (request 27). Talk thread; send only, nothing is
// reported back.
class MessageOutTask final : public ClientTask {
 public:
  explicit MessageOutTask(net::XmppTaskParentInterface* parent)
      : ClientTask(parent, net::XmppEngine::HL_TYPE) {}

  void Send(const Message& message);
};

[[nodiscard]] std::unique_ptr<net::XmlElement> MakeMessageStanza(const Message& message);

}  // namespace jwtalk
