#include "config/stat_config.h"

#include "config/saturating_add.h"
#include "net/logging.h"
#include "platform/named_mutex.h"

#include <QCoreApplication>

#include <charconv>
#include <filesystem>
#include <map>

namespace jwbase {
namespace {

using Entries = std::map<std::string, std::string>;

constexpr char kStatBranch[] = "stat.";
constexpr char kInfoBranch[] = "info.";
constexpr int64_t kExitFlushTimeoutMs = 2000;

// The count at the head of `text` (an optional sign and digits); 0 when there is none.
int64_t LeadingCount(const std::string& text) {
  int64_t count = 0;
  const char* begin = text.data();
  if (!text.empty() && text.front() == '+') {
    ++begin;
  }
  std::from_chars(begin, text.data() + text.size(), count);
  return count;
}

void ForgetInterval(StatConfigImpl& store) {
  store.RemoveSubtree(kStatBranch);
  store.RemoveSubtree(kInfoBranch);
}

}  // namespace

void StatConfigImpl::Add(const std::string& id, int64_t delta) {
  ConfigImpl::Add(kStatBranch + id, delta);
}

void StatConfigImpl::PostAdd(const std::string& id, int64_t delta) {
  ConfigImpl::PostAdd(kStatBranch + id, delta);
}

StatConfigImpl& StatConfig() {
  static StatConfigImpl store;
  // The counts of the last interval go to the file when the application object is destroyed,
  // at the end of the shutdown, while every store still lives.
  static const bool flush_at_exit = [] {
    qAddPostRoutine([] { (void)FlushStatFile(kExitFlushTimeoutMs); });
    return true;
  }();
  (void)flush_at_exit;
  return store;
}

bool FlushStatFile(int64_t timeout_ms) {
  platform::NamedMutex lock(kStatFileMutexName);
  if (!lock.CreateWait(timeout_ms)) {
    net::LogLine(net::LogSeverity::kInfo) << "save stat get mutex fail!";
    return false;
  }
  const std::string path = AppConfig().GetString("run.stat-file-path");
  if (path.empty()) {
    return false;
  }
  StatConfigImpl& store = StatConfig();
  Entries counters;
  Entries infos;
  store.GetBranch(kStatBranch, counters);
  store.GetBranch(kInfoBranch, infos);

  std::error_code error;
  if (std::filesystem::exists(path, error)) {
    (void)store.Load(path);  // an unreadable file counts as empty and is replaced
  } else {
    ForgetInterval(store);
  }
  for (const auto& [key, text] : counters) {
    int64_t stored = 0;
    if (!store.GetInt64(key, stored)) {
      stored = 0;
    }
    store.SetValue(key, SaturatingAdd(stored, LeadingCount(text)));
  }
  for (const auto& [key, text] : infos) {
    store.SetValue(key, text);
  }
  const bool saved = store.SaveTo(path);

  ForgetInterval(store);
  if (!saved) {
    // Keep this interval's own counts (not the file's) for the next flush.
    for (const auto& entries : {counters, infos}) {
      for (const auto& [key, text] : entries) {
        store.SetValue(key, text);
      }
    }
  }
  return saved;
}

}  // namespace jwbase
