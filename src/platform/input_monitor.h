#pragma once

#include "platform/x11_display.h"

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// The user's input and screen-saver state of the X11 session, through the screen-saver
// extension. Without a display or the extension both answers say "not available". UI thread.
class InputMonitor {
 public:
  explicit InputMonitor(const std::string& display_name = {});

  [[nodiscard]] bool available() const;
  // Milliseconds since the last keyboard or mouse input; nullopt when not available.
  [[nodiscard]] std::optional<uint32_t> IdleMilliseconds();
  // Whether the screen saver is on; false when not available.
  [[nodiscard]] bool IsScreenSaverRunning();

 private:
  X11Display display_;
  bool extension_ = false;
};

}  // namespace platform
