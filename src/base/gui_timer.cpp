/*
 * Wraps a QTimer; the destructor is defined here because unique_ptr must see the complete QTimer,
 * which the header only declares.
 */
#include "base/gui_timer.h"

#include <QTimer>

namespace jwbase {

GuiTimer::GuiTimer(std::function<void()> fire) : timer_(std::make_unique<QTimer>()) {
  QObject::connect(timer_.get(), &QTimer::timeout, std::move(fire));
}

GuiTimer::~GuiTimer() = default;

void GuiTimer::Start(int period_ms, bool repeat) {
  timer_->setSingleShot(!repeat);
  timer_->start(period_ms);
}

void GuiTimer::Stop() { timer_->stop(); }

}  // namespace jwbase
