#pragma once

#include "base/service_settings.h"

namespace jwbase {
class ConfigImpl;
}

namespace jwtalk {

// The service settings of the application configuration: each "service.KEY" that is present
// replaces the default; a port that is not a number in 1..65535 keeps the default.
[[nodiscard]] jwbase::ServiceSettings ServiceSettingsFromConfig(const jwbase::ConfigImpl& config);

// Start-up: reads the settings from AppConfig, installs them as the process-wide record (and
// the extra CA file for the chat connection's TLS) and logs them (secrets as "***"). Before
// the first request or log-in; UI thread.
void LoadServiceSettings();

}  // namespace jwtalk
