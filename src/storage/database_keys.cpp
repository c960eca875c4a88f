/*
 * Supplies the database keys: a non-empty setting wins over the built-in default, and the account
 * key is the uid followed by the common key.
 */
#include "storage/database_keys.h"

#include "config/config_impl.h"

namespace jwtalk {
namespace {

std::string KeySetting(const char* setting, const char* default_key) {
  std::string key = jwbase::AppConfig().GetString(setting);
  return key.empty() ? default_key : key;
}

}  // namespace

std::string CommonDataDbKey() { return KeySetting("db.commondata-key", "q4tn_p@2!_WSX&"); }

std::string CommonDbKey() { return KeySetting("db.common-key", "q4tn_p@2!"); }

std::string AccountDbKey(const std::string& uid) { return uid + CommonDbKey(); }

}  // namespace jwtalk
