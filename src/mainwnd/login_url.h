#pragma once

#include <optional>
#include <string>
#include <vector>

namespace jwtalk {

// One usage-report parameter that a finished page of the OAuth dialog gives; each is sent at
// once, in order.
struct LoginUsageStep {
  std::string key;
  std::string value;  // the decimal text of a number parameter
  bool number = false;

  bool operator==(const LoginUsageStep&) const = default;
};

// What the log-in panel does with one finished top-level address of the OAuth dialog.
struct LoginUrlReading {
  std::vector<LoginUsageStep> reports;
  bool drop_focus = false;  // the user denied the permissions
  bool cancel = false;      // hide the browser and start over with a new panel
  // The short-lived token of the redirect: hide the browser and exchange it.
  std::optional<std::string> token;
};

// Reads an address of the dialog served by `web_host`. Only the dialog's own redirect
// ("https://" + web_host + "/connect/login_success.html") yields a token: its "access_token"
// parameter, so that no other page can hand the client a token of its choosing. No report
// carries the token: no value reaches into a fragment, and every text value is masked by
// jwapi::RedactSecrets.
[[nodiscard]] LoginUrlReading ReadLoginUrl(const std::string& url, const std::string& web_host);

// The value after the first "name=" of the address, up to the next "&" or the end.
[[nodiscard]] std::string LoginUrlParam(const std::string& url, const std::string& name);

// Letters, digits and "-_.!~*'()" stay, a blank becomes "+", every other byte "%XX".
[[nodiscard]] std::string ReportUrlEncode(const std::string& text);

}  // namespace jwtalk
