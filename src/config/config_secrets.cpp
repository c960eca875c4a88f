#include "config/config_secrets.h"

#include "platform/keyring.h"

#include <filesystem>
#include <system_error>

namespace jwbase {
namespace {

namespace fs = std::filesystem;

// The keyring of a settings file: where the desktop has no keyring, a 0600 file beside it.
platform::Keyring KeyringOf(const std::string& path) {
  return platform::Keyring("zarn", fs::path(path).replace_extension(".secrets"));
}

// One secret per file and key, so that two settings files never share a secret.
std::string SecretName(const std::string& path, const std::string& key) {
  std::error_code ec;
  fs::path absolute = fs::absolute(path, ec);
  if (ec) {
    absolute = path;
  }
  return "config " + absolute.lexically_normal().string() + " " + key;
}

}  // namespace

bool IsSecretKey(const std::string& key) { return key == "proxy.passwd"; }

bool StoreConfigSecret(const std::string& path, const std::string& key, const std::string& secret) {
  return KeyringOf(path).Store(SecretName(path, key), secret);
}

std::optional<std::string> LookupConfigSecret(const std::string& path, const std::string& key) {
  return KeyringOf(path).Lookup(SecretName(path, key));
}

}  // namespace jwbase
