#pragma once

#include "net/sigslot.h"
#include "talk/client_task.h"
#include "talk/roster.h"

#include <utility>
#include <vector>

namespace jwtalk {

// The roster and whether the answer was an error (then the list is empty).
using RosterResult = std::pair<std::vector<Roster>, bool>;

// Fetches the roster (request 15) and reports its two-way entries. Talk thread; created per
// request by the talk thread's dispatcher.
class RosterTask final : public RequestTask {
 public:
  explicit RosterTask(net::XmppTaskParentInterface* parent)
      : RequestTask(parent, net::XmppEngine::HL_SINGLE) {}

  void Send();
  bool HandleStanza(const net::XmlElement* stanza) override;

  sigslot::signal1<const RosterResult&> SignalRoster;

 protected:
  void OnTimeout() override;
};

}  // namespace jwtalk
