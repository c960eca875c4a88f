#pragma once

#include "platform/x11_display.h"

#include <optional>
#include <string>

namespace platform {

// The state of the pointer's buttons on the X11 session, also while the pointer is over
// another program's window. Without a display the answer is "not available". UI thread.
class PointerButtons {
 public:
  explicit PointerButtons(const std::string& display_name = {});

  [[nodiscard]] bool available() const { return static_cast<bool>(display_); }
  // Whether the left button is held down; nullopt when not available.
  [[nodiscard]] std::optional<bool> IsLeftButtonDown();

 private:
  X11Display display_;
};

}  // namespace platform
