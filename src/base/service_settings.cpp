/*
 * Keeps the process-wide service settings behind one mutex and describes them in a table that
 * pairs each configuration key with a member pointer. Readers receive a whole copy and writers
 * replace the whole record, so no reference to the shared record leaves these functions. Printing
 * walks the table over whichever record it is given and takes no lock.
 */
#include "base/service_settings.h"

#include <mutex>
#include <utility>

namespace jwbase {
namespace {

std::mutex& SettingsLock() {
  static std::mutex lock;
  return lock;
}

// Built on first use with the defaults of the struct, which hold until the first
// SetServiceSettings.
ServiceSettings& Settings() {
  static ServiceSettings settings;  // guarded by SettingsLock()
  return settings;
}

}  // namespace

const std::vector<ServiceSettingField>& ServiceSettingFields() {
  using S = ServiceSettings;
  // Member pointers carry no value, so one table fits every record. The key may differ from the
  // member's name: "ca_file" sets ca_bundle. A member without a row is not printed.
  static const std::vector<ServiceSettingField> fields = {
      {"chat_domain", &S::chat_domain},
      {"xmpp_host", &S::xmpp_host},
      {"xmpp_port", &S::xmpp_port},
      {"chat_proxy_port", &S::chat_proxy_port},
      {"group_chat_domain", &S::group_chat_domain},
      {"feed_domain", &S::feed_domain},
      {"app_notice_domain", &S::app_notice_domain},
      {"namespace_prefix", &S::namespace_prefix},
      {"web_root", &S::web_root},
      {"web_host", &S::web_host},
      {"cookie_domain", &S::cookie_domain},
      {"gadget_host", &S::gadget_host},
      {"social_web_domain", &S::social_web_domain},
      {"app_id", &S::app_id},
      {"app_secret", &S::app_secret},
      {"graph_api", &S::graph_api},
      {"rest_login", &S::rest_login},
      {"rest_api", &S::rest_api},
      {"rest_version", &S::rest_version},
      {"rest_api_key", &S::rest_api_key},
      {"rest_secret", &S::rest_secret},
      {"status_host", &S::status_host},
      {"blog_host", &S::blog_host},
      {"photo_host", &S::photo_host},
      {"share_host", &S::share_host},
      {"hovercard_page", &S::hovercard_page},
      {"app_list_page", &S::app_list_page},
      {"directory_page", &S::directory_page},
      {"app_recommend_page", &S::app_recommend_page},
      {"friend_suggestion_page", &S::friend_suggestion_page},
      {"people_browse_page", &S::people_browse_page},
      {"gift_page", &S::gift_page},
      {"picture_host", &S::picture_host},
      {"resource_host", &S::resource_host},
      {"product_site", &S::product_site},
      {"stat_server", &S::stat_server},
      {"perf_report_server", &S::perf_report_endpoint},
      {"update_server", &S::update_server},
      {"update_public_key", &S::update_public_key},
      {"skin_sync", &S::skin_sync},
      {"stat_signing_key", &S::stat_signing_key},
      {"adapter_id_salt", &S::adapter_id_salt},
      {"peer_helper_host", &S::peer_helper_host},
      {"peer_local_address", &S::peer_local_address},
      {"ca_file", &S::ca_bundle},
  };
  return fields;
}

std::ostream& operator<<(std::ostream& out, const ServiceSettings& settings) {
  for (const ServiceSettingField& field : ServiceSettingFields()) {
    out << field.key << " = ";
    // The member's type picks the output: a SecretString prints "***" even when empty, while a
    // std::string prints in full.
    std::visit([&](auto member) { out << settings.*member; }, field.member);
    out << '\n';
  }
  return out;
}

ServiceSettings GetServiceSettings() {
  // Held until the returned copy is made, so a concurrent set cannot mix old and new values.
  std::lock_guard guard(SettingsLock());
  return Settings();
}

// Replaces every setting: to change one, start from a copy, or the others fall back to what
// `settings` holds.
void SetServiceSettings(ServiceSettings settings) {
  std::lock_guard guard(SettingsLock());
  Settings() = std::move(settings);
}

}  // namespace jwbase
