/*
 * Asks the X server for the pointer state on each call, over a connection opened once by the
 * constructor. A pointer that is on another X screen than the default one gives nullopt too.
 */
#include "platform/pointer_buttons.h"

#include <X11/Xlib.h>

namespace platform {

PointerButtons::PointerButtons(const std::string& display_name) : display_(display_name) {}

std::optional<bool> PointerButtons::IsLeftButtonDown() {
  if (!display_) {
    return std::nullopt;
  }
  Display* display = display_.get();
  Window root = 0;
  Window child = 0;
  int root_x = 0;
  int root_y = 0;
  int x = 0;
  int y = 0;
  unsigned int mask = 0;
  if (XQueryPointer(display, DefaultRootWindow(display), &root, &child, &root_x, &root_y, &x, &y,
                    &mask) == False) {
    return std::nullopt;
  }
  return (mask & Button1Mask) != 0;
}

}  // namespace platform
