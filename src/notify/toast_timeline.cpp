/*
 * Drives one toast from fade-in to close with timers that hang on timers_. The finished fade-in is
 * treated like a mouse leave, which arms the slide or, on the last page, starts the fade-out. A
 * slide shows the next page and arms the next slide, until the last page fades out. The pointer,
 * the focus and a busy page hold this up, and stopped_ keeps a late mouse leave from starting it
 * again.
 */
#include "notify/toast_timeline.h"

#include "config/config_impl.h"
#include "net/logging.h"
#include "ui/ui_clock.h"

#include <algorithm>
#include <string>

namespace jwtalk {

namespace {

constexpr int kSlideTimer = 1;
constexpr int kLeaveTimer = 2;
// While the focus or the pointer keeps the last page up, the leave is checked this often.
constexpr int kLeaveRecheckMs = 300;

// An absent key and a value of 0 or less both give the fallback, so a setting cannot bring in a
// zero step count or delay.
int SettingOr(const std::string& key, int fallback) {
  int value = 0;
  if (!jwbase::AppConfig().GetValue(key, value) || value < 1) {
    return fallback;
  }
  return value;
}

}  // namespace

ToastTimeline::Timing ToastTimeline::Timing::FromSettings(int fade_out_wait_default_s) {
  Timing t;
  t.fade_steps = SettingOr("notify.fade-in-step", t.fade_steps);
  t.fade_delay_ms = SettingOr("notify.fade-in-delay", t.fade_delay_ms);
  t.fade_out_wait_s = SettingOr("notify.fadeout-delay", fade_out_wait_default_s);
  // One key sets both first delays; without it they keep separate defaults, 5000 after an added
  // record and 2000 after a leave.
  t.first_slide_after_add_ms = SettingOr("notify.auto-slide", t.first_slide_after_add_ms);
  t.first_slide_after_leave_ms = SettingOr("notify.auto-slide", t.first_slide_after_leave_ms);
  t.slide_interval_ms = SettingOr("notify.slide-interval", t.slide_interval_ms);
  return t;
}

ToastTimeline::ToastTimeline(ToastPages& pages, Timing timing)
    : pages_(pages), timing_(timing), shown_at_(ui::TickCount()) {}

// The timer callbacks capture this, so none may outlive the object.
ToastTimeline::~ToastTimeline() { ui::KillAllTimeCallbacks(&timers_); }

void ToastTimeline::Start() { FadeIn(timing_.fade_steps, timing_.fade_delay_ms); }

void ToastTimeline::OnPageShown(int index) {
  net::LogLine(net::LogSeverity::kVerbose) << "SetCurrent:" << index;
  shown_at_ = ui::TickCount();
}

bool ToastTimeline::IsOnLastPage() const {
  return pages_.CurrentPage() + 1 >= pages_.PageCount();
}

bool ToastTimeline::IsSlideArmed() const { return ui::ExistsTimeCallback(&timers_, kSlideTimer); }

void ToastTimeline::OnRecordAdded() {
  StopFade();
  if (pages_.IsMouseInside()) {
    return;
  }
  const int records = pages_.PageCount();
  const int current = pages_.CurrentPage();
  // With 4 records and page 2 on view, that page was the last one until now, so no further slide
  // was due and one has to be armed here.
  if (records == 2 || records - 2 == current) {
    const uint32_t elapsed = ui::TickCount() - shown_at_;
    // Time already on view counts: with 5000 set, a page shown 3000 ms ago leaves 2000, and one
    // shown 7000 ms ago gives 0. The unsigned subtraction stays right when the tick count wraps.
    const int64_t left = int64_t{timing_.first_slide_after_add_ms} - int64_t{elapsed};
    ArmSlide(static_cast<int>(std::max<int64_t>(left, 0)));
    net::LogLine(net::LogSeverity::kVerbose) << "DataAdded(KillSet): " << records
                                             << " idx:" << current << "elapsed:" << elapsed;
  } else {
    net::LogLine(net::LogSeverity::kVerbose) << "DataAdded:" << records << " idx:" << current;
  }
}

void ToastTimeline::OnUserPaged() { ui::KillTimeCallback(&timers_, kSlideTimer); }

void ToastTimeline::OnMouseEnter() { StopFade(); }

void ToastTimeline::OnMouseLeave() {
  if (stopped_) {
    return;
  }
  if (!IsOnLastPage()) {
    ArmSlide(timing_.first_slide_after_leave_ms);
    return;
  }
  if (pages_.HasFocusInside() || pages_.IsMouseInside()) {
    ui::SetTimeCallback(&timers_, kLeaveRecheckMs, [this] { OnMouseLeave(); }, kLeaveTimer);
    return;
  }
  if (!pages_.IsBusy()) {
    StartFadeOut();
  }
}

void ToastTimeline::Stop() {
  stopped_ = true;
  CancelFade();
  ui::KillAllTimeCallbacks(&timers_);
}

void ToastTimeline::ArmSlide(int delay_ms) {
  ui::SetTimeCallback(&timers_, delay_ms, [this] { OnSlideTimer(); }, kSlideTimer);
}

void ToastTimeline::OnSlideTimer() {
  if (pages_.IsMouseInside() || pages_.IsBusy()) {
    return;  // leaving the window arms the slide again
  }
  if (pages_.HasFocusInside()) {
    ArmSlide(timing_.slide_interval_ms);
    return;
  }
  if (!IsOnLastPage()) {
    if (pages_.IsPriorityOnView()) {
      return;
    }
    pages_.ShowPage(pages_.CurrentPage() + 1);
    // ShowPage may have closed the toast and called Stop; arming now would bring a timer back.
    if (!stopped_) {
      ArmSlide(timing_.slide_interval_ms);
    }
    return;
  }
  StartFadeOut();
}

void ToastTimeline::StartFadeOut() {
  FadeOut(timing_.fade_out_wait_s, timing_.fade_steps, timing_.fade_delay_ms);
}

}  // namespace jwtalk
