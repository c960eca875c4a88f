#pragma once

#include <string>

namespace jwapi {

// The text with the value of every secret (access_token, client_secret, oauth_token,
// fb_exchange_token, session_key, password, sig, and the application's api_key and client_id)
// replaced by "***", so that an address, a body or a reply can go to the log or a report. The
// forms: a query or form parameter ("name=value", also with the "=" percent-encoded inside an
// encoded address), an XML element ("<name>value</name>"), a JSON member ("name": value), and
// the request echo of a REST error reply in XML ("<key>name</key><value>value</value>") and
// JSON ({"key": "name", "value": value}). The one place that knows which names those are.
[[nodiscard]] std::string RedactSecrets(const std::string& text);

}  // namespace jwapi
