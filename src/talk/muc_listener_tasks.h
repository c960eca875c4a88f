#pragma once

#include "net/sigslot.h"
#include "net/status.h"
#include "talk/client_task.h"
#include "talk/muc_records.h"

#include <map>
#include <optional>
#include <string>

namespace jwtalk {

// Invitations into rooms (id 34). Talk thread; started at engine open.
class MucWaitInviteTask final : public ListenerTask {
 public:
  using ListenerTask::ListenerTask;
  bool HandleStanza(const net::XmlElement* stanza) override;
  sigslot::signal1<const MucInviteRequest&> SignalInvite;
};

// The rooms the user is in or joining during one session, each with the occupant JID
// (room/nick) the user's presence last went to. It says which presence to a room is a join
// (a room server takes a join only with the group-chat element), and which error presences
// are the user's: a room's error echoes nothing of the join, only its sender tells. Talk thread.
class MucOwnRooms {
 public:
  // The user's presence to `status.to` is about to go out (request 14); true when it is a join:
  // available, to a room the user is not in yet. An unavailable one leaves the room.
  bool OnOwnPresence(const net::Status& status);
  void OnExit(const std::string& room);  // request 32
  // A member presence or an error from a room: the user's own presence there marks the room
  // joined (or left, when unavailable); an error ends a join under way.
  void OnRoomPresence(const MucUserPresence& presence);
  // `from` is the occupant JID of a room the user is in or joining.
  [[nodiscard]] bool IsOwnOccupant(const net::Jid& from) const;
  void Clear() { rooms_.clear(); }

 private:
  struct Room {
    net::Jid occupant;
    bool joined = false;
  };
  std::map<std::string, Room> rooms_;  // by the room's bare JID
};

// Presences of room members and errors of rooms (id 29). Talk thread; started at engine open.
// Errors are taken only from an occupant JID of `rooms` (the session's record); a listener
// without one takes no error.
class MucWaitUserPresenceTask final : public ListenerTask {
 public:
  explicit MucWaitUserPresenceTask(net::XmppTaskParentInterface* parent,
                                   MucOwnRooms* rooms = nullptr)
      : ListenerTask(parent), rooms_(rooms) {}
  bool HandleStanza(const net::XmlElement* stanza) override;
  sigslot::signal1<const MucUserPresence&> SignalUserPresence;

 private:
  MucOwnRooms* rooms_;  // the talk thread's; outlives the session's tasks
};

// The record of a room presence or room error (any presence of type "error", with or without
// the group-chat element); nullopt for a stanza that is neither.
[[nodiscard]] std::optional<MucUserPresence> ParseMucUserPresence(const net::XmlElement& stanza);

}  // namespace jwtalk
