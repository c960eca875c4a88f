#pragma once

#include "ui/time_callback.h"

#include <QObject>

#include <algorithm>

namespace jwtalk {

// Fades a notification window in and out in equal opacity steps on the UI clock (fewer than
// one step counts as one, so a bad setting cannot divide by zero). T derives
// from it and provides:
//   void SetFadeOpacity(int alpha);   // 0 .. 255
//   bool IsOnLastPage() const;        // a fade-out runs only while the last page is on view
//   void OnFadedIn();                 // the fade-in is complete
//   void OnFadedOut();                // the window faded to nothing and must close
// No virtual operations: the window's own class is the one that knows what to do.
template <class T>
class FadeEffect {
 public:
  FadeEffect() = default;
  FadeEffect(const FadeEffect&) = delete;
  FadeEffect& operator=(const FadeEffect&) = delete;
  ~FadeEffect() { ui::KillTimeCallback(&timer_); }

  void FadeIn(int steps, int delay_ms) {
    self().SetFadeOpacity(0);
    step_ = std::max(steps, 1);
    delay_ = delay_ms;
    alpha_ = 0;
    Schedule(delay_);
  }
  // Waits `wait_s` seconds on full opacity, then fades out in `steps` steps.
  void FadeOut(int wait_s, int steps, int delay_ms) {
    wait_ = wait_s;
    step_ = -std::max(steps, 1);
    delay_ = delay_ms;
    alpha_ = 255;
    Schedule(wait_ * 1000);
  }
  // Starts a fade-out from full opacity at once: the first step comes `delay_ms` from now.
  void FadeOutNow(int steps, int delay_ms) {
    self().SetFadeOpacity(255);
    step_ = -std::max(steps, 1);
    delay_ = delay_ms;
    alpha_ = 255;
    Schedule(delay_);
  }
  void FadeStep() {
    if (step_ < 0 && !self().IsOnLastPage()) {
      StopFade();  // a page change or a new record cancels the fade-out
      return;
    }
    alpha_ += 255 / step_;
    if (alpha_ < 1) alpha_ = 0;
    if (alpha_ > 254) alpha_ = 255;
    self().SetFadeOpacity(alpha_);
    if (alpha_ != 0 && alpha_ != 255) {
      Schedule(delay_);
    } else if (step_ > 0) {
      self().OnFadedIn();
    }
    if (alpha_ == 0) {
      self().OnFadedOut();
    }
  }
  // Drops the pending step and leaves the opacity as it is (the window is closing).
  void CancelFade() { ui::KillTimeCallback(&timer_); }
  void StopFade() {
    CancelFade();
    self().SetFadeOpacity(255);
    alpha_ = 255;
  }

  [[nodiscard]] int alpha() const { return alpha_; }
  [[nodiscard]] bool IsFading() const { return ui::ExistsTimeCallback(&timer_); }

 private:
  T& self() { return static_cast<T&>(*this); }
  void Schedule(int ms) { ui::SetTimeCallback(&timer_, ms, [this] { FadeStep(); }); }

  int step_ = 5;
  int delay_ = 1000;
  int alpha_ = 0;
  int wait_ = 0;
  QObject timer_;  // owns the pending step
};

}  // namespace jwtalk
