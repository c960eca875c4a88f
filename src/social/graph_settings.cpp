#include "social/graph_settings.h"

#include <mutex>
#include <utility>

namespace kerv {
namespace {

std::mutex& SettingsLock() {
  static std::mutex lock;
  return lock;
}

GraphSettings& Current() {
  static GraphSettings settings;
  return settings;
}

}  // namespace

GraphSettings GetGraphSettings() {
  const std::lock_guard guard(SettingsLock());
  return Current();
}

void SetGraphSettings(GraphSettings settings) {
  const std::lock_guard guard(SettingsLock());
  Current() = std::move(settings);
}

}  // namespace kerv
