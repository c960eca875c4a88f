/*
 * Slides a button vertically between its place over the companion and a place just above it.
 * SlideOut and SlideIn fix the end rectangle in home_ and hand StartSlide a function from step to
 * rectangle; Finish lands exactly on home_ and clears the sliding state.
 */
#include "ctrls/slip_button.h"

#include <QCursor>

namespace jwtalk {

void SlipButton::StartSlide(int steps, std::function<QRect(int, int)> place) {
  auto* animator = new ctrls::Animator(this);  // deletes itself at the end
  animator->SetParams(period_ms, steps);
  animator->WhenStep = [this, place = std::move(place)](QWidget*, int step, int n) {
    setGeometry(place(step, n));
  };
  animator->WhenFinish = [this] { Finish(); };
  animator_ = animator;
  animator->Start();
}

void SlipButton::Finish() {
  setGeometry(home_);
  update();
  if (companion) companion->update();
  sliding_ = false;
}

void SlipButton::SlideOut() {
  if (companion) {
    const QRect screen(companion->mapToGlobal(QPoint(0, 0)), companion->size());
    if (screen.contains(QCursor::pos())) return;
  }
  if (sliding_ && animator_) animator_->Stop(false);
  const QRect r = geometry();
  const int bottom = r.y() + r.height();
  const int height = r.height();
  if (bottom < 1 || height <= 0) return;  // already out of sight
  sliding_ = true;
  direction_ = 1;
  start_bottom_ = bottom;
  const QRect view = companion ? companion->contentsRect() : QRect(QPoint(0, 0), r.size());
  home_ = view.translated(0, -height);
  // The step count follows the distance left: at height 40, a bottom of 40 takes 5 steps and a
  // bottom of 20 takes 2. It stays at least 1 because the lambda divides by it.
  const int steps = std::max(steps_per_height * bottom / height, 1);
  const QRect home = home_;
  StartSlide(steps, [home, bottom](int s, int n) {
    return home.translated(0, bottom - s * bottom / n);
  });
}

void SlipButton::SlideIn() {
  if (sliding_) {
    // Already on the way in with the bottom edge off 0, so that slide runs on.
    if (direction_ == 0 && geometry().y() + geometry().height() != 0) return;
    if (animator_) animator_->Stop(false);
  }
  sliding_ = true;
  direction_ = 0;
  home_ = companion ? companion->contentsRect() : QRect(QPoint(0, 0), size());
  ctrls::DeleteAnimatorsOf(this);
  const QRect home = home_;
  const int height = home.height();
  StartSlide(5, [home, height](int s, int n) {
    // At height 40, step 1 of 5 moves home by -32 and step 5 by 0.
    return home.translated(0, -(height - s * height / n));
  });
}

}  // namespace jwtalk
