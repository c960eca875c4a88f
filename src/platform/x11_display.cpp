#include "platform/x11_display.h"

#include <X11/Xlib.h>

#include <mutex>

namespace platform {
namespace {

// The default handler ends the process on any protocol error, such as asking about a window
// that has just been destroyed; the monitors treat such a window as gone instead.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

}  // namespace

X11Display::X11Display(const std::string& name) {
  static std::once_flag handler_set;
  std::call_once(handler_set, [] { XSetErrorHandler(IgnoreXError); });
  display_ = XOpenDisplay(name.empty() ? nullptr : name.c_str());
}

X11Display::~X11Display() {
  if (display_ != nullptr) {
    XCloseDisplay(display_);
  }
}

}  // namespace platform
