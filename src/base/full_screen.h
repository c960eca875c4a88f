#pragma once

#include "net/sigslot.h"

#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace platform {
class FullscreenMonitor;
}

namespace jwbase {

// Polls, every two seconds while running, whether a full-screen window is in front, and
// signals each change. Idle from construction: only Resume after a Pause starts it. UI thread.
class FullScreen {
 public:
  FullScreen();
  ~FullScreen();

  void Pause();
  void Resume();
  void Check();  // public for the timer and for tests

  // Test hook: where the answer comes from (nullopt: not available, counts as not full screen).
  void SetSourceForTesting(std::function<std::optional<bool>()> source);

  sigslot::signal1<bool> SignalFullScreen;

 private:
  std::unique_ptr<platform::FullscreenMonitor> monitor_;
  std::function<std::optional<bool>()> source_;
  QTimer timer_;
  bool full_screen_ = false;
  bool paused_ = false;
};

}  // namespace jwbase
