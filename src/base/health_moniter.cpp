/*
 * Counts timer ticks and triggers a periodic flush of the statistics.
 */
#include "base/health_moniter.h"

#include <QtGlobal>

namespace jwbase {

HealthMoniter::HealthMoniter(std::function<void(int wait_ms)> flush_stat_file)
    : flush_stat_file_(std::move(flush_stat_file)) {
  QObject::connect(&timer_, &QTimer::timeout, [this] { OnTimer(); });
  timer_.start(10000);
}

void HealthMoniter::OnTimer() {
  if (tick_ == 60) {
    qDebug("flush statinfo");
    if (flush_stat_file_) {
      flush_stat_file_(2000);
    }
  }
  // Runs 0, 1 to 60, then 1 again, so 0 occurs only once.
  tick_ = tick_ % 60 + 1;
}

}  // namespace jwbase
