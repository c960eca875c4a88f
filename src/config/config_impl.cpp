/*
 * Keeps settings as one sorted map of dotted keys and converts it to and from the nested tree of
 * an INFO file. Every SetValue ends in StoreText, which stores, signals and marks the store
 * modified. Load clears the settings, flattens the tree into the map and asks the keyring for
 * secrets, whose answers arrive later; SaveTo rebuilds the tree and hands the text to
 * ReplaceFileContents. The run-time key test decides what is signalled, saved and kept across a
 * load.
 */
#include "config/config_impl.h"

#include "base/thread_mailbox.h"
#include "config/config_file.h"
#include "config/config_secrets.h"
#include "config/saturating_add.h"
#include "net/logging.h"

#include <QThread>

#include <boost/property_tree/info_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <cassert>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

namespace jwbase {
namespace {

namespace pt = boost::property_tree;

constexpr int kSaveAttempts = 2;
constexpr auto kSaveRetryPause = std::chrono::milliseconds(80);

// Inserts `node`'s children below `prefix` in document order; the first occurrence of a path
// wins. Answers how many paths the file held, duplicates included.
size_t Flatten(const pt::ptree& node, const std::string& prefix,
               std::map<std::string, std::string>& values) {
  size_t paths = 0;
  for (const auto& [key, child] : node) {
    const std::string path = prefix + key;
    // Keys already in the map are not overwritten, which is also how run-time keys in memory win
    // over the file's. Inner nodes get an entry too: "a { b { c 1 } }" yields "a.b" with an empty
    // text and "a.b.c" with "1", two paths.
    values.emplace(path, child.data());
    paths += 1 + Flatten(child, path + ".", values);
  }
  return paths;
}

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

ConfigImpl::ConfigImpl()
    : secrets_(std::make_unique<ConfigSecrets>()), ui_mailbox_(std::make_unique<ThreadMailbox>()) {}

ConfigImpl::~ConfigImpl() {
  values.clear();
  changed.disconnect_all();
}

bool ConfigImpl::SecretsPending() const { return secrets_->Busy(); }

bool ConfigImpl::IsRuntimeKey(const std::string& key) {
  return key.find("run.") != std::string::npos;
}

// The mailbox belongs to the thread that built the store, so whichever thread constructs it is the
// one StoreText and Load insist on.
bool ConfigImpl::OnOwnThread() const { return ui_mailbox_->thread() == QThread::currentThread(); }

std::string ConfigImpl::GetString(const std::string& key) const {
  const auto it = values.find(key);
  return it == values.end() ? std::string() : it->second;
}

bool ConfigImpl::GetBool(const std::string& key) const {
  const auto it = values.find(key);
  return it != values.end() && (it->second == "1" || it->second == "true");
}

bool ConfigImpl::Contains(const std::string& key) const { return values.count(key) != 0; }

bool ConfigImpl::SetValue(const std::string& key, const char* value) {
  // Must be tested before the call below, which builds a std::string and may not be given null.
  if (value == nullptr) {
    return false;
  }
  StoreText(key, value);
  return true;
}

void ConfigImpl::StoreText(const std::string& key, std::string text) {
  assert(OnOwnThread());
  auto& stored = values[key];
  stored = std::move(text);
  if (!IsRuntimeKey(key)) {
    // A copy: a slot may set this key again and so change the stored text under us.
    const std::string signalled = stored;
    changed(key, signalled);
    modified = true;
  }
}

void ConfigImpl::Add(const std::string& key, int64_t delta) {
  int64_t count = 0;
  if (!GetInt64(key, count)) {
    count = 0;
  }
  // Goes through SetValue, so a count signals and marks the store modified like any setting. A
  // stored 9223372036854775807 plus 1 stays as it is.
  SetValue(key, SaturatingAdd(count, delta));
}

void ConfigImpl::PostAdd(std::string key, int64_t delta) {
  ui_mailbox_->Post([this, key = std::move(key), delta] { Add(key, delta); });
}

void ConfigImpl::RemoveBranch(const std::string& prefix) {
  // In byte-wise order the keys sharing a prefix lie side by side, starting at lower_bound, so the
  // loop may stop at the first key without it.
  auto it = values.lower_bound(prefix);
  while (it != values.end() && StartsWith(it->first, prefix)) {
    it = values.erase(it);
  }
}

void ConfigImpl::RemoveSubtree(const std::string& prefix) {
  const bool prefix_ends_step = !prefix.empty() && prefix.back() == '.';
  for (auto it = values.lower_bound(prefix); it != values.end() && StartsWith(it->first, prefix);) {
    const std::string& key = it->first;
    // For "user-1" the character at index 6 decides: "user-1.x" has a dot there and goes,
    // "user-10.x" has "0" and stays. Others are stepped over rather than ending the loop, since
    // "user-1-a" sorts before "user-1.x".
    if (key.size() == prefix.size() || prefix_ends_step || key[prefix.size()] == '.') {
      it = values.erase(it);
    } else {
      ++it;
    }
  }
}

std::map<std::string, std::string>& ConfigImpl::GetBranch(
    const std::string& prefix, std::map<std::string, std::string>& out) const {
  out.clear();
  for (auto it = values.lower_bound(prefix); it != values.end() && StartsWith(it->first, prefix);
       ++it) {
    if (it->first.size() > prefix.size()) {
      const char next = it->first[prefix.size()];
      if (next >= '!' && next <= '~') {
        out.insert(*it);
      }
    }
  }
  return out;
}

void ConfigImpl::ClearSettings() {
  std::erase_if(values, [](const auto& entry) { return !IsRuntimeKey(entry.first); });
  modified = false;
}

bool ConfigImpl::Load(const std::string& path) {
  assert(OnOwnThread());
  // Comes before the file is opened, so a failed load leaves only the run-time keys.
  ClearSettings();
  // Counted before any early return, so that even a failed load makes earlier keyring answers
  // stale.
  ++loads_;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return false;
  }
  SkipByteOrderMark(in);
  if (!in) {
    return false;
  }
  pt::ptree tree;
  try {
    pt::read_info(in, tree);
  } catch (const pt::ptree_error&) {
    return false;
  }
  size_t paths = 0;
  for (const auto& [key, node] : tree) {
    // The top-level node itself gets no entry, only what lies below it; a file of nothing but
    // top-level values yields 0 paths and Load answers false.
    paths += Flatten(node, key + ".", values);
  }
  for (auto it = values.begin(); it != values.end();) {
    if (!IsSecretKey(it->first) || it->second.empty()) {
      ++it;
    } else if (it->second != kKeyringReference) {
      // A file of an earlier version held the secret in clear: the next save moves it.
      modified = true;
      ++it;
    } else {
      // Asked before the erase, because it->first goes with the entry. The entry has to go, since
      // an answer is dropped when the key is present.
      FetchSecret(path, it->first);
      it = values.erase(it);  // until the keyring answers
    }
  }
  return paths > 0;
}

void ConfigImpl::FetchSecret(const std::string& path, const std::string& key) {
  // Captures the load number of the moment: a secret asked for during load 3 is dropped once
  // loads_ is 4. An accepted one enters the map directly, with no signal and no change to
  // `modified`.
  secrets_->Lookup(path, key, [this, path, key, load = loads_](std::optional<std::string> secret) {
    if (load != loads_ || values.count(key) != 0) {
      return;  // loaded again, or set by the user meanwhile: the answer is out of date
    }
    if (secret) {
      values.emplace(key, std::move(*secret));
    } else {
      net::LogLine(net::LogSeverity::kError)
          << "Load Config error," << path << ": the keyring holds no value of " << key;
    }
  });
}

bool ConfigImpl::SaveTo(const std::string& path) const {
  // A secret is never written in clear: the file holds the keyring's reference, and the
  // keyring (or, failing it, its 0600 file) the secret.
  std::set<std::string> secrets_in_file;
  for (const auto& [key, value] : values) {
    if (IsSecretKey(key) && !value.empty()) {
      // Handed over once, ahead of the attempts, so a retry only writes the file again.
      secrets_->Store(path, key, value);
      secrets_in_file.insert(key);
    }
  }
  for (int attempt = 1; attempt <= kSaveAttempts; ++attempt) {
    if (attempt > 1) {
      std::this_thread::sleep_for(kSaveRetryPause);
    }
    try {
      pt::ptree tree;
      for (const auto& [key, value] : values) {
        if (IsRuntimeKey(key)) {
          continue;
        }
        const bool secret = secrets_in_file.count(key) != 0;
        tree.put(pt::ptree::path_type(key, '.'), secret ? std::string(kKeyringReference) : value);
      }
      std::ostringstream text;
      pt::write_info(text, tree);
      if (ReplaceFileContents(path, text.str())) {
        return true;
      }
      // Copied at once, because logging may change errno before the message is built.
      const int error = errno;
      net::LogLine(net::LogSeverity::kError)
          << "Save Config error," << path << ": " << std::strerror(error);
    } catch (const pt::ptree_error& e) {
      net::LogLine(net::LogSeverity::kError) << "Save Config error," << e.what();
    }
  }
  return false;
}

void ConfigImpl::Save() const {
  // Saving does not clear the flag, so a later call writes the file again.
  if (!modified) {
    return;
  }
  const std::string path = GetString("run.config-file");
  if (!path.empty()) {
    SaveTo(path);
  }
}

ConfigImpl& AppConfig() {
  static ConfigImpl store;
  return store;
}

ConfigImpl& UserConfig() {
  static ConfigImpl store;
  return store;
}

ConfigImpl& ImportConfig() {
  static ConfigImpl store;
  return store;
}

ConfigImpl& RestCounterConfig() {
  static ConfigImpl store;
  return store;
}

}  // namespace jwbase
