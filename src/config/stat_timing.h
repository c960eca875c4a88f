#pragma once

#include "config/config_impl.h"

#include <cstdint>
#include <map>
#include <string>
#include <variant>

namespace jwbase {

// Durations between two marks: one timer per name under "stat-s.", one per object under
// "stat-m.". Only the first measurement of a timer counts. In memory only; UI thread.
class StatTimingImpl : public ConfigImpl {
 public:
  // While `stopped` is false, `ticks` is the start (ms of a monotonic clock); once it is true,
  // the elapsed milliseconds.
  struct Mark {
    int64_t ticks = 0;
    bool stopped = false;
    bool operator==(const Mark&) const = default;
  };
  using ObjectMarks = std::map<const void*, Mark>;
  using Timer = std::variant<Mark, ObjectMarks>;

  // First call starts the timer named `key`, the second stops it; keys not under "stat-s." are
  // ignored.
  void MarkSingle(const std::string& key);
  // The same for one timer per `object` under a "stat-m." key.
  void MarkMulti(const std::string& key, const void* object);
  // Stores `mark` under `key`, replacing what was there.
  void Record(const std::string& key, const Mark& mark);

  [[nodiscard]] const std::map<std::string, Timer>& Timers() const { return timers; }

 private:
  std::map<std::string, Timer> timers;
};

StatTimingImpl& StatTiming();

}  // namespace jwbase
