/*
 * Decides when a window slides behind a screen edge and back, and moves it there step by step
 * through the host. Poll pulls the window inside the screen and calls TryHide or Unhide according
 * to the pointer; these choose a target and start the animation, which AnimateStep carries out. A
 * set restore_ is what makes the window count as hidden, from the start of the slide out until the
 * end of the slide back. OnHidden and OnShown then set and undo the top-most state.
 */
#include "mainwnd/auto_hide_geometry.h"

#include <algorithm>
#include <cstdlib>

namespace jwtalk {

namespace {

// One step towards the target: within 100 pixels of it first, then onto it.
int StepTowards(int distance) {
  if (distance > AutoHideGeometry::kStep) return distance - AutoHideGeometry::kStep;
  if (distance < -AutoHideGeometry::kStep) return distance + AutoHideGeometry::kStep;
  // This axis is within one step already and waits for AnimateStep's last move, which sets both
  // axes together.
  return 0;
}

}  // namespace

void AutoHideGeometry::SetAutoHide(bool on) {
  if (on == on_) {
    return;
  }
  if (!on) {
    // Stopped before the window is put back, so that no later step moves it again.
    StopAnimation();
    if (hidden()) {
      host_.MoveTo(restore_);
      restore_ = kNone;
      OnShown();
    }
    animating_ = false;  // a window that was not hidden keeps its top-most state
  }
  on_ = on;
}

AutoHideGeometry::Edge AutoHideGeometry::DockingEdge(const QRect& window,
                                                     const QRect& screen) const {
  // QRect's right() is the last pixel: the sides here are the edges after it.
  const int right = window.left() + window.width();
  const int screen_right = screen.left() + screen.width();
  // The top is tested first, so it wins in a corner. The comparison is strict: at a threshold of
  // 10, a window 9 pixels away docks and one 10 away does not.
  if (std::abs(window.top() - screen.top()) < top_threshold) return Edge::kTop;
  if (std::abs(window.left() - screen.left()) < side_threshold) return Edge::kLeft;
  if (std::abs(right - screen_right) < side_threshold) return Edge::kRight;
  return Edge::kNone;
}

bool AutoHideGeometry::PollMayAct() const {
  if (was_minimized_ || host_.IsMinimized() || hidden()) {
    return true;
  }
  if (!on_) {
    return false;  // nothing is hidden, nothing will be
  }
  const QRect window = host_.WindowRect();
  const QRect screen = host_.VirtualScreen();
  const bool outside = window.right() > screen.right() || window.left() < screen.left() ||
                       window.top() < screen.top();
  return outside || DockingEdge(window, screen) != Edge::kNone;
}

bool AutoHideGeometry::PollNeeded() const {
  return host_.IsOpen() && !host_.IsMaximized() && (forced_shown_ || PollMayAct());
}

void AutoHideGeometry::Poll() {
  // The button is asked last because that may need the display. While it is held the window may be
  // in the middle of a drag.
  if (!host_.IsOpen() || host_.IsMaximized() || forced_shown_ || !PollMayAct() ||
      host_.LeftButtonDown()) {
    return;
  }
  if (host_.IsMinimized()) {
    // Remembered so that polling goes on, and the first poll after the window is restored can
    // force it into view.
    was_minimized_ = true;
    return;
  }
  if (was_minimized_) {
    was_minimized_ = false;
    Unhide(true);
    return;
  }
  if (!hidden() && on_) {
    const QRect window = host_.WindowRect();
    const QRect screen = host_.VirtualScreen();
    QPoint moved = window.topLeft();
    // With the screen's last pixel at 1919 and the window's at 1949, the window moves 30 to the
    // left. The left side is tested afterwards and wins when the window is wider than the screen.
    if (window.right() > screen.right()) moved.rx() -= window.right() - screen.right();
    if (window.left() < screen.left()) moved.rx() = screen.left();
    if (window.top() < screen.top()) moved.ry() = screen.top();
    if (moved != window.topLeft()) host_.MoveTo(moved);
  }
  if (PointerOnWindow()) {
    Unhide(false);
  } else {
    TryHide();
  }
}

void AutoHideGeometry::TryHide() {
  if (!host_.IsOpen() || !on_ || hidden() || timer_running_ || PointerOnWindow()) {
    return;
  }
  const QRect window = host_.WindowRect();
  const QRect screen = host_.VirtualScreen();
  const int right = window.left() + window.width();
  const int screen_right = screen.left() + screen.width();
  // Not above or left of the virtual screen, whose origin is negative when a monitor lies
  // left of or above the primary one.
  const int y = std::max(window.top(), screen.top());
  QPoint docked;
  QPoint hidden_at;
  switch (DockingEdge(window, screen)) {
    case Edge::kTop: {
      int x = window.left();
      if (right > screen_right) x -= right - screen_right;
      x = std::max(x, screen.left());
      docked = {x, screen.top()};
      // A window 600 high on a screen starting at 0 goes to -597, which leaves 3 rows visible.
      hidden_at = {x, screen.top() - window.height() + kStrip};
      break;
    }
    case Edge::kLeft:
      docked = {screen.left(), y};
      hidden_at = {screen.left() - window.width() + kStrip, y};
      break;
    case Edge::kRight:
      docked = {screen_right - window.width(), y};
      hidden_at = {screen_right - kStrip, y};
      break;
    case Edge::kNone:
      return;
  }
  // The move comes first because StartAnimation reads the window's place as the start of the
  // slide. Setting restore_ makes hidden() true from here on.
  host_.MoveTo(docked);
  restore_ = docked;
  StartAnimation(hidden_at);
}

void AutoHideGeometry::Unhide(bool force) {
  if (!host_.IsOpen() || !on_ || !hidden() || timer_running_) {
    return;
  }
  if (force) {
    // Keeps Poll from hiding the window again until PointerSeen clears it.
    forced_shown_ = true;
  } else if (!PointerOnWindow()) {
    return;
  }
  StartAnimation(restore_);
}

void AutoHideGeometry::StartAnimation(QPoint target) {
  StopAnimation();
  target_ = target;
  animation_position_ = host_.WindowRect().topLeft();
  timer_running_ = true;
  host_.StartAnimationTimer();
}

void AutoHideGeometry::StopAnimation() {
  if (timer_running_) {
    timer_running_ = false;
    host_.StopAnimationTimer();
  }
}

void AutoHideGeometry::AnimateStep() {
  // Stays set after a slide out, until the window is shown again.
  animating_ = true;
  const QPoint at = host_.WindowRect().topLeft();
  if (at != animation_position_) {
    // Someone else moved the window (the user, or a window manager that refused a place).
    restore_ = kNone;
    StopAnimation();
    animating_ = false;
    return;
  }
  const int dx = target_.x() - at.x();
  const int dy = target_.y() - at.y();
  // From 0 to -597 the first step goes to -497; the remaining 100 is no longer over the limit, so
  // the second step lands on the target.
  if (std::abs(dx) > kStep || std::abs(dy) > kStep) {
    animation_position_ = at + QPoint(StepTowards(dx), StepTowards(dy));
    host_.MoveTo(animation_position_);
    return;
  }
  animation_position_ = target_;
  host_.MoveTo(target_);
  StopAnimation();
  // The target tells the direction: a slide that ends at restore_ was the way back.
  if (target_ == restore_) {
    restore_ = kNone;
    OnShown();
  } else {
    OnHidden();
  }
}

void AutoHideGeometry::OnHidden() {
  // Saved for OnShown, which takes top-most away only if the window did not have it before hiding.
  was_top_most_ = host_.IsTopMost();
  if (!was_top_most_) {
    host_.SetTopMost(true);
  }
}

void AutoHideGeometry::OnShown() {
  animating_ = false;
  if (!was_top_most_ && host_.IsTopMost()) {
    host_.SetTopMost(false);
  }
}

}  // namespace jwtalk
