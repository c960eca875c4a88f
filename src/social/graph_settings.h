#pragma once

#include "base/secret_string.h"

#include <string>

namespace kerv {

// The service endpoints and keys that the Graph layer reads, taken from the service settings
// (jwbase::ServiceSettings) in the form this layer uses them.
struct GraphSettings {
  std::string graph_api;    // Graph and FQL endpoint, no trailing "/"
  std::string rest_api;     // the REST site (scheme and host) that takes "/method/..." calls
  std::string web_site;     // profile pages: web_site + "/" + id
  std::string chat_domain;  // the chat service's XMPP domain
  std::string feed_domain;  // where feed messages come from
  std::string app_id;       // the application's registered id
  jwbase::SecretString graph_secret;  // the application's Graph secret
};

// The current settings, from the service settings unless SetGraphSettings overrode them; any
// thread.
[[nodiscard]] GraphSettings GetGraphSettings();
// Overrides the service settings for this layer (tests point it at their own far end).
void SetGraphSettings(GraphSettings settings);
// Drops the override: the service settings hold again.
void ResetGraphSettings();

}  // namespace kerv
