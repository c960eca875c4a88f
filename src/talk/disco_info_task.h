#pragma once

#include "talk/client_task.h"

#include <string>

namespace jwtalk {

// Answers a peer's or the server's service discovery (disco#info) of this client: with no
// node, and for the capability nodes its presence names (the version and the "share-v1"
// extension), the client's identity and the features it has. Other nodes are left to the
// engine, which answers service-unavailable. Talk thread; started at engine open.
class DiscoInfoTask final : public ListenerTask {
 public:
  // `version`: the capability version the own presence carries; read at each question.
  DiscoInfoTask(net::XmppTaskParentInterface* parent, const std::string* version)
      : ListenerTask(parent), version_(version) {}

  bool HandleStanza(const net::XmlElement* stanza) override;

 private:
  const std::string* version_;
};

}  // namespace jwtalk
