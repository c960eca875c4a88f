#include "platform/x11_display.h"

#include <X11/Xlib.h>

#include <mutex>
#include <set>

namespace platform {
namespace {

// Xlib has one error handler per process. The default one ends the process on any protocol
// error, such as asking about a window that has just been destroyed; the monitors treat such a
// window as gone instead. Errors on the monitors' own connections are dropped here; those of
// every other Xlib user in the process go on to the handler that was there before.
std::mutex g_lock;
std::set<Display*> g_own_displays;           // guarded by g_lock
XErrorHandler g_previous_handler = nullptr;  // guarded by g_lock

int OnXError(Display* display, XErrorEvent* event) {
  XErrorHandler previous = nullptr;
  {
    std::lock_guard hold(g_lock);
    if (g_own_displays.count(display) != 0) {
      return 0;
    }
    previous = g_previous_handler;
  }
  return previous != nullptr ? previous(display, event) : 0;
}

}  // namespace

X11Display::X11Display(const std::string& name) {
  display_ = XOpenDisplay(name.empty() ? nullptr : name.c_str());
  if (display_ == nullptr) {
    return;
  }
  std::lock_guard hold(g_lock);
  g_own_displays.insert(display_);
  // Installed again for each display, so that a handler set since then is kept as the one that
  // the errors of others go to.
  const XErrorHandler replaced = XSetErrorHandler(OnXError);
  if (replaced != OnXError) {
    g_previous_handler = replaced;
  }
}

X11Display::~X11Display() {
  if (display_ == nullptr) {
    return;
  }
  XSync(display_, False);  // errors still coming for this connection arrive while it is ours
  {
    std::lock_guard hold(g_lock);
    g_own_displays.erase(display_);  // before closing: a new connection may reuse the address
  }
  XCloseDisplay(display_);
}

}  // namespace platform
