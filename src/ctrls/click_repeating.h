#pragma once

#include "ui/time_callback.h"

#include <QMouseEvent>
#include <QWidget>

#include <functional>

namespace ctrls {

// A button that repeats while held: a left press runs the button's own press handling and then
// `WhenRepeat` at once and again every `repeat_delay` ms for as long as the button stays down
// with the mouse over it (the button lets go when the mouse leaves it). Releasing ends it.
template <class B>
class ClickRepeatingCtrl : public B {
 public:
  using B::B;
  ~ClickRepeatingCtrl() override { ui::KillTimeCallback(this); }

  std::function<void()> WhenRepeat;
  int repeat_delay = 200;

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    B::mousePressEvent(event);
    if (event->button() == Qt::LeftButton) {
      RepeatStep();
    }
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    ui::KillTimeCallback(this);
    B::mouseReleaseEvent(event);
  }

 private:
  void RepeatStep() {
    if (!this->isDown() || !this->isEnabled()) {
      return;
    }
    ui::SetTimeCallback(this, repeat_delay, [this] { RepeatStep(); });
    if (WhenRepeat) WhenRepeat();
  }
};

}  // namespace ctrls
