#include "base/input_check.h"

#include "platform/input_monitor.h"

namespace jwbase {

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
  timer_.start(1000);
}

void InputCheck::SetIdleSourceForTesting(std::function<std::optional<uint32_t>()> source) {
  idle_source_ = std::move(source);
}

}  // namespace jwbase
