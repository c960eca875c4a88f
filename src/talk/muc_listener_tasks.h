#pragma once

#include "net/sigslot.h"
#include "talk/client_task.h"
#include "talk/muc_records.h"

#include <optional>

namespace jwtalk {

// Invitations into rooms (id 34). Talk thread; started at engine open.
class MucWaitInviteTask final : public ListenerTask {
 public:
  using ListenerTask::ListenerTask;
  bool HandleStanza(const net::XmlElement* stanza) override;
  sigslot::signal1<const MucInviteRequest&> SignalInvite;
};

// Presences of room members and errors of rooms (id 29). Talk thread; started at engine open.
class MucWaitUserPresenceTask final : public ListenerTask {
 public:
  using ListenerTask::ListenerTask;
  bool HandleStanza(const net::XmlElement* stanza) override;
  sigslot::signal1<const MucUserPresence&> SignalUserPresence;
};

// The record of a room presence or room error; nullopt for a stanza that is neither.
[[nodiscard]] std::optional<MucUserPresence> ParseMucUserPresence(const net::XmlElement& stanza);

}  // namespace jwtalk
