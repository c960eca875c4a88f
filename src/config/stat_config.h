#pragma once

#include "config/config_impl.h"

#include <cstdint>
#include <string>

namespace jwbase {

// Usage counters ("stat." + item id, a decimal count) and info values ("info." + name) gathered
// since the last merge into the statistics file. UI thread, like every store; other threads
// post their counts with PostAdd.
class StatConfigImpl : public ConfigImpl {
 public:
  // Adds `delta` to the counter "stat." + `id`.
  void Add(const std::string& id, int64_t delta);
  // Any thread: Add on the UI thread.
  void PostAdd(const std::string& id, int64_t delta);
};

// The process-wide store. Its counts of the last interval are flushed when the application
// object (QCoreApplication) is destroyed.
StatConfigImpl& StatConfig();

// Name of the lock that every client process takes around the statistics file.
inline constexpr char kStatFileMutexName[] = "jwtalk_statfile_operate";

// Adds the counts gathered since the last flush to the statistics file ("run.stat-file-path"
// of AppConfig) under the cross-process lock, waiting up to `timeout_ms` for it (-1: no limit),
// and starts the next interval from zero. Counts that could not be written stay in the store for
// the next flush. UI thread; blocks while another process holds the lock.
bool FlushStatFile(int64_t timeout_ms);

}  // namespace jwbase
