#pragma once

#include "net/sigslot.h"

#include <boost/lexical_cast.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace jwbase {

class ConfigSecrets;
class ThreadMailbox;

// A flat store of text values under dotted keys ("main.hot-key"), loaded from and saved to INFO
// files, that raises `changed` whenever it sets a key outside the run-time keys. Lives on the
// UI thread, which creates it and makes every call; other threads hand their updates over with
// PostAdd. Keys that contain "run." are run-time keys: stored and read like the others, but
// never signalled, never saved, and kept in memory when a file is loaded.
class ConfigImpl {
 public:
  ConfigImpl();
  ~ConfigImpl();  // erases every key, then the signal disconnects its slots
  ConfigImpl(const ConfigImpl&) = delete;
  ConfigImpl& operator=(const ConfigImpl&) = delete;

  // Raised by SetValue for every key outside the run-time keys, also when the text is unchanged,
  // before the store marks itself modified.
  sigslot::signal2<const std::string&, const std::string&> changed;

  [[nodiscard]] static bool IsRuntimeKey(const std::string& key);

  // The stored text, or the empty text when the key is missing.
  [[nodiscard]] std::string GetString(const std::string& key) const;
  // True only for the texts "1" and "true".
  [[nodiscard]] bool GetBool(const std::string& key) const;
  [[nodiscard]] bool Contains(const std::string& key) const;

  // Converts the whole stored text to T (no blanks skipped); false, with `out` untouched, when
  // the key is missing or the text is no T.
  template <class T>
  [[nodiscard]] bool GetValue(const std::string& key, T& out) const {
    const auto it = values.find(key);
    T converted;
    if (it == values.end() || !boost::conversion::try_lexical_convert(it->second, converted)) {
      return false;
    }
    out = std::move(converted);
    return true;
  }
  [[nodiscard]] bool GetInt64(const std::string& key, int64_t& out) const {
    return GetValue(key, out);
  }

  // Stores `value` as text (decimal for numbers, "1"/"0" for bool), then signals as above.
  // False, storing nothing, when the value does not convert.
  template <class T>
  bool SetValue(const std::string& key, const T& value) {
    std::string text;
    if (!boost::conversion::try_lexical_convert(value, text)) {
      return false;
    }
    StoreText(key, std::move(text));
    return true;
  }
  bool SetValue(const std::string& key, const char* value);  // false for a null text

  // Adds `delta` to the key's number; a missing or non-numeric value counts as 0.
  void Add(const std::string& key, int64_t delta);
  // Any thread: runs Add on the UI thread, in posting order. Dropped if the store is gone first.
  void PostAdd(std::string key, int64_t delta);

  // Erases every key whose text begins with `prefix` ("" erases all): "user-1." takes
  // "user-1.x" but not "user-10.x" nor "user-1"; "notify.block-status" takes
  // "notify.block-status2" too. No signal, `modified` unchanged.
  void RemoveBranch(const std::string& prefix);
  // Erases `prefix` and every key below it in whole dotted steps: "user-1" takes "user-1" and
  // "user-1.x" but not "user-12.x"; "stat." takes "stat.a". No signal, `modified` unchanged.
  void RemoveSubtree(const std::string& prefix);

  // Fills `out` afresh with the entries whose key is `prefix` followed by a printable character
  // ("!" to "~"), keys whole; answers `out`.
  std::map<std::string, std::string>& GetBranch(const std::string& prefix,
                                                std::map<std::string, std::string>& out) const;

  // Every entry in key order.
  [[nodiscard]] const std::map<std::string, std::string>& Entries() const { return values; }

  // Erases every entry but the run-time keys and clears `modified`.
  void ClearSettings();
  // Erases every entry; `modified` stays as it is.
  void Clear() { values.clear(); }

  // Replaces the settings by the file's (the run-time keys in memory stay and win over the
  // file's). False when the file cannot be opened or parsed or yields no entry. A secret the
  // file keeps in the keyring arrives later, once the keyring answers (unless the key was set
  // or the store loaded again meanwhile).
  [[nodiscard]] bool Load(const std::string& path);

  // Writes every key but the run-time keys to `path`, replacing the file only once the new one
  // is complete; two attempts 80 ms apart. Secrets go to the keyring, which takes them after
  // the call returns. The store is left as it is.
  bool SaveTo(const std::string& path) const;

  // When modified, saves to "run.config-file" of this store (only the application store has it).
  void Save() const;

  [[nodiscard]] bool IsModified() const { return modified; }
  // True while the keyring has answers for this store still to come.
  [[nodiscard]] bool SecretsPending() const;

 private:
  void StoreText(const std::string& key, std::string text);
  [[nodiscard]] bool OnOwnThread() const;
  // Asks the keyring for the secret of `key` that the file at `path` keeps there.
  void FetchSecret(const std::string& path, const std::string& key);

  std::map<std::string, std::string> values;  // byte-wise key order
  bool modified = false;                      // set by a signalled SetValue, cleared by Load
  int loads_ = 0;  // Load calls so far: a secret answered for an earlier load is dropped
  std::unique_ptr<ConfigSecrets> secrets_;  // its answers die with the store
  // Lives on the creating (UI) thread and carries PostAdd calls there; calls still queued when
  // it is destroyed are dropped with it.
  std::unique_ptr<ThreadMailbox> ui_mailbox_;
};

// The process-wide stores, each made on the first call (on the UI thread, at start-up) and
// destroyed at exit in the reverse order of creation.
ConfigImpl& AppConfig();          // application settings and run-time keys; "mainsys.conf"
ConfigImpl& UserConfig();         // the signed-in user's settings (UserConfigManager)
ConfigImpl& ImportConfig();       // the old combined "main.conf", read once for migration
ConfigImpl& RestCounterConfig();  // REST request counters, never saved

}  // namespace jwbase
