#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace platform {
class Keyring;
}  // namespace platform

namespace jwbase {

// Settings that are secrets (the proxy password) never reach a settings file in clear: the
// secret goes to the user's keyring, bound to the file's path, and the file holds only
// kKeyringReference in its place.
[[nodiscard]] bool IsSecretKey(const std::string& key);

inline constexpr char kKeyringReference[] = "(in keyring)";

// The keyrings of one store's settings files: one per file, each with its 0600 fallback file
// beside the settings file. Calls return at once; answers come back on the application's
// thread, and those still on their way when this object goes are dropped. UI thread only.
class ConfigSecrets {
 public:
  ConfigSecrets();
  ~ConfigSecrets();
  ConfigSecrets(const ConfigSecrets&) = delete;
  ConfigSecrets& operator=(const ConfigSecrets&) = delete;

  // Keeps `secret` for `key` of the settings file at `path`; logs it when no keyring took it.
  void Store(const std::string& path, const std::string& key, const std::string& secret);
  // `done`: the secret kept for `key` of the file at `path`; nullopt when none is kept.
  void Lookup(const std::string& path, const std::string& key,
              std::function<void(std::optional<std::string>)> done);

  // True while answers are still to come.
  [[nodiscard]] bool Busy() const;

 private:
  platform::Keyring& KeyringOf(const std::string& path);

  std::map<std::string, std::unique_ptr<platform::Keyring>> keyrings_;  // by settings file
};

}  // namespace jwbase
