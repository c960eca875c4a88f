#pragma once

#include <string>

namespace jwapi {

// The text with the value of every secret query or form parameter (access_token,
// client_secret, oauth_token, fb_exchange_token, session_key, password, sig, and the
// application's api_key and client_id) replaced by "***", so that an address or a body can go to
// the log. The one place that knows which names those are.
[[nodiscard]] std::string RedactSecrets(const std::string& text);

}  // namespace jwapi
