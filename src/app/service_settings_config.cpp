/*
 * Builds the service settings from the application configuration and installs them for the
 * process. Reading starts from the defaults and overrides only fields whose key is present, so a
 * partial configuration is enough.
 */
#include "app/service_settings_config.h"

#include "config/config_impl.h"
#include "net/logging.h"
#include "net/ssl_adapter.h"

#include <sstream>
#include <string>
#include <type_traits>
#include <variant>

namespace jwtalk {

jwbase::ServiceSettings ServiceSettingsFromConfig(const jwbase::ConfigImpl& config) {
  jwbase::ServiceSettings settings;
  for (const jwbase::ServiceSettingField& field : jwbase::ServiceSettingFields()) {
    const std::string key = std::string("service.") + field.key;
    if (!config.Contains(key)) {
      continue;
    }
    // Each field holds a pointer to a settings member, either int or text-like; the visit picks
    // the matching conversion at compile time.
    std::visit(
        [&](auto member) {
          using Value = std::remove_reference_t<decltype(settings.*member)>;
          if constexpr (std::is_same_v<Value, int>) {
            // Parsed into a local first, so a rejected value such as 70000 leaves the default
            // untouched.
            int port = 0;
            if (config.GetValue(key, port) && port > 0 && port <= 65535) {
              settings.*member = port;
            }
          } else {
            settings.*member = Value(config.GetString(key));
          }
        },
        field.member);
  }
  return settings;
}

void LoadServiceSettings() {
  jwbase::ServiceSettings settings = ServiceSettingsFromConfig(jwbase::AppConfig());
  std::ostringstream text;
  text << settings;
  net::LogLine(net::LogSeverity::kInfo) << "Service settings:\n" << text.str();
  net::SSLAdapter::SetExtraCaFile(settings.ca_bundle);  // the chat connection's TLS
  // Comes last because the move empties the local record that the log and the CA file read.
  jwbase::SetServiceSettings(std::move(settings));
}

}  // namespace jwtalk
