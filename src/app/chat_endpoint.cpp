#include "app/chat_endpoint.h"

#include "appdata/app_constants.h"
#include "config/config_impl.h"

namespace jwtalk {

ChatEndpoint ReadChatEndpoint(const jwbase::ConfigImpl& app_config) {
  ChatEndpoint endpoint;
  endpoint.domain = app_config.GetString("main.host");
  endpoint.server = app_config.GetString("main.server");
  (void)app_config.GetValue("main.port", endpoint.port);
  return endpoint;
}

std::string ReadApplicationId() { return appdata::GetAppRegistration().app_id; }

}  // namespace jwtalk
