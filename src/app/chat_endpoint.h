#pragma once

#include <string>

namespace jwbase {
class ConfigImpl;
}

namespace jwtalk {

// Where the chat connection goes: the XMPP domain and the server dialled. Every address the
// Client uses is read here, so that they come from one place.
// Each is the application setting named beside it, or the service settings' value when the
// setting is not there.
struct ChatEndpoint {
  std::string domain;  // "main.host", else the chat domain
  std::string server;  // "main.server", else the XMPP host
  int port = 5222;     // "main.port", else the XMPP port
};

[[nodiscard]] ChatEndpoint ReadChatEndpoint(const jwbase::ConfigImpl& app_config);

// The social network's application id: the XMPP user of an OAuth log-in.
[[nodiscard]] std::string ReadApplicationId();

}  // namespace jwtalk
