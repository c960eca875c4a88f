#pragma once

#include "platform/x11_display.h"

#include <optional>
#include <string>

namespace platform {

// Whether the active window of the X11 session fills the screen: it, or a window it is a
// transient of, is in the _NET_WM_STATE_FULLSCREEN state or covers the whole root window.
// The desktop window in front never counts. UI thread.
class FullscreenMonitor {
 public:
  explicit FullscreenMonitor(const std::string& display_name = {});

  [[nodiscard]] bool available() const { return static_cast<bool>(display_); }
  // Nullopt when not available (no display).
  [[nodiscard]] std::optional<bool> IsForegroundFullScreen();

 private:
  X11Display display_;
};

}  // namespace platform
