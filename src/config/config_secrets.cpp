/*
 * Passes secrets between a settings store and the user's keyring. Store and Lookup both get their
 * keyring from KeyringOf, which creates it on the first use of a path, and name the secret with
 * SecretName, so a lookup finds only what was stored for the same file and key.
 */
#include "config/config_secrets.h"

#include "base/application_mailbox.h"
#include "net/logging.h"
#include "platform/keyring.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

namespace jwbase {
namespace {

namespace fs = std::filesystem;

// One secret per file and key, so that two settings files never share a secret.
std::string SecretName(const std::string& path, const std::string& key) {
  std::error_code ec;
  // Made absolute and normalised so that spellings of one path share a name: from /home/u,
  // "conf/../a.conf" gives "config /home/u/a.conf proxy.passwd".
  fs::path absolute = fs::absolute(path, ec);
  if (ec) {
    absolute = path;
  }
  return "config " + absolute.lexically_normal().string() + " " + key;
}

}  // namespace

bool IsSecretKey(const std::string& key) { return key == "proxy.passwd"; }

ConfigSecrets::ConfigSecrets() = default;
// Defined here because destroying the map needs the complete Keyring type, which the header only
// declares.
ConfigSecrets::~ConfigSecrets() = default;

platform::Keyring& ConfigSecrets::KeyringOf(const std::string& path) {
  PrepareApplicationMailbox();  // the road back for the answers
  std::unique_ptr<platform::Keyring>& keyring = keyrings_[path];
  if (!keyring) {
    keyring = std::make_unique<platform::Keyring>(
        "zarn", fs::path(path).replace_extension(".secrets"),
        platform::Keyring::Backend::kSecretServiceOrFile, PostToApplication);
  }
  return *keyring;
}

void ConfigSecrets::Store(const std::string& path, const std::string& key,
                          const std::string& secret) {
  // Path and key are captured by value, since the answer comes after this call has returned.
  KeyringOf(path).Store(SecretName(path, key), secret, [path, key](bool kept) {
    if (!kept) {
      net::LogLine(net::LogSeverity::kError)
          << "Save Config error," << path << ": no keyring took the value of " << key;
    }
  });
}

void ConfigSecrets::Lookup(const std::string& path, const std::string& key,
                           std::function<void(std::optional<std::string>)> done) {
  KeyringOf(path).Lookup(SecretName(path, key), std::move(done));
}

bool ConfigSecrets::Busy() const {
  return std::any_of(keyrings_.begin(), keyrings_.end(),
                     [](const auto& entry) { return entry.second->Busy(); });
}

}  // namespace jwbase
