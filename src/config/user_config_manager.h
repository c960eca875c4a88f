#pragma once

#include "config/config_impl.h"

#include <cstdint>
#include <map>
#include <string>

namespace jwtalk {

// The signed-in user's settings: keys "user-" + id + "." + key in the shared UserConfig store,
// one INFO file per user ("kerv" + id + ".conf" in the configuration folder), a default for
// each of the settings every user has, and the one-time split of the old combined "main.conf".
// Owned by the application core for the life of the process; UI thread only.
class UserConfigManager {
 public:
  UserConfigManager() = default;
  ~UserConfigManager() = default;  // does not save
  UserConfigManager(const UserConfigManager&) = delete;
  UserConfigManager& operator=(const UserConfigManager&) = delete;

  // Saves and forgets the current user, then loads the user `id`. An id that is not a plain
  // decimal number sets no user (so that no two ids share a file) and answers false.
  bool SetUser(const std::string& id);
  // Reloads the user's file and fills in the defaults the user lacks; false when the file is
  // missing or unreadable.
  bool Load();
  // Writes the user's file when the store has changes.
  void Save();
  // Forgets the user (saving first when `save`) and empties the store.
  void Reset(bool save);

  [[nodiscard]] std::string MakeKey(const std::string& key) const;
  [[nodiscard]] bool Has(const std::string& key) const;
  [[nodiscard]] std::string GetString(const std::string& key) const;
  // The stored boolean; a missing key with a boolean default gets that default stored.
  [[nodiscard]] bool GetBool(const std::string& key);

  // The stored value as T; a missing key gets its default stored first. False without a user,
  // without a value or default, or when the text is no T.
  template <class T>
  [[nodiscard]] bool GetUserValue(const std::string& key, T& out) {
    if (uid == -1) {
      return false;
    }
    if (!Has(key)) {
      T fallback;
      if (!DefaultValue(key, fallback) || !SetUserValue(key, fallback)) {
        return false;
      }
    }
    return jwbase::UserConfig().GetValue(MakeKey(key), out);
  }

  // Stores the value for the user (raising the change signal); false without a user.
  template <class T>
  bool SetUserValue(const std::string& key, const T& value) {
    return uid != -1 && jwbase::UserConfig().SetValue(MakeKey(key), value);
  }
  bool SetUserString(const std::string& key, const std::string& value) {
    return SetUserValue(key, value);
  }
  bool SetUserInt(const std::string& key, int value) { return SetUserValue(key, value); }
  void SetString(const std::string& key, const std::string& value) { SetUserValue(key, value); }

  // Removes the key and every key below it, in whole dotted steps.
  void Remove(const std::string& key);
  std::map<std::string, std::string>& GetBranch(const std::string& key,
                                                std::map<std::string, std::string>& out) const;
  // Stores every default the user lacks.
  void FillDefaults();

  [[nodiscard]] int64_t Uid() const { return uid; }
  [[nodiscard]] const std::string& File() const { return file; }

  // Hands the per-user settings found without a user prefix in the old file to `manager`'s
  // user, overwriting; forgets them when `clear`.
  static void ApplyImported(UserConfigManager& manager, bool clear);

  // Splits the old combined file `old_path` into the application file `new_path` and the
  // per-user files, unless `new_path` exists already; removes `old_path` when `delete_old`.
  static void MigrateOldConfig(const std::string& old_path, const std::string& new_path,
                               bool delete_old);

 private:
  // The default of `key` converted to T; false when there is none or it is no T.
  template <class T>
  static bool DefaultValue(const std::string& key, T& out) {
    const std::string* text = DefaultText(key);
    return text != nullptr && boost::conversion::try_lexical_convert(*text, out);
  }
  static const std::string* DefaultText(const std::string& key);

  int64_t uid = -1;  // -1: no user
  std::string prefix;
  std::string file;
};

}  // namespace jwtalk
