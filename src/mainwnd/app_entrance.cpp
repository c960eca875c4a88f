/*
 * Runs a countdown in 10-second steps that opens an application's link once its delay is over.
 * SetTimedStart or TakeTimedStart arms a step; OnTimer then reports the minutes left and arms the
 * next one. When the delay has passed, a repeating start begins again, while a one-time start
 * stays behind with delay 0.
 */
#include "mainwnd/app_entrance.h"

#include "mainwnd/app_list_parse.h"
#include "ui/time_callback.h"
#include "ui/ui_clock.h"

#include <utility>

namespace jwtalk {

AppEntrance::AppEntrance(const AppListItem& item, std::function<void(const std::string&)> open)
    : name(item.name), link(item.link), icon(item.icon), open_(std::move(open)) {}

AppEntrance::AppEntrance(const AppEntrance& other)
    : node(other.node), name(other.name), link(other.link), icon(other.icon), open_(other.open_) {}

AppEntrance::~AppEntrance() = default;

void AppEntrance::Open() const {
  if (open_) {
    open_(link);
  }
}

void AppEntrance::SetTimedStart(std::uint32_t delay_ms, bool repeat) {
  DropTimedStart();
  if (delay_ms == 0) {
    return;
  }
  timer_ = std::make_unique<TimedStart>();
  timer_->start = ui::TickCount();
  timer_->delay = delay_ms;
  timer_->repeat = repeat;
  ArmStep();
  SigMinutesLeft(delay_ms / kMinuteMs);
}

void AppEntrance::OnTimer() {
  if (!timer_ || timer_->delay == 0) {
    return;
  }
  const std::uint32_t now = ui::TickCount();
  const std::uint32_t elapsed = now - timer_->start;
  const std::uint32_t delay = timer_->delay;
  // A step that comes up to 3 ms early still counts: a delay of 60000 fires from 59997.
  if (elapsed > delay - 4) {
    if (timer_->repeat) {
      ArmStep();
      timer_->start = now;
      SigMinutesLeft(delay / kMinuteMs);
    } else {
      timer_->delay = 0;
      SigMinutesLeft(0);
    }
    // Last: opening may hand the focus to the browser and run the event loop.
    Open();
    return;
  }
  const std::uint32_t left = (delay - elapsed) / kMinuteMs;
  // Rounds up once a minute is broken into: with 290000 ms left of 300000 the division gives 4,
  // and 5 is reported.
  SigMinutesLeft(left == delay / kMinuteMs ? left : left + 1);
  ArmStep();
}

void AppEntrance::TakeTimedStart(AppEntrance& other) {
  if (!other.timer_) {
    return;
  }
  DropTimedStart();
  timer_ = std::make_unique<TimedStart>();
  timer_->start = other.timer_->start;
  timer_->delay = other.timer_->delay;
  timer_->repeat = other.timer_->repeat;
  other.DropTimedStart();
  // The old pending step called the other object's OnTimer, so this object arms its own. A fired
  // one-time start moves over without a step.
  if (timer_->delay != 0) {
    ArmStep();
  }
}

void AppEntrance::ArmStep() {
  ui::SetTimeCallback(&timer_->steps, kStepMs, [this] { OnTimer(); });
}

void AppEntrance::DropTimedStart() { timer_.reset(); }  // its pending step goes with its owner

}  // namespace jwtalk
