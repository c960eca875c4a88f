/*
 * Decides whether the foreground window fills the screen by asking the X server afresh on each
 * call. It starts at the root window's _NET_ACTIVE_WINDOW and follows the transient-for hints from
 * window to owner, testing each one's type, state and geometry. ReadListProperty does the property
 * reads and gives an empty list for a missing or mistyped property.
 */
#include "platform/fullscreen_monitor.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

namespace platform {
namespace {

struct XFreeDeleter {
  void operator()(unsigned char* data) const { XFree(data); }
};

// The values of a 32-bit property (windows or atoms) of `window`.
std::vector<unsigned long> ReadListProperty(Display* display, Window window, Atom property,
                                            Atom type) {
  Atom actual_type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* raw = nullptr;
  // Reads at most 64 items from the start; a longer list is cut there.
  if (XGetWindowProperty(display, window, property, 0, 64, False, type, &actual_type, &format,
                         &count, &after, &raw) != Success) {
    return {};
  }
  // Takes the buffer before the checks below, so their early return frees it too.
  const std::unique_ptr<unsigned char, XFreeDeleter> data(raw);
  if (raw == nullptr || actual_type != type || format != 32) {
    return {};
  }
  // Xlib delivers 32-bit format items as longs, 8 bytes each on 64-bit Linux, so they must not be
  // read as uint32_t.
  const auto* values = reinterpret_cast<const unsigned long*>(raw);
  return std::vector<unsigned long>(values, values + count);
}

}  // namespace

FullscreenMonitor::FullscreenMonitor(const std::string& display_name) : display_(display_name) {}

std::optional<bool> FullscreenMonitor::IsForegroundFullScreen() {
  if (!display_) {
    return std::nullopt;
  }
  Display* display = display_.get();
  const Window root = DefaultRootWindow(display);
  const Atom active_atom = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
  const Atom state_atom = XInternAtom(display, "_NET_WM_STATE", False);
  const Atom fullscreen_atom = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
  const Atom type_atom = XInternAtom(display, "_NET_WM_WINDOW_TYPE", False);
  const Atom desktop_atom = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DESKTOP", False);
  const auto active = ReadListProperty(display, root, active_atom, XA_WINDOW);
  if (active.empty() || active[0] == None) {
    return false;
  }
  const int screen_width = DisplayWidth(display, DefaultScreen(display));
  const int screen_height = DisplayHeight(display, DefaultScreen(display));
  bool result = false;
  std::set<Window> seen;  // a transient-for loop must not walk for ever
  for (Window window = active[0]; window != None && seen.insert(window).second;) {
    for (unsigned long type : ReadListProperty(display, window, type_atom, XA_ATOM)) {
      // Returns false even if a window earlier in the chain already set the result.
      if (type == desktop_atom) {
        return false;  // the desktop itself is in front
      }
    }
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes) == 0) {
      break;  // gone meanwhile
    }
    if (attributes.map_state == IsViewable) {
      const auto states = ReadListProperty(display, window, state_atom, XA_ATOM);
      int x = 0;
      int y = 0;
      Window child = None;
      // The attributes give a position relative to the parent, which may be a window manager's
      // frame, so the corner is translated to root coordinates.
      XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &child);
      // On a 1920x1080 screen a 1920x1080 window at (0,0) covers; one of 1920x1050 at (0,30) does
      // not, because y is above 0.
      const bool covers = x <= 0 && y <= 0 && x + attributes.width >= screen_width &&
                          y + attributes.height >= screen_height;
      if (covers || std::find(states.begin(), states.end(), fullscreen_atom) != states.end()) {
        // No early exit: an owner further up may still prove to be the desktop.
        result = true;
      }
    }
    Window owner = None;
    if (XGetTransientForHint(display, window, &owner) == 0) {
      break;
    }
    window = owner;
  }
  return result;
}

}  // namespace platform
