#pragma once

#include <optional>
#include <string>

namespace jwbase {

// Settings that are secrets (the proxy password) never reach a settings file in clear: the
// secret goes to the user's keyring, bound to the file's path, and the file holds only
// kKeyringReference in its place.
[[nodiscard]] bool IsSecretKey(const std::string& key);

inline constexpr char kKeyringReference[] = "(in keyring)";

// Keeps `secret` for `key` of the settings file at `path`; false when no keyring took it.
[[nodiscard]] bool StoreConfigSecret(const std::string& path, const std::string& key,
                                     const std::string& secret);
// The secret kept for `key` of the file at `path`; nullopt when none is kept.
[[nodiscard]] std::optional<std::string> LookupConfigSecret(const std::string& path,
                                                            const std::string& key);

}  // namespace jwbase
