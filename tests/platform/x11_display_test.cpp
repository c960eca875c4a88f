#include "platform/x11_display.h"

#include "support/temp_dir.h"
#include "support/xvfb_server.h"

#include <gtest/gtest.h>

// After GoogleTest: Xlib's None and Bool macros would clash with its names.
// clang-format off
#include <X11/Xlib.h>
// clang-format on

namespace {

int g_foreign_errors = 0;

int CountError(Display*, XErrorEvent*) {
  ++g_foreign_errors;
  return 0;
}

// Asks about a window that does not exist: a BadWindow error on that connection.
void CauseError(Display* display) {
  XWindowAttributes attributes;
  XGetWindowAttributes(display, 0x7ffffff0, &attributes);
  XSync(display, False);
}

TEST(X11Display, SwallowsOnlyTheErrorsOfItsOwnConnection) {
  ASSERT_TRUE(testing_support::XvfbServer::Available())
      << "Xvfb is not installed (./x setup installs it)";
  testing_support::TempDir dir;
  const auto server = testing_support::XvfbServer::Start(dir.path());
  ASSERT_NE(server, nullptr) << "Xvfb is installed but did not start";

  // Another Xlib user of the process, with its own handler set before ours.
  const XErrorHandler before = XSetErrorHandler(CountError);
  Display* foreign = XOpenDisplay(server->display().c_str());
  ASSERT_NE(foreign, nullptr);
  {
    platform::X11Display own(server->display());
    ASSERT_TRUE(own);
    CauseError(own.get());  // dropped, and the process goes on
    EXPECT_EQ(g_foreign_errors, 0);
    CauseError(foreign);
    EXPECT_EQ(g_foreign_errors, 1);
  }
  XCloseDisplay(foreign);
  XSetErrorHandler(before);
}

}  // namespace
