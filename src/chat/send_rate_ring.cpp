/*
 * Checks the oldest recorded send against the window; Record overwrites that entry and steps to
 * the next oldest.
 */
#include "chat/send_rate_ring.h"

#include "base/tick_clock.h"

#include <utility>

namespace jwtalk {

SendRateRing::SendRateRing(Clock clock) : clock_(std::move(clock)) {
  ticks_.fill(Now() - kWindowMs);
}

uint32_t SendRateRing::Now() const { return clock_ ? clock_() : jwbase::TickCount(); }

bool SendRateRing::MaySend() const {
  // After sends at 0, 100, 200, 300 and 400 this turns true at 3000.
  return static_cast<int32_t>(Now() - (ticks_[index_] + kWindowMs)) >= 0;
}

void SendRateRing::Record() {
  ticks_[index_] = Now();
  index_ = (index_ + 1) % kEntries;
}

}  // namespace jwtalk
