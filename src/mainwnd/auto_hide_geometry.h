#pragma once

#include <QPoint>
#include <QRect>

namespace jwtalk {

// What edge docking reads of its window and of the screen, and what it changes.
class AutoHideHost {
 public:
  virtual ~AutoHideHost() = default;
  [[nodiscard]] virtual QRect WindowRect() const = 0;
  // The rectangle spanning every monitor.
  [[nodiscard]] virtual QRect VirtualScreen() const = 0;
  [[nodiscard]] virtual QPoint Pointer() const = 0;
  [[nodiscard]] virtual bool LeftButtonDown() const = 0;
  [[nodiscard]] virtual bool IsOpen() const = 0;
  [[nodiscard]] virtual bool IsMinimized() const = 0;
  [[nodiscard]] virtual bool IsMaximized() const = 0;
  [[nodiscard]] virtual bool IsTopMost() const = 0;
  virtual void SetTopMost(bool on) = 0;
  virtual void MoveTo(QPoint top_left) = 0;
  // The 100 ms animation callback runs (AnimateStep) or stops.
  virtual void StartAnimationTimer() = 0;
  virtual void StopAnimationTimer() = 0;
};

// Edge docking with auto-hide: a window left near the top, left or right edge of the virtual
// screen slides out of view, a strip of 3 pixels staying on screen, once the mouse is away;
// the mouse on the strip slides it back. Hidden, it stays top-most. The owner calls Poll every
// 100 ms while PollNeeded, and AnimateStep every 100 ms while the animation timer runs. A poll
// that can change nothing (auto-hide off, or a window shown away from the edges) asks nothing
// of the pointer, which on X is a round trip to the display. UI thread.
class AutoHideGeometry {
 public:
  static constexpr int kStrip = 3;
  static constexpr int kStep = 100;

  explicit AutoHideGeometry(AutoHideHost& host) : host_(host) {}

  void SetAutoHide(bool on);
  void Poll();
  // Whether polls can change anything before the window is moved, resized, shown, changes
  // state, is unhidden by force or auto-hide goes on, or the screens change.
  [[nodiscard]] bool PollNeeded() const;
  void TryHide();
  void Unhide(bool force);
  void AnimateStep();
  // The mouse was over the window: a forced show may end.
  void PointerSeen() { forced_shown_ = false; }

  [[nodiscard]] bool auto_hide() const { return on_; }
  [[nodiscard]] bool hidden() const { return restore_ != kNone; }
  [[nodiscard]] bool animating() const { return animating_; }
  [[nodiscard]] bool forced_shown() const { return forced_shown_; }
  [[nodiscard]] QPoint restore_position() const { return restore_; }

  int top_threshold = 10;
  int side_threshold = 10;

 private:
  static constexpr QPoint kNone{-1, -1};

  enum class Edge { kNone, kTop, kLeft, kRight };

  // The edge the window docks at, first match wins; kNone away from every edge.
  [[nodiscard]] Edge DockingEdge(const QRect& window, const QRect& screen) const;
  // Whether a poll may change anything, told from the window and screen alone.
  [[nodiscard]] bool PollMayAct() const;
  void StartAnimation(QPoint target);
  void StopAnimation();
  void OnHidden();
  void OnShown();
  [[nodiscard]] bool PointerOnWindow() const {
    return host_.WindowRect().contains(host_.Pointer());
  }

  AutoHideHost& host_;
  bool was_top_most_ = false;
  bool was_minimized_ = false;
  bool on_ = false;
  QPoint animation_position_ = kNone;
  QPoint restore_ = kNone;
  QPoint target_ = kNone;
  bool forced_shown_ = false;
  bool animating_ = false;
  bool timer_running_ = false;
};

}  // namespace jwtalk
