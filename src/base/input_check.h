#pragma once

#include "net/sigslot.h"

#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace platform {
class InputMonitor;
}

namespace jwbase {

// Polls how long the user has not touched keyboard or mouse, and signals when the user becomes
// idle (after the threshold) or active again: while idle every second, while active when the
// threshold can first be reached. UI thread.
class InputCheck {
 public:
  explicit InputCheck(unsigned minutes);
  ~InputCheck();

  // 0 checks at once; otherwise the first check comes after `delay_ms`.
  void Start(int delay_ms);
  void Stop();
  void set_threshold_ms(uint32_t threshold_ms) { threshold_ms_ = threshold_ms; }
  [[nodiscard]] uint32_t threshold_ms() const { return threshold_ms_; }

  // One check: emits on a change and schedules the next. Public for the timer and for tests.
  void Check();

  // Test hook: where the idle time comes from (nullopt: not available, counts as active).
  void SetIdleSourceForTesting(std::function<std::optional<uint32_t>()> source);
  // The wait before the next check; -1 when none is scheduled.
  [[nodiscard]] int next_check_ms_for_testing() const {
    return timer_.isActive() ? timer_.interval() : -1;
  }

  sigslot::signal1<bool> SignalIdle;

 private:
  std::unique_ptr<platform::InputMonitor> monitor_;
  std::function<std::optional<uint32_t>()> idle_source_;
  QTimer timer_;
  uint32_t threshold_ms_;
  bool idle_ = false;
};

}  // namespace jwbase
