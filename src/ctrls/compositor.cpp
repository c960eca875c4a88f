/*
 * Tells whether an X11 compositing manager is running, unless a forced answer has been set, which
 * wins over the display.
 */
#include "ctrls/compositor.h"

#include <QGuiApplication>

#include <string>

// Last: Xlib's macros would clash with Qt's headers.
#include <X11/Xlib.h>

namespace ctrls {
namespace {

std::optional<bool>& Forced() {
  static std::optional<bool> forced;
  return forced;
}

}  // namespace

bool CompositorActive() {
  if (Forced()) {
    return *Forced();
  }
  auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                                 : nullptr;
  Display* display = x11 != nullptr ? x11->display() : nullptr;
  if (display == nullptr) {
    return false;
  }
  // By convention a compositing manager owns a selection named after its screen, such as
  // _NET_WM_CM_S0 for screen 0; no owner means no compositor.
  const std::string selection = "_NET_WM_CM_S" + std::to_string(DefaultScreen(display));
  return XGetSelectionOwner(display, XInternAtom(display, selection.c_str(), False)) != 0;
}

void SetCompositorForTesting(std::optional<bool> active) { Forced() = active; }

}  // namespace ctrls
