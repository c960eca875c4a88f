#pragma once

#include <cstdint>

namespace jwbase {
class ConfigImpl;
}

namespace jwtalk {

// Counts one log-out that took `elapsed_ms` into "stat.logout-0s/1s/2s/5s", the running
// average "stat.logout-avg" and the total "stat.logout-num".
void RecordLogoutTime(jwbase::ConfigImpl& app_config, int elapsed_ms);

// The diagnosis bookkeeping at quit, for runs that tried a log-in: the outcome of this run, then
// at most once per day (and only while no run succeeded since) the flags start over. True when
// they were reset, so that the caller clears the log.
bool UpdateDiagnosisFlags(jwbase::ConfigImpl& app_config, int64_t now_seconds);

}  // namespace jwtalk
