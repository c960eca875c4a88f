#pragma once

#include "net/jid.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace jwtalk {

// The records that the group-chat tasks carry between the threads; plain values. Affiliation
// and role numbers are those of AffiliationFromName() and RoleFromName().

struct MucRoom {  // one room of the room list
  std::string name;
  std::string jid;
  friend bool operator==(const MucRoom&, const MucRoom&) = default;
};
// The rooms and whether the answer was an error.
using MucRoomListResult = std::pair<std::vector<MucRoom>, bool>;

struct MucRosterItem {
  std::string text;  // left empty by the task
  net::Jid jid;
  int32_t affiliation = 0;
};

struct MucRosterResult {  // the members of one affiliation of one room
  std::string room;       // the room's bare JID
  std::vector<MucRosterItem> members;
  bool error = false;
};

struct MucManagerInfo {  // an affiliation change
  std::string room;
  std::string jid;
  int32_t affiliation = 0;
};
using MucManagerResult = std::pair<MucManagerInfo, bool>;  // (change as sent, error)

struct MucKickRequest {
  std::string room;
  std::string own;
  std::vector<std::string> nicks;
};

struct MucInviteRequest {  // sent and received alike
  std::string room;
  std::string invitee;
  std::string from;
  std::string reason;
  friend bool operator==(const MucInviteRequest&, const MucInviteRequest&) = default;
};

struct MucUserPresence {  // a member's presence, or an error of the room
  enum Code : int32_t {
    kPresence = 0,
    kConflict = 1,
    kNotAllowed = 2,
    kWait = 3,
    kRegistrationRequired = 4,
    kOtherError = 5,
  };
  int32_t code = kPresence;
  net::Jid jid;
  int32_t affiliation = 0;
  int32_t role = 0;
  bool unavailable = false;
  net::Jid from;
  std::vector<int32_t> status_codes;
  std::string show;
  std::string status;
  std::string photo;
  std::string client_version;
};

// "room@domain" and a resource joined as "room@domain/resource".
[[nodiscard]] std::string JoinJidResource(const std::string& bare_jid, const std::string& resource);

}  // namespace jwtalk
