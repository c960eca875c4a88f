/*
 * Sorts the addresses a log-in dialog passes through into usage reports, a cancel or a token, by
 * text matching alone and without any state. ReadLoginUrl runs its tests in a fixed order: some
 * add a report and go on, others end the reading. The small helpers cut values out of the address,
 * and text meant for a report is masked before it is stored.
 */
#include "mainwnd/login_url.h"

#include "appdata/app_constants.h"
#include "base/jwapi/secret_redaction.h"

#include <cctype>
#include <cstdio>
#include <string_view>

namespace jwtalk {

namespace {

constexpr std::string_view kDenied = "The+user+denied+your+request.";
constexpr std::string_view kRedirectPath = "/connect/login_success.html";

// A text shorter than the prefix compares unequal, so it needs no length check.
bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

bool Contains(const std::string& text, std::string_view part) {
  return text.find(part) != std::string::npos;
}

// A text comes from the page's address: whatever secret it carries is masked before it goes to
// the statistics server, as it stands and (ReportText) before it is encoded.
void AddText(LoginUrlReading& reading, std::string_view key, const std::string& value) {
  reading.reports.push_back({std::string(key), jwapi::RedactSecrets(value), false});
}

std::string ReportText(const std::string& text) {
  return ReportUrlEncode(jwapi::RedactSecrets(text));
}

void AddNumber(LoginUrlReading& reading, std::string_view key, int value) {
  reading.reports.push_back({std::string(key), std::to_string(value), true});
}

// The redirect carries the token in its fragment or its query; both end the page address.
std::string PageAddress(const std::string& url) {
  // An address with neither mark is returned whole, since substr accepts npos as a length.
  return url.substr(0, url.find_first_of("?#"));
}

}  // namespace

// The value comes back as it stands in the address, not decoded. A "#" does not end it, so callers
// that must stay out of a fragment cut it there themselves. A missing name and an empty value both
// give an empty text.
std::string LoginUrlParam(const std::string& url, const std::string& name) {
  const std::string marker = name + "=";
  const size_t at = url.find(marker);
  if (at == std::string::npos) {
    return {};
  }
  const size_t begin = at + marker.size();
  const size_t end = url.find('&', begin);
  return url.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

std::string ReportUrlEncode(const std::string& text) {
  static constexpr std::string_view kKept = "-_.!~*'()";
  std::string out;
  // The bytes are taken unsigned: std::isalnum is undefined for negative values, and a
  // sign-extended byte would print more than two hex digits. For example, "a b&c" becomes
  // "a+b%26c".
  for (const unsigned char c : text) {
    if (std::isalnum(c) != 0 || kKept.find(static_cast<char>(c)) != std::string_view::npos) {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      // Holds the percent sign, two digits and the closing zero.
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

LoginUrlReading ReadLoginUrl(const std::string& url, const std::string& web_host) {
  namespace keys = appdata::UsageReportKeys;
  const std::string site = "https://" + web_host;
  LoginUrlReading reading;
  if (Contains(url, "error=")) {
    // Neither part reaches into a fragment, which may hold a token.
    const std::string error = LoginUrlParam(url, "error");
    AddText(reading, keys::kAccessNavError,
            error.substr(0, error.find('#')) + "-" + ReportText(PageAddress(url)));
  }
  if (Contains(url, "error=access_denied")) {
    reading.drop_focus = true;
  }
  if (StartsWith(url, site + "/r.php?")) {
    AddText(reading, keys::kAccessTokenErr, "register");
    return reading;
  }
  if (StartsWith(url, site + "/login.php?login_attempt=1")) {
    AddText(reading, keys::kAccessTokenErr, "pwd");
    return reading;
  }
  // The denial is told apart by its encoded wording in the address; another description is
  // reported as text and the reading goes on.
  if (Contains(url, "error_description=")) {
    if (Contains(url, kDenied)) {
      AddText(reading, keys::kAccessTokenErr, "cancel");
      reading.cancel = true;
      return reading;
    }
    const std::string description = LoginUrlParam(url, "error_description");
    AddText(reading, keys::kAccessTokenErr,
            ReportText(description.substr(0, description.find('#'))));
  }
  const size_t ret_login = url.find("ret=login");
  if (ret_login != std::string::npos && ret_login > 0) {
    AddNumber(reading, keys::kLoginButNoOAuth, 1);
  }
  // The whole address must match here, so one with a query or a fragment is not counted.
  if (url == site + "/dialog/oauth/read") {
    AddNumber(reading, keys::kOAuthRead, 1);
  }
  if (url == site + "/dialog/oauth/write") {
    AddNumber(reading, keys::kOAuthWrite, 1);
  }
  // Host and path must match in full, with only the query and fragment left out, so a longer path
  // that merely begins alike gives no token.
  if (PageAddress(url) == site + std::string(kRedirectPath)) {
    std::string token = LoginUrlParam(url, "access_token");
    if (!token.empty()) {
      // The report says only that a token came, with the number 1; the token itself leaves through
      // the reading. An empty parameter sets neither.
      AddNumber(reading, keys::kAccessToken, 1);
      reading.token = std::move(token);
    }
  }
  return reading;
}

}  // namespace jwtalk
