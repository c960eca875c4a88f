#pragma once

#include "net/jid.h"

#include <cstdint>
#include <string>

namespace jwtalk {

// The jid's node read as a decimal number (the chat service's user id); 0 when the node is
// not a number.
[[nodiscard]] int64_t JidToUid(const net::Jid& jid);
[[nodiscard]] int64_t JidTextToUid(const std::string& jid_text);

// uid + "@" + ChatServerDomain().
[[nodiscard]] std::string UidToJidText(const std::string& uid);
[[nodiscard]] net::Jid UidToJid(const std::string& uid);

// The jid's text without its resource; the key of every map of the contact model.
[[nodiscard]] std::string BareJidText(const net::Jid& jid);

}  // namespace jwtalk
