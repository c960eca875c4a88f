#pragma once

#include "net/jid.h"

#include <cstdint>
#include <optional>
#include <string>

namespace jwtalk {

// The chat service's jid of a user id: the id, "@" and ChatServerDomain().
[[nodiscard]] std::string MakeChatJid(const std::string& uid);

// A room of the service's "group." domains: its members are the group's, and leaving it is
// being offline rather than gone.
[[nodiscard]] bool IsGroupRoomJid(const net::Jid& room);

// The parts of a group-chat nick "name:uid" or "name:uid(n)".
struct NickParts {
  std::string name;
  std::string uid;
  int attempt = 0;
};

// "name:uid", then "(n)" when `attempt` > 0; every ":" of the name becomes "_" so that the
// name never hides the uid.
[[nodiscard]] std::string MakeNick(const std::string& display_name, const std::string& uid,
                                   int attempt);
// Nothing for a nick without ":".
[[nodiscard]] std::optional<NickParts> ParseNick(const std::string& nick);

// "uid_seconds_random@conference." + ChatServerDomain(); the random part comes from the
// system's cryptographic generator, so that nobody can guess the next room's name.
[[nodiscard]] std::string NewRoomJid(const std::string& uid, int64_t now_seconds);

}  // namespace jwtalk
