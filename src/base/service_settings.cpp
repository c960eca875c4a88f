#include "base/service_settings.h"

#include <mutex>
#include <utility>

namespace jwbase {
namespace {

std::mutex& SettingsLock() {
  static std::mutex lock;
  return lock;
}

ServiceSettings& Settings() {
  static ServiceSettings settings;  // guarded by SettingsLock()
  return settings;
}

}  // namespace

ServiceSettings GetServiceSettings() {
  std::lock_guard guard(SettingsLock());
  return Settings();
}

void SetServiceSettings(ServiceSettings settings) {
  std::lock_guard guard(SettingsLock());
  Settings() = std::move(settings);
}

}  // namespace jwbase
