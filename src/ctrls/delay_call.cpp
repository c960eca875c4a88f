/*
 * Delays a callback with two timers, one restarted by each post and one that limits the total
 * wait.
 */
#include "ctrls/delay_call.h"

#include "ui/time_callback.h"

#include <algorithm>

namespace ctrls {

DelayCall::~DelayCall() {
  ui::KillTimeCallback(&timers_, kQuiet);
  ui::KillTimeCallback(&timers_, kDeadline);
}

void DelayCall::Post(int quiet_ms, int max_ms, std::function<void()> callback) {
  callback_ = std::move(callback);
  quiet_pending_ = true;
  ui::SetTimeCallback(&timers_, std::max(quiet_ms, 1), [this] { Fire(kQuiet); }, kQuiet);
  // The deadline is not restarted while pending, so steady posting cannot put the call off
  // forever.
  if (max_ms >= 1 && !deadline_pending_) {
    deadline_pending_ = true;
    ui::SetTimeCallback(&timers_, max_ms, [this] { Fire(kDeadline); }, kDeadline);
  }
}

void DelayCall::Fire(Timer timer) {
  ui::KillTimeCallback(&timers_, timer == kQuiet ? kDeadline : kQuiet);
  quiet_pending_ = false;
  deadline_pending_ = false;
  // Running a copy lets the callback post again, which replaces callback_.
  if (const std::function<void()> run = callback_) {
    run();
  }
}

}  // namespace ctrls
