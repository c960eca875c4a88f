#pragma once

#include "net/status.h"
#include "talk/client_task.h"

#include <cstdint>
#include <memory>
#include <string>

namespace jwtalk {

// Sends the own presence (request 14). Talk thread; one task per request, send only.
class PresenceOutTask final : public ClientTask {
 public:
  explicit PresenceOutTask(net::XmppTaskParentInterface* parent) : ClientTask(parent) {}

  // `join`: the presence enters the room it goes to (see MakePresenceStanza).
  void Send(const net::Status& status, bool join = false);
};

// The own presence stanza, stamped with `now` (seconds since 1970, UTC). A `join` presence
// (available, to a room the user is not in) carries the group-chat element, without which a
// room server refuses the join.
[[nodiscard]] std::unique_ptr<net::XmlElement> MakePresenceStanza(const net::Status& status,
                                                                  int64_t now, bool join = false);
// "%Y%m%dT%H:%M:%S" in UTC; moments after 3000-12-31 23:59:59 are given as that moment.
[[nodiscard]] std::string LegacyDelayStamp(int64_t seconds);

// Five characters "d.ddd".
[[nodiscard]] bool IsShortVersionString(const std::string& version);
// False for "webpager" and for short versions below "3.470"; true otherwise.
[[nodiscard]] bool IsNewClientResource(const std::string& version);

}  // namespace jwtalk
