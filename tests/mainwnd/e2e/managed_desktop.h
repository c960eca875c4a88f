#pragma once

#include "support/child_process.h"
#include "x11_probe.h"

#include <memory>

namespace testing_support {
class XvfbServer;
}

namespace mainwnd_test {

// The suite's X server as a user's desktop: openbox manages it, so that a main window kept on
// top and the popups transient for it are stacked as a window manager stacks them.
class ManagedDesktop {
 public:
  explicit ManagedDesktop(const testing_support::XvfbServer& xvfb);

  // The probe opened and openbox manages the server (waited for).
  [[nodiscard]] bool Ready() const { return ready_; }
  [[nodiscard]] browser_test::X11Probe& x() { return *x_; }

 private:
  std::unique_ptr<browser_test::X11Probe> x_;
  testing_support::ChildProcess openbox_;
  bool ready_ = false;
};

}  // namespace mainwnd_test
