#include "app/chat_endpoint.h"

#include "appdata/app_constants.h"
#include "base/service_settings.h"
#include "config/config_impl.h"

namespace jwtalk {

ChatEndpoint ReadChatEndpoint(const jwbase::ConfigImpl& app_config) {
  // The "main." keys override the service settings, which say where the service is by default.
  const jwbase::ServiceSettings service = jwbase::GetServiceSettings();
  ChatEndpoint endpoint;
  endpoint.domain = app_config.GetString("main.host");
  if (endpoint.domain.empty()) {
    endpoint.domain = service.chat_domain;
  }
  endpoint.server = app_config.GetString("main.server");
  if (endpoint.server.empty()) {
    endpoint.server = service.xmpp_host;
  }
  endpoint.port = service.xmpp_port;
  (void)app_config.GetValue("main.port", endpoint.port);
  return endpoint;
}

std::string ReadApplicationId() { return appdata::GetAppRegistration().app_id; }

}  // namespace jwtalk
