/*
 * Runs time-driven animations on controls and supplies their easing curves. Start sets a repeating
 * callback whose Tick works out the step from the clock and hands it to the virtual Step, where a
 * subclass moves a rectangle or a scroll bar. A registry ties controls to their animators, so they
 * can be listed and deleted per control. Tick may delete the animator, so a caller of Start must
 * not count on it still being there.
 */
#include "ctrls/animator.h"

#include "ui/time_callback.h"
#include "ui/ui_clock.h"

#include <QScrollBar>
#include <QWidget>

#include <algorithm>
#include <unordered_map>

namespace ctrls {
namespace {

// Control -> its animators; one entry per living animator.
std::unordered_multimap<const QWidget*, Animator*>& Registry() {
  static std::unordered_multimap<const QWidget*, Animator*> registry;
  return registry;
}

// Shared by the bound bars, so a scroll on one soon after a scroll on another counts as a quick
// one.
uint32_t last_bound_scroll = 0;  // time of the last scroll of any bound scroll bar

}  // namespace

// Two parabolas that meet halfway; steps must not be 0. From 0 to 100 in 10 steps, step 5 gives 2
// * 100 * 25 / 100 = 50 and step 8 gives 100 - 2 * 100 * 4 / 100 = 92.
int EaseInOut(int from, int to, int step, int steps) {
  const int64_t d = to - from;
  const int64_t s2 = int64_t{steps} * steps;
  if (2 * step <= steps) {
    return static_cast<int>(from + 2 * d * step * step / s2);
  }
  const int64_t rest = steps - step;
  return static_cast<int>(to - 2 * d * rest * rest / s2);
}

// Above 4 steps the curve reaches `to` at n = steps - 3, then overshoots by a shrinking amount.
// From 0 to 600 in 10 steps, n is 7: step 7 gives 600, step 8 gives 600 + 600 / 49 = 612, step 9
// gives 606 and step 10 gives 600.
int EaseMotion(int from, int to, int step, int steps) {
  if (steps <= 4) {
    return EaseInOut(from, to, step, steps);
  }
  if (step == steps) {
    return to;
  }
  const int n = steps - 3;
  if (step > n) {
    return to + (to - from) / ((step - n) * n * n);
  }
  return EaseInOut(from, to, step, n);
}

Animator::Animator(QWidget* control) : control_(control) {
  Registry().emplace(control, this);
  if (control != nullptr) {
    // The control's destruction takes its animators with it, before any of them could step.
    connect(control, &QObject::destroyed, this, [this] { delete this; });
  }
}

Animator::~Animator() {
  // The callback holds a bare `this`, so it has to go with the object.
  ui::KillTimeCallback(this);
  auto [begin, end] = Registry().equal_range(control_.data());
  for (auto it = begin; it != end; ++it) {
    if (it->second == this) {
      Registry().erase(it);
      return;
    }
  }
  // The control is already gone (QPointer cleared): find the entry by value.
  for (auto it = Registry().begin(); it != Registry().end(); ++it) {
    if (it->second == this) {
      Registry().erase(it);
      return;
    }
  }
}

void Animator::SetParams(int period_ms, int steps) {
  period_ = period_ms > 0 ? period_ms : 100;
  steps_ = steps > 0 ? steps : 1;
}

bool Animator::IsRunning() const { return ui::ExistsTimeCallback(this); }

void Animator::Start() {
  ui::KillTimeCallback(this);
  start_ = ui::TickCount();
  step_ = -1;
  // Set before the first Tick: that Tick may delete this object, and the destructor then removes
  // the callback.
  ui::SetTimeCallback(this, -period_, [this] { Tick(); });
  Tick();
}

void Animator::Stop(bool finish) {
  ui::KillTimeCallback(this);
  step_ = steps_;
  if (finish && WhenFinish) {
    WhenFinish();
  }
}

void Animator::Tick() {
  ++step_;
  const uint32_t now = ui::TickCount();
  // Skips steps whose time has passed. With start 1000 and period 100, a tick for step 1 that
  // comes at 1350 moves on to step 3, since 1300 < 1350 but 1400 is not.
  while (static_cast<uint32_t>((step_ + 1) * period_) + start_ < now) {
    ++step_;
  }
  step_ = std::min(step_, steps_);
  // Ends the run without WhenFinish, and deletes even when auto-delete is off.
  if (GetCtrl() == nullptr || !NeedsStep()) {
    delete this;
    return;
  }
  if (step_ == 0 && WhenStart) {
    WhenStart();
  }
  if (step_ < steps_) {
    if (WhenStep) {
      WhenStep(GetCtrl(), step_, steps_);
    }
    Step();
    return;
  }
  if (WhenFinish) {
    QPointer<Animator> alive(this);
    WhenFinish();
    if (alive.isNull()) {
      return;  // the finish handler deleted it
    }
  }
  if (auto_delete_) {
    delete this;
  } else {
    ui::KillTimeCallback(this);
    step_ = -1;
  }
}

void DeleteAnimatorsOf(const QWidget* control, const Animator* spare) {
  // Loops over a copy, because each delete erases its entry from the registry.
  for (Animator* animator : AnimatorsOf(control)) {
    if (animator != spare) delete animator;
  }
}

std::vector<Animator*> AnimatorsOf(const QWidget* control) {
  std::vector<Animator*> found;
  auto [begin, end] = Registry().equal_range(control);
  for (auto it = begin; it != end; ++it) {
    found.push_back(it->second);
  }
  std::reverse(found.begin(), found.end());  // the multimap keeps the newest first
  return found;
}

MotionAnimator::MotionAnimator(QWidget* control, Easing easing)
    : Animator(control), easing_(std::move(easing)) {
  if (control != nullptr) {
    // While the two are equal there is nothing to animate, and the first Tick deletes the
    // animator.
    from = target = control->geometry();
  }
}

bool MotionAnimator::NeedsStep() const { return GetCtrl() != nullptr && from != target; }

void MotionAnimator::Step() {
  const int s = step();
  const int n = steps();
  // Edges as the framework keeps them: right and bottom lie just outside the rectangle.
  const int left = easing_(from.left(), target.left(), s, n);
  const int top = easing_(from.top(), target.top(), s, n);
  const int right = easing_(from.x() + from.width(), target.x() + target.width(), s, n);
  const int bottom = easing_(from.y() + from.height(), target.y() + target.height(), s, n);
  QWidget* control = GetCtrl();
  control->setGeometry(left, top, right - left, bottom - top);
  control->update();
}

ScrollBarPosAnimator::ScrollBarPosAnimator(QScrollBar* bar, Easing easing)
    : Animator(bar), easing_(std::move(easing)) {
  // The base constructor has already registered this object, so the loop must pass over it.
  for (Animator* other : AnimatorsOf(bar)) {
    if (other != this && dynamic_cast<ScrollBarPosAnimator*>(other) != nullptr) {
      delete other;
    }
  }
  if (bar != nullptr) {
    total_ = bar->maximum();
    page_ = bar->pageStep();
    from = target = position_ = bar->value();
  }
}

QScrollBar* ScrollBarPosAnimator::Bar() const {
  // Qualified on purpose: the GetCtrl override calls Bar, so a virtual call would recurse without
  // end.
  return qobject_cast<QScrollBar*>(Animator::GetCtrl());
}

QWidget* ScrollBarPosAnimator::GetCtrl() const { return Bar(); }

bool ScrollBarPosAnimator::NeedsStep() const {
  const QScrollBar* bar = Bar();
  if (bar == nullptr) {
    return false;
  }
  // Unbound, a range, page or position changed by anyone else ends the glide; bound, these checks
  // are off.
  return total_ < 0 ||
         (bar->maximum() == total_ && bar->pageStep() == page_ && bar->value() == position_);
}

void ScrollBarPosAnimator::Step() {
  QScrollBar* bar = Bar();
  const bool bound = total_ < 0;
  if (bound) {
    // setValue emits valueChanged at once; -2 keeps OnScroll from taking it for the user's scroll.
    page_ = -2;
  }
  bar->setValue(easing_(from, target, step(), steps()));
  if (bound) {
    page_ = -1;
  }
  // Read back, because the bar clamps the value to its range.
  position_ = bar->value();
}

void ScrollBarPosAnimator::Bind() {
  // Auto-delete stays as it was: when on, the animator goes after its first glide and the binding
  // with it.
  total_ = -1;
  page_ = -1;
  hold_ = false;
  if (QScrollBar* bar = Bar()) {
    position_ = bar->value();
    connect(bar, &QScrollBar::valueChanged, this, [this] { OnScroll(); });
  }
}

void ScrollBarPosAnimator::OnScroll() {
  QScrollBar* bar = Bar();
  if (page_ != -1 || bar == nullptr) {
    return;  // not bound, or our own step moved the bar
  }
  if (hold_) {
    position_ = bar->value();
    return;
  }
  page_ = -2;
  const uint32_t now = ui::TickCount();
  const uint32_t previous = std::exchange(last_bound_scroll, now);
  // With the last scroll at 4000, one at 5000 from 0 to 100 puts the bar back to 0 and glides to
  // 100. Another at 5150 is within 200 ms and stays where it lands.
  if (now > previous + 200) {
    target = bar->value();
    from = position_;
    bar->setValue(from);
    page_ = -1;
    Start();
    return;
  }
  position_ = bar->value();
  ui::KillTimeCallback(this);
  Animator::Stop(false);
  page_ = -1;
}

}  // namespace ctrls
