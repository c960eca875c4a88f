#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace platform {

// A small key-value file in place of the registry values that are not the autostart entry
// (browser settings, the log-in marker). One "key=value" line per value; "\", "=" and line
// breaks are escaped. Every call reads the file afresh and every change rewrites it whole
// (a temporary file renamed over it) under an flock, so several processes may share it.
class Registry {
 public:
  explicit Registry(std::filesystem::path file);

  // "registry.conf" in the user's configuration folder ($XDG_CONFIG_HOME/zarn).
  [[nodiscard]] static std::filesystem::path DefaultPath();

  [[nodiscard]] std::optional<std::string> Get(const std::string& key) const;
  [[nodiscard]] bool Set(const std::string& key, const std::string& value);
  // True when the value is gone afterwards (also when there was none).
  [[nodiscard]] bool Remove(const std::string& key);

  [[nodiscard]] const std::filesystem::path& file() const { return file_; }

 private:
  [[nodiscard]] bool Change(const std::string& key, const std::optional<std::string>& value);

  std::filesystem::path file_;
};

}  // namespace platform
