/*
 * Adds up active time: Touch opens a period and re-arms the idle callback, whose Stop adds the
 * elapsed ticks.
 */
#include "ctrls/time_accumulator.h"

#include "ui/time_callback.h"
#include "ui/ui_clock.h"

namespace ctrls {

TimeAccumulator::~TimeAccumulator() { ui::KillTimeCallback(&timer_); }

void TimeAccumulator::Touch() {
  if (start_ == 0) {
    start_ = ui::TickCount();
  }
  ui::SetTimeCallback(&timer_, timeout_, [this] { Stop(); });
}

void TimeAccumulator::Stop() {
  if (start_ == 0) {
    return;
  }
  const uint32_t now = ui::TickCount();
  // A period across which the tick count wrapped adds nothing.
  if (start_ < now) {
    accumulated_ += now - start_;
  }
  start_ = 0;
}

}  // namespace ctrls
