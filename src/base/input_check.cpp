#include "base/input_check.h"

#include "platform/input_monitor.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace jwbase {
namespace {

constexpr int kCheckMs = 1000;

}  // namespace

InputCheck::InputCheck(unsigned minutes)
    : monitor_(std::make_unique<platform::InputMonitor>()),
      idle_source_([this] { return monitor_->IdleMilliseconds(); }),
      threshold_ms_(minutes * 60000u) {
  timer_.setSingleShot(true);
  QObject::connect(&timer_, &QTimer::timeout, [this] { Check(); });
}

InputCheck::~InputCheck() = default;

void InputCheck::Start(int delay_ms) {
  if (delay_ms == 0) {
    Check();
  } else {
    timer_.start(delay_ms);
  }
}

void InputCheck::Stop() { timer_.stop(); }

void InputCheck::Check() {
  // The server counts the idle time itself, so a wrap of any tick counter cannot fake one.
  const std::optional<uint32_t> idle_ms = idle_source_();
  const bool idle = idle_ms.has_value() && *idle_ms >= threshold_ms_;
  if (idle != idle_) {
    SignalIdle(idle);
    idle_ = idle;
  }
  // An active user cannot become idle before the idle time, growing from what was read, reaches
  // the threshold: the next look comes then, on time, and not every second of the minutes
  // before. Idle, or without a display, every second.
  int next_ms = kCheckMs;
  if (!idle && idle_ms.has_value()) {
    next_ms = static_cast<int>(std::clamp<uint64_t>(uint64_t{threshold_ms_} - *idle_ms, kCheckMs,
                                                    std::numeric_limits<int>::max()));
  }
  timer_.setTimerType(next_ms > kCheckMs ? Qt::PreciseTimer : Qt::CoarseTimer);
  timer_.start(next_ms);
}

void InputCheck::SetIdleSourceForTesting(std::function<std::optional<uint32_t>()> source) {
  idle_source_ = std::move(source);
}

}  // namespace jwbase
