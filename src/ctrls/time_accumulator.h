#pragma once

#include <QObject>

#include <cstdint>

namespace ctrls {

// How long the user is active in a window: each Touch extends the active period by the idle
// time-out; a period ends that long after the last touch. Only whole periods count. UI thread.
class TimeAccumulator {
 public:
  explicit TimeAccumulator(int idle_timeout_ms = 10000) : timeout_(idle_timeout_ms) {}
  ~TimeAccumulator();
  TimeAccumulator(const TimeAccumulator&) = delete;
  TimeAccumulator& operator=(const TimeAccumulator&) = delete;

  void Touch();
  void Stop();
  [[nodiscard]] uint32_t accumulated_ms() const { return accumulated_; }

 private:
  QObject timer_;  // owns the idle callback
  uint32_t start_ = 0;
  uint32_t accumulated_ = 0;
  int timeout_;
};

}  // namespace ctrls
