/*
 * Gives the service registration as a view of the shared service settings and builds the OAuth
 * dialog address from it. Nothing is cached here, so a changed registration shows in the next
 * address built.
 */
#include "appdata/app_constants.h"

#include <mutex>
#include <utility>

namespace appdata {
namespace {

std::mutex registration_mutex;  // one read-modify-write of the service settings at a time

}  // namespace

AppRegistration GetAppRegistration() {
  const jwbase::ServiceSettings settings = jwbase::GetServiceSettings();
  return AppRegistration{settings.app_id, settings.app_secret, settings.web_host};
}

void SetAppRegistration(AppRegistration registration) {
  // Held from the read to the write; otherwise two setters could interleave and mix their values.
  std::lock_guard lock(registration_mutex);
  // Starting from the current settings keeps the fields outside the registration.
  jwbase::ServiceSettings settings = jwbase::GetServiceSettings();
  settings.app_id = std::move(registration.app_id);
  settings.app_secret = std::move(registration.app_secret);
  settings.web_host = std::move(registration.web_host);
  jwbase::SetServiceSettings(std::move(settings));
}

std::string OAuthDialogUrl() {
  const AppRegistration registration = GetAppRegistration();
  std::string url = "https://" + registration.web_host + "/dialog/oauth";
  url += "?client_id=" + registration.app_id;
  url += "&display=popup";
  url += "&redirect_uri=https://" + registration.web_host + "/connect/login_success.html";
  // With a token response, OAuth 2.0 returns the access token in the fragment of the redirect
  // address.
  url += "&response_type=token";
  url += "&scope=";
  url += AppConstants::OAuthScope;
  return url;
}

std::string UserAccountProduct() { return "jwtalk"; }

}  // namespace appdata
