/*
 * Gathers helpers that depend on the configured service: building chat addresses, encoding form
 * text, opening web pages and preparing the REST client. Domain and endpoints are read from the
 * process-wide service settings at each call, so those settings must be installed beforehand.
 */
#include "app/site_operations.h"

#include "base/conversions.h"
#include "base/http_req.h"
#include "base/jwapi/rest_client.h"
#include "base/service_settings.h"
#include "config/config_impl.h"
#include "storage/jid_convert.h"

#include <QDesktopServices>
#include <QUrl>

#include <string_view>

namespace jwtalk {

std::string ChatDomainSuffix() { return "@" + jwbase::GetServiceSettings().chat_domain + "/"; }

std::string JoinWithChatDomain(const std::string& prefix, const std::string& suffix) {
  return prefix + jwbase::GetServiceSettings().chat_domain + suffix;
}

// Works on bytes, so a UTF-8 character becomes several escapes: "a b&é" gives "a+b%26%C3%A9".
std::string UrlEncodeForm(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  for (const char c : text) {
    // Plain char may be signed; without the cast a byte from 0x80 up could give a negative index
    // into the digit table.
    const auto byte = static_cast<unsigned char>(c);
    if (byte == ' ') {
      out += '+';
    } else if ((byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
               (byte >= 'a' && byte <= 'z') ||
               std::string_view("!()*,-./_~").find(c) != std::string_view::npos) {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    }
  }
  return out;
}

bool IsRoomCountOnly(const std::string& room_jid) {
  return jwbase::AppConfig().GetBool("muc.ismsgnumb-" + room_jid);
}

bool OpenWebPage(const std::string& address) {
  const QUrl url(QString::fromStdString(address));
  // Only web pages go to the browser, whatever the address came from.
  if (!url.isValid() || (url.scheme() != "https" && url.scheme() != "http")) {
    return false;
  }
  return QDesktopServices::openUrl(url);
}

bool OpenOwnProfile(const net::Jid& own_jid) {
  return OpenWebPage(jwbase::ProfileUrl(JidToUid(own_jid)));
}

void SetupRestClient(jwapi::RestClient& rest, const std::string& user,
                     const jwbase::SecretString& password_digest,
                     const jwbase::SecretString& password) {
  // A non-empty digest wins even when a password is also given.
  if (!password_digest.empty()) {
    rest.SetUserPassword(user, password_digest);
  } else {
    rest.SetUserToken(user, password);
  }
  rest.ApplyServiceSettings(jwbase::GetServiceSettings());
  rest.SetPostFunction(&jwbase::PostForm);
}

}  // namespace jwtalk
