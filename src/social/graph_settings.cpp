/*
 * Supplies the Graph layer's endpoints and keys, either from an override or built anew from the
 * service settings at each call. One mutex guards the override, and callers get a copy, so they
 * hold no reference into the shared state.
 */
#include "social/graph_settings.h"

#include "base/service_settings.h"

#include <mutex>
#include <optional>
#include <utility>

namespace kerv {
namespace {

std::mutex& SettingsLock() {
  static std::mutex lock;
  return lock;
}

std::optional<GraphSettings>& Override() {  // guarded by SettingsLock()
  static std::optional<GraphSettings> settings;
  return settings;
}

std::string WithoutTrailingSlash(std::string url) {
  while (!url.empty() && url.back() == '/') {
    url.pop_back();
  }
  return url;
}

// "https://api.example/restserver.do" -> "https://api.example".
std::string SiteOf(const std::string& url) {
  const auto scheme = url.find("://");
  const auto path = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
  return path == std::string::npos ? url : url.substr(0, path);
}

GraphSettings FromServiceSettings(const jwbase::ServiceSettings& service) {
  GraphSettings settings;
  // Callers add their own "/", as in graph_api + "/fql".
  settings.graph_api = WithoutTrailingSlash(service.graph_api);
  settings.rest_api = SiteOf(service.rest_api);
  settings.web_site = WithoutTrailingSlash(service.web_root);
  settings.chat_domain = service.chat_domain;
  // With no feed domain set, the chat domain "chat.example" gives "feed.chat.example".
  settings.feed_domain =
      service.feed_domain.empty() ? "feed." + service.chat_domain : service.feed_domain;
  settings.app_id = service.app_id;
  settings.graph_secret = service.app_secret;
  return settings;
}

}  // namespace

GraphSettings GetGraphSettings() {
  {
    const std::lock_guard guard(SettingsLock());
    if (Override()) {
      return *Override();
    }
  }
  return FromServiceSettings(jwbase::GetServiceSettings());
}

void SetGraphSettings(GraphSettings settings) {
  const std::lock_guard guard(SettingsLock());
  // The override is stored as given; slashes are not trimmed here, so the addresses must already
  // be in their final form.
  Override() = std::move(settings);
}

void ResetGraphSettings() {
  const std::lock_guard guard(SettingsLock());
  Override().reset();
}

}  // namespace kerv
