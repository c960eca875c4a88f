#pragma once

#include <QTimer>

#include <functional>

namespace jwbase {

// The ten-second heartbeat of the process: every 60 ticks (the first at the 61st, 610 s after
// start-up) it writes the statistics file out through `flush_stat_file`, which is handed the
// wait in milliseconds for the statistics file's mutex. UI thread.
class HealthMoniter {
 public:
  explicit HealthMoniter(std::function<void(int wait_ms)> flush_stat_file);

  void OnTimer();  // public for the timer and for tests
  [[nodiscard]] int tick() const { return tick_; }

 private:
  std::function<void(int)> flush_stat_file_;
  int tick_ = 0;
  QTimer timer_;
};

}  // namespace jwbase
