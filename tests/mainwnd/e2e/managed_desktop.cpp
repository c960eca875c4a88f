/*
 * Runs openbox on the given X server and holds a probe connection there to tell when a window
 * manager has taken over.
 */
#include "managed_desktop.h"

#include "support/wait_until.h"
#include "support/xvfb_server.h"

namespace mainwnd_test {

ManagedDesktop::ManagedDesktop(const testing_support::XvfbServer& xvfb)
    : x_(browser_test::X11Probe::Open(xvfb.display())),
      openbox_({.argv = {"openbox"}, .extra_env = xvfb.Environment()}) {
  // Without a probe this is false at once and the wait never dereferences null; otherwise openbox
  // gets up to 20 seconds.
  ready_ =
      x_ != nullptr && testing_support::WaitUntilProcessingEvents(
                           [this] { return x_->WindowManagerRunning(); }, std::chrono::seconds(20));
}

}  // namespace mainwnd_test
