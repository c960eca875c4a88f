#pragma once

#include "base/service_settings.h"

#include <string>

namespace jwtalk {

// The chat service's XMPP domain (a service setting): jids are built from uids with it, and
// the log-in, the ping and the presence marker use it.
[[nodiscard]] inline std::string ChatServerDomain() {
  return jwbase::GetServiceSettings().chat_domain;
}

// The chat domain that earlier versions of the product family stored in account databases;
// the account database's one-time upgrade rewrites it to ChatServerDomain().
[[nodiscard]] inline const std::string& FormerChatDomain() {
  static const std::string domain = "jabber.zarn.im";
  return domain;
}

}  // namespace jwtalk
