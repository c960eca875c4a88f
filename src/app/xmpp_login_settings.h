#pragma once

#include "net/xmpp_client_settings.h"

namespace jwbase {
class ConfigImpl;
}

namespace jwtalk {

struct LoginInfo;

// The resource every log-in of this client binds.
inline constexpr char kLoginResource[] = "zarn-app_1.127";

// The XMPP log-in settings of one log-in: credentials from the account, addresses and the proxy
// from the application settings. A digest saved with the account goes out as "md5_" + digest.
[[nodiscard]] net::XmppClientSettings BuildXmppLoginSettings(const LoginInfo& login,
                                                             const jwbase::ConfigImpl& app_config);

}  // namespace jwtalk
