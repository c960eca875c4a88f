#include "app/startup_config.h"

#include "app/startup_folders.h"
#include "config/config_impl.h"
#include "config/user_config_manager.h"
#include "net/logging.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace jwtalk {
namespace {

struct DefaultKey {
  const char* key;
  const char* value;
};

constexpr DefaultKey kDefaultKeys[] = {
    {"main.auto-login", "1"},       {"main.com-login", "1"},  {"main.no-sys-taskbar", "0"},
    {"main.skin", "default"},       {"chat.chatstates", "1"}, {"chat.save-message", "1"},
    {"chat.get-msg-key", "720983"}, {"update.major", "0"},
};

constexpr const char* kRetiredBranches[] = {"notify.block-club", "notify.block-status",
                                            "notify.block-publish", "notify.block-network",
                                            "notify.block-gossip"};

constexpr char kDefaultHotKey[] = "720983";           // Ctrl+Alt+W in the framework's key codes
constexpr std::int32_t kDefaultCacheSize = 10485760;  // 10 MiB

}  // namespace

void LoadStartupConfig(const StartupFolders& folders, bool background) {
  jwbase::ConfigImpl& config = jwbase::AppConfig();
  const std::string config_file = folders.ConfigFile();
  UserConfigManager::MigrateOldConfig(folders.OldConfigFile(), config_file,
                                      /*delete_old=*/false);
  std::error_code error;
  if (std::filesystem::exists(config_file, error) && config.Load(config_file)) {
    net::LogLine(net::LogSeverity::kInfo) << "Load config file " << config_file << " OK.";
  } else {
    net::LogLine(net::LogSeverity::kInfo) << "config not exist, setup default config";
  }
  // A file written before the first start (the service's settings, say) holds none of these:
  // each key it lacks takes its default all the same.
  for (const auto& entry : kDefaultKeys) {
    if (!config.Contains(entry.key)) {
      config.SetValue(entry.key, entry.value);
    }
  }
  for (const char* branch : kRetiredBranches) {
    if (config.Contains(branch)) {
      config.RemoveBranch(branch);  // the retired keys had siblings: "notify.block-status2"
    }
  }
  if (!config.Contains("main.hot-key")) {
    config.SetValue("main.hot-key", kDefaultHotKey);
  }
  config.SetValue("run.bin", folders.program);
  config.SetValue("run.config-dir", folders.app_data);
  config.SetValue("run.config-file", config_file);
  config.SetValue("run.document-dir", folders.documents);
  config.SetValue("run.background", background);
}

void MergeOldMainConfig(const std::string& old_config_file) {
  std::error_code error;
  if (!std::filesystem::exists(old_config_file, error)) {
    return;
  }
  jwbase::ConfigImpl old_config;
  if (!old_config.Load(old_config_file)) {
    return;
  }
  if (old_config.GetBool("main.froce-rewrite")) {
    jwbase::ConfigImpl& config = jwbase::AppConfig();
    for (const auto& [key, value] : old_config.Entries()) {
      // The old file's run-time keys would replace this run's folders and options.
      if (!jwbase::ConfigImpl::IsRuntimeKey(key)) {
        config.SetValue(key, value.c_str());
      }
    }
  }
  std::filesystem::remove(old_config_file, error);
}

std::int32_t HttpCacheSize(const jwbase::ConfigImpl& config) {
  std::int32_t size = kDefaultCacheSize;
  if (!config.GetValue("main.cache-size", size)) {
    size = kDefaultCacheSize;  // a larger number is no size either
  }
  return size;
}

}  // namespace jwtalk
