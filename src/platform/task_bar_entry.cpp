/*
 * Adds one atom to the state property of a window, over an X connection that lives only for the
 * call. SkipTaskBar first makes sure that the window exists and is unmapped, then uses HasAtom to
 * see whether the atom is there already, so that repeated calls do not pile up copies.
 */
#include "platform/task_bar_entry.h"

#include "platform/x11_display.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <memory>

namespace platform {
namespace {

struct XFreeDeleter {
  void operator()(unsigned char* data) const { XFree(data); }
};

bool HasAtom(Display* display, Window window, Atom property, Atom wanted) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* raw = nullptr;
  if (XGetWindowProperty(display, window, property, 0, 64, False, XA_ATOM, &type, &format, &count,
                         &after, &raw) != Success) {
    return false;
  }
  const std::unique_ptr<unsigned char, XFreeDeleter> data(raw);
  if (raw == nullptr || type != XA_ATOM || format != 32) {
    return false;
  }
  // Xlib hands out format 32 data as an array of longs, so on a 64-bit system each item takes 8
  // bytes; Atom has that size, a 32-bit integer would not.
  const auto* atoms = reinterpret_cast<const Atom*>(raw);
  for (unsigned long i = 0; i < count; ++i) {
    if (atoms[i] == wanted) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool SkipTaskBar(unsigned long window) {
  const X11Display connection;
  if (!connection || window == 0) {
    return false;
  }
  Display* display = connection.get();
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, window, &attributes) == 0) {
    return false;
  }
  if (attributes.map_state != IsUnmapped) {
    return false;
  }
  const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
  const Atom skip = XInternAtom(display, "_NET_WM_STATE_SKIP_TASKBAR", False);
  if (!HasAtom(display, window, state, skip)) {
    // Appending keeps the states that are already in the property.
    XChangeProperty(display, window, state, XA_ATOM, 32, PropModeAppend,
                    reinterpret_cast<const unsigned char*>(&skip), 1);
  }
  // Done before the caller's own connection maps the window.
  XSync(display, False);
  return true;
}

}  // namespace platform
