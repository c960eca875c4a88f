#pragma once

#include "base/service_settings.h"
#include "storage/chat_domains.h"

#include <string>

namespace jwtalk {

// The host name of the chat service's own HTTP proxy, the last resort of the log-in.
[[nodiscard]] inline std::string ChatProxyHost() { return "proxy." + ChatServerDomain(); }

// Application-configuration keys of the log-in.
inline constexpr char kEchoConfKey[] = "echo.conf";
inline constexpr char kEchoKeyPrefix[] = "echo.";
inline constexpr char kPreventIpKey[] = "general.prevent-ip";
inline constexpr char kLastIpKey[] = "main.lastIP";
// A dotted IPv4 address tried as the service's proxy when nothing better is known; empty: none.
inline constexpr char kFallbackProxyAddressKey[] = "main.fallback-proxy-ip";

// The chat service's XMPP port (a service setting): the log-in's fall-backs dial it.
[[nodiscard]] inline int XmppPort() { return jwbase::GetServiceSettings().xmpp_port; }
// The port of the service's own HTTP proxy (a service setting).
[[nodiscard]] inline int ChatProxyPort() { return jwbase::GetServiceSettings().chat_proxy_port; }

}  // namespace jwtalk
