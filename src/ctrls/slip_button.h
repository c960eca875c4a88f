#pragma once

#include "ctrls/animator.h"
#include "ctrls/button.h"

#include <QPointer>
#include <QRect>

namespace jwtalk {

// A button that slides up out of sight over its companion panel and back down into place.
// UI thread.
class SlipButton : public ctrls::Button {
 public:
  using ctrls::Button::Button;

  void SlideOut();
  void SlideIn();
  [[nodiscard]] bool sliding() const { return sliding_; }

  QPointer<QWidget> companion;  // the panel the button covers while slid in
  int period_ms = 30;
  int steps_per_height = 5;

 private:
  void StartSlide(int steps, std::function<QRect(int step, int steps)> place);
  void Finish();

  bool sliding_ = false;
  int direction_ = 0;  // 0 in, 1 out
  int start_bottom_ = 0;
  QRect home_;
  QPointer<ctrls::Animator> animator_;
};

}  // namespace jwtalk
