#pragma once

#include "ui/time_callback.h"

#include <functional>

namespace contacts {

// A top-level control T that fades in or out through its window opacity. Without a compositor
// the window shows opaque at once; the steps still run. UI thread.
template <class T>
class FadingCtrl : public T {
 public:
  template <class... Args>
  explicit FadingCtrl(Args&&... args) : T(std::forward<Args>(args)...) {
    WhenFadeDone = [this](bool shown) { OnFadeDone(shown); };
  }
  ~FadingCtrl() override { ui::KillTimeCallback(this, kFadeTimer); }

  // Starts from transparent; every |interval_ms| the level grows by 1 / steps (a negative
  // interval repeats, as the callers use it).
  void StartFade(int steps, int interval_ms) {
    SetAlpha(0);
    fade_level_ = 0;
    fade_steps_ = static_cast<float>(steps);
    ui::SetTimeCallback(this, interval_ms, [this] { FadeStep(); }, kFadeTimer);
  }
  void FadeStep() {
    fade_level_ += 1.0f / fade_steps_;
    if (fade_level_ <= 0) {
      WhenFadeDone(false);
    } else if (fade_level_ >= 1) {
      WhenFadeDone(true);
    } else {
      SetAlpha(static_cast<int>(fade_level_ * 255 + 0.5f));
    }
  }
  void OnFadeDone(bool shown) {
    ui::KillTimeCallback(this, kFadeTimer);
    SetAlpha(shown ? 255 : 0);
  }
  [[nodiscard]] int alpha() const { return alpha_; }
  [[nodiscard]] bool IsFading() const { return ui::ExistsTimeCallback(this, kFadeTimer); }

  // Runs at the end of a fade: true when fully shown.
  std::function<void(bool shown)> WhenFadeDone;

 protected:
  void SetAlpha(int alpha) {
    alpha_ = alpha;
    this->setWindowOpacity(alpha / 255.0);
  }

 private:
  static constexpr int kFadeTimer = 0x4644;
  float fade_steps_ = 1;
  float fade_level_ = 0;
  int alpha_ = 255;
};

}  // namespace contacts
