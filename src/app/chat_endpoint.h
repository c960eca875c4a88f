#pragma once

#include <string>

namespace jwbase {
class ConfigImpl;
}

namespace jwtalk {

// Where the chat connection goes: the XMPP domain and the server dialled. Every address the
// Client uses is read here, so that they come from one place.
struct ChatEndpoint {
  std::string domain;  // "main.host"
  std::string server;  // "main.server"
  int port = 5222;     // "main.port"
};

[[nodiscard]] ChatEndpoint ReadChatEndpoint(const jwbase::ConfigImpl& app_config);

// The social network's application id: the XMPP user of an OAuth log-in.
[[nodiscard]] std::string ReadApplicationId();

}  // namespace jwtalk
