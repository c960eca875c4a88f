#pragma once

#include "base/secret_string.h"

#include <string>

namespace kerv {

// The service endpoints and keys that the Graph layer reads, in one place. The application core
// sets them from its configuration at log-in; until then these defaults hold. Every endpoint is
// https, so that tokens never travel in the clear.
struct GraphSettings {
  std::string graph_api = "https://graph.social.example";  // Graph and FQL endpoint
  std::string rest_api = "https://api.social.example";     // REST endpoint (links.post)
  std::string web_site = "http://www.social.example";      // profile pages: web_site + "/" + id
  std::string chat_domain = "chat.social.example";         // the chat service's XMPP domain
  std::string feed_domain = "feed.chat.social.example";    // where feed messages come from
  std::string app_id;                                      // the application's registered id
  jwbase::SecretString graph_secret;                       // the application's Graph secret
};

// A copy of the current settings; any thread.
[[nodiscard]] GraphSettings GetGraphSettings();
void SetGraphSettings(GraphSettings settings);

}  // namespace kerv
