#include "appdata/app_constants.h"

#include <mutex>
#include <utility>

namespace appdata {
namespace {

std::mutex registration_mutex;
AppRegistration& RegistrationLocked() {
  static AppRegistration registration;  // guarded by registration_mutex
  return registration;
}

}  // namespace

AppRegistration GetAppRegistration() {
  std::lock_guard lock(registration_mutex);
  return RegistrationLocked();
}

void SetAppRegistration(AppRegistration registration) {
  std::lock_guard lock(registration_mutex);
  RegistrationLocked() = std::move(registration);
}

std::string OAuthDialogUrl() {
  const AppRegistration registration = GetAppRegistration();
  std::string url = "https://" + registration.web_host + "/dialog/oauth";
  url += "?client_id=" + registration.app_id;
  url += "&display=popup";
  url += "&redirect_uri=https://" + registration.web_host + "/connect/login_success.html";
  url += "&response_type=token";
  url += "&scope=";
  url += AppConstants::OAuthScope;
  return url;
}

std::string UserAccountProduct() { return "jwtalk"; }

}  // namespace appdata
