#include "base/jwapi/secret_redaction.h"

#include <array>
#include <cctype>
#include <string_view>

namespace jwapi {
namespace {

constexpr std::array<std::string_view, 9> kSecretNames = {
    "access_token", "client_secret", "oauth_token", "fb_exchange_token", "session_key",
    "password",     "sig",           "api_key",     "client_id"};

// Whether a parameter name starts here, not inside a longer name ("old_password").
bool IsNameStart(const std::string& text, std::size_t at) {
  if (at == 0) {
    return true;
  }
  const auto before = static_cast<unsigned char>(text[at - 1]);
  return std::isalnum(before) == 0 && before != '_';
}

}  // namespace

std::string RedactSecrets(const std::string& text) {
  std::string out = text;
  for (const std::string_view name : kSecretNames) {
    const std::string pattern = std::string(name) + "=";
    for (std::size_t at = out.find(pattern); at != std::string::npos;
         at = out.find(pattern, at + 1)) {
      if (!IsNameStart(out, at)) {
        continue;
      }
      const std::size_t value_start = at + pattern.size();
      std::size_t value_end = out.find_first_of("&# \r\n\"<", value_start);
      if (value_end == std::string::npos) {
        value_end = out.size();
      }
      out.replace(value_start, value_end - value_start, "***");
    }
  }
  return out;
}

}  // namespace jwapi
