/*
 * A single-shot timer that each Check starts again drives the polling, and only a changed answer
 * is signalled.
 */
#include "base/full_screen.h"

#include "platform/fullscreen_monitor.h"

namespace jwbase {

FullScreen::FullScreen()
    : monitor_(std::make_unique<platform::FullscreenMonitor>()),
      source_([this] { return monitor_->IsForegroundFullScreen(); }) {
  timer_.setSingleShot(true);
  QObject::connect(&timer_, &QTimer::timeout, [this] { Check(); });
}

// Defined here because deleting monitor_ needs the complete FullscreenMonitor type.
FullScreen::~FullScreen() = default;

void FullScreen::Pause() {
  if (!paused_) {
    timer_.stop();
    paused_ = true;
  }
}

void FullScreen::Resume() {
  if (paused_) {
    // Cleared first, as Check asks the source only when not paused; Check also restarts the timer.
    paused_ = false;
    Check();
  }
}

void FullScreen::Check() {
  if (!paused_) {
    const bool full_screen = source_().value_or(false);
    if (full_screen != full_screen_) {
      SignalFullScreen(full_screen);
      full_screen_ = full_screen;
    }
  }
  timer_.start(2000);
}

void FullScreen::SetSourceForTesting(std::function<std::optional<bool>()> source) {
  source_ = std::move(source);
}

}  // namespace jwbase
