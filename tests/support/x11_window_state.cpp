/*
 * Reads a window's state atoms straight from the X server over a short-lived connection of its
 * own, and waits for a change by repeating that query while Qt's events run.
 */
#include "support/x11_window_state.h"

#include "support/wait_until.h"

#include <QWidget>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <memory>

namespace testing_support {
namespace {

struct DisplayClose {
  void operator()(Display* display) const { XCloseDisplay(display); }
};
struct XFreeData {
  void operator()(unsigned char* data) const { XFree(data); }
};

}  // namespace

std::vector<std::string> NetWmStates(const QWidget& window) {
  // winId() would create the native window, so a window without one is turned away first.
  if (!window.testAttribute(Qt::WA_WState_Created)) {
    return {};
  }
  const std::unique_ptr<Display, DisplayClose> display(XOpenDisplay(nullptr));
  if (!display) {
    return {};
  }
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* raw = nullptr;
  const Atom property = XInternAtom(display.get(), "_NET_WM_STATE", False);
  // The length counts 32-bit units, so at most 64 atoms are read.
  if (XGetWindowProperty(display.get(), static_cast<Window>(window.winId()), property, 0, 64, False,
                         XA_ATOM, &type, &format, &count, &remaining, &raw) != Success) {
    return {};
  }
  const std::unique_ptr<unsigned char, XFreeData> data(raw);
  std::vector<std::string> states;
  // A window without the property reports type None, which gives an empty list.
  if (type != XA_ATOM || format != 32 || !data) {
    return states;
  }
  // Xlib returns format 32 data as an array of longs, even where a long has 64 bits, which matches
  // Atom.
  const auto* atoms = reinterpret_cast<const Atom*>(data.get());
  for (unsigned long i = 0; i < count; ++i) {
    if (char* name = XGetAtomName(display.get(), atoms[i])) {
      states.emplace_back(name);
      XFree(name);
    }
  }
  return states;
}

bool WaitForNetWmState(const QWidget& window, const std::string& state, bool present,
                       std::chrono::milliseconds deadline) {
  return WaitUntilProcessingEvents(
      [&] {
        const std::vector<std::string> states = NetWmStates(window);
        // An empty list counts as absent, so waiting for a state to go succeeds at once when no
        // window exists.
        return (std::find(states.begin(), states.end(), state) != states.end()) == present;
      },
      deadline);
}

}  // namespace testing_support
