#include "config/user_config_manager.h"

#include "base/system_routines.h"
#include "net/logging.h"

#include <charconv>
#include <filesystem>
#include <optional>

namespace jwtalk {
namespace {

using Entries = std::map<std::string, std::string>;

constexpr char kUserPrefix[] = "user-";

// The settings every user has, with their defaults.
const Entries& Defaults() {
  static const Entries defaults = {
      {"sound.enable", "1"},
      {"sound.online", "sounds\\showonline.wav"},
      {"sound.message", "sounds\\message.wav"},
      {"sound.feed", "sounds\\showonline.wav"},
      {"main.auto-hide", "1"},
      {"main.top-most", "1"},
      {"main.hot-key", "720983"},  // Ctrl+Alt+W in the GUI framework's key code form
      {"main.com-login", "1"},
      {"main.show-login-info", "1"},  // the greeting the service pushes after sign-on
      {"chat.simple-send", "0"},
      {"chat.no-save-history", "0"},
      {"chat.no-face", "0"},
      {"chat.block-stranger", "0"},
      {"quiet.enable", "0"},
      {"quiet.interval", "5"},
      {"notify.block-custom", "1"},
      {"notify.block-im-friend-online", "0"},
      {"notify.block-im-friend-request", "0"},
      {"notify.block-im-friend-chat", "0"},
      {"notify.block-im-friend-status", "0"},
      {"notify.block-im-friend-notify", "0"},
      {"notify.noinput_timeout", "1"},
      {"notify.noinput_timeout_min", "5"},
      {"notify.auto-busy", "1"},
      {"buddytree.show-offline", "1"},
      {"buddytree.headsize", "30"},
      {"skin.color2", "#0895d8"},
      {"skin.alpha", "255"},
      {"skin.image", "-1"},
      {"skin.local_id", "-1"},
  };
  return defaults;
}

// Per-user settings of the old combined file that had no user prefix; given to the next user
// who signs in.
Entries& PendingImports() {
  static Entries pending;
  return pending;
}

// The user id of `text` when it is a plain decimal number, written as the number itself (no
// "+", no leading zeros), so that one file belongs to exactly one key prefix. The chat service
// names its users by negative numbers (the id with a leading "-"); -1 stays the mark of no user.
std::optional<int64_t> ParseUid(const std::string& text) {
  int64_t uid = -1;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), uid);
  if (error != std::errc() || end != text.data() + text.size() || uid == -1 ||
      std::to_string(uid) != text) {
    return std::nullopt;
  }
  return uid;
}

}  // namespace

const std::string* UserConfigManager::DefaultText(const std::string& key) {
  const auto it = Defaults().find(key);
  return it == Defaults().end() ? nullptr : &it->second;
}

bool UserConfigManager::SetUser(const std::string& id) {
  Reset(/*save=*/true);
  const std::optional<int64_t> parsed = ParseUid(id);
  if (!parsed) {
    net::LogLine(net::LogSeverity::kInfo) << "Load userconfig file invalid user id " << id;
    return false;
  }
  uid = *parsed;
  prefix = kUserPrefix + id;
  return Load();
}

bool UserConfigManager::Load() {
  if (uid == -1) {
    net::LogLine(net::LogSeverity::kInfo) << "Load userconfig file invalid user";
    return false;
  }
  std::string common_app_data;
  std::string user_app_data;
  std::string documents;
  if (!jwbase::GetSystemFolders(common_app_data, user_app_data, documents) ||
      user_app_data.empty()) {
    net::LogLine(net::LogSeverity::kInfo) << "Load userconfig file get appdata folder fail";
    return false;
  }
  file = user_app_data + "/Zarn/kerv" + std::to_string(uid) + ".conf";
  const bool loaded = jwbase::UserConfig().Load(file);
  net::LogLine(net::LogSeverity::kInfo)
      << "Load userconfig file " << file << (loaded ? " success" : " failed");
  FillDefaults();
  return loaded;
}

void UserConfigManager::Save() {
  if (uid != -1 && jwbase::UserConfig().IsModified() && !file.empty()) {
    jwbase::UserConfig().SaveTo(file);
  }
}

void UserConfigManager::Reset(bool save) {
  if (save) {
    Save();
  }
  uid = -1;
  prefix.clear();
  file.clear();
  jwbase::UserConfig().Clear();
}

std::string UserConfigManager::MakeKey(const std::string& key) const { return prefix + "." + key; }

bool UserConfigManager::Has(const std::string& key) const {
  return uid != -1 && jwbase::UserConfig().Contains(MakeKey(key));
}

std::string UserConfigManager::GetString(const std::string& key) const {
  return jwbase::UserConfig().GetString(MakeKey(key));
}

bool UserConfigManager::GetBool(const std::string& key) {
  if (uid == -1) {
    return false;
  }
  if (Has(key)) {
    return jwbase::UserConfig().GetBool(MakeKey(key));
  }
  bool fallback = false;
  return DefaultValue(key, fallback) && SetUserValue(key, fallback) && fallback;
}

void UserConfigManager::Remove(const std::string& key) {
  jwbase::UserConfig().RemoveSubtree(MakeKey(key));
}

Entries& UserConfigManager::GetBranch(const std::string& key, Entries& out) const {
  return jwbase::UserConfig().GetBranch(MakeKey(key), out);
}

void UserConfigManager::FillDefaults() {
  if (uid == -1) {
    return;
  }
  for (const auto& [key, text] : Defaults()) {
    if (!Has(key)) {
      SetUserValue(key, text);
    }
  }
}

void UserConfigManager::ApplyImported(UserConfigManager& manager, bool clear) {
  for (const auto& [key, text] : PendingImports()) {
    manager.SetUserValue(key, text);
  }
  if (clear) {
    PendingImports().clear();
  }
}

void UserConfigManager::MigrateOldConfig(const std::string& old_path, const std::string& new_path,
                                         bool delete_old) {
  std::error_code error;
  if (std::filesystem::exists(new_path, error)) {
    if (delete_old) {
      std::filesystem::remove(old_path, error);
    }
    return;
  }
  jwbase::ConfigImpl& imported = jwbase::ImportConfig();
  if (!imported.Load(old_path)) {
    return;
  }
  std::map<std::string, Entries> per_user;  // user id text -> key -> value
  Entries app_settings;
  for (const auto& [key, text] : imported.Entries()) {
    if (key.rfind(kUserPrefix, 0) == 0) {
      const size_t dot = key.find('.');
      if (dot != std::string::npos) {
        const size_t id_begin = sizeof kUserPrefix - 1;
        per_user[key.substr(id_begin, dot - id_begin)].emplace(key.substr(dot + 1), text);
      }
    } else if (Defaults().count(key) != 0) {
      PendingImports()[key] = text;
    } else if (!jwbase::ConfigImpl::IsRuntimeKey(key)) {
      // A run-time key of the old file would overwrite the live value of this process.
      app_settings.emplace(key, text);
    }
  }

  jwbase::ConfigImpl& app = jwbase::AppConfig();
  app.ClearSettings();
  for (const auto& [key, text] : app_settings) {
    app.SetValue(key, text);
  }
  app.SaveTo(new_path);

  for (const auto& [id, settings] : per_user) {
    UserConfigManager user;
    if (!user.SetUser(id) && user.Uid() == -1) {
      continue;  // not a user id: these settings have no file they can safely go to
    }
    (void)user.Load();
    for (const auto& [key, text] : settings) {
      user.SetUserValue(key, text);
    }
    user.Save();
  }
  if (delete_old) {
    std::filesystem::remove(old_path, error);
  }
}

}  // namespace jwtalk
