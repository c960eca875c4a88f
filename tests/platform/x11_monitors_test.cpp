/*
 * Tests the idle-time and full-screen monitors against a private Xvfb server shared by the suite.
 * The fixture starts the server once and opens a fresh connection for each test, through which the
 * test creates windows and sets the properties a window manager would set. The monitors get the
 * display name and not that connection, so each change is synced to the server before a monitor is
 * asked.
 */
#include "platform/fullscreen_monitor.h"
#include "platform/input_monitor.h"
#include "support/child_process.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

// After GoogleTest: Xlib's None and Bool macros would clash with its names.
// clang-format off
#include <X11/Xatom.h>
#include <X11/Xlib.h>
// clang-format on

namespace {

using namespace std::chrono_literals;

// An Xvfb server of 640 x 480 for the whole suite, on a display number nobody uses.
class X11MonitorsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (testing_support::FindProgram("Xvfb").empty()) {
      // Leaves server_ null; a suite set-up cannot fail a single test, so SetUp reports the
      // missing program.
      return;
    }
    // Tests run in parallel: a server counts only when its lock file names its own process.
    for (int attempt = 0; attempt < 100; ++attempt) {
      // Gives numbers from 57 to 956. With process id 1000 the first attempt is 57 + 1000 % 900 =
      // 157 and the next 164. Since 7 and 900 share no factor, the 100 attempts all differ.
      const int number = 57 + (static_cast<int>(::getpid()) + attempt * 7) % 900;
      const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
      if (std::filesystem::exists(lock)) {
        continue;
      }
      display_name_ = ":" + std::to_string(number);
      server_ =
          std::make_unique<testing_support::ChildProcess>(testing_support::ChildProcess::Options{
              .argv = {"Xvfb", display_name_, "-screen", "0", "640x480x24", "-nolisten", "tcp"}});
      // Two tests may pick the same number between the check and the start. The lock file then
      // names the winner's process, and the loser must not use that server. The socket must exist
      // too, or clients could not connect yet.
      const auto owns_lock = [&] {
        std::ifstream in(lock);
        long pid = 0;
        return in >> pid && pid == server_->pid() &&
               std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number));
      };
      // The wait also ends when the server exits, so ownership is checked again before the server
      // is accepted.
      if (testing_support::WaitUntil([&] { return owns_lock() || !server_->Running(); }, 10s) &&
          owns_lock()) {
        return;
      }
      server_.reset();
    }
  }
  static void TearDownTestSuite() { server_.reset(); }

  void SetUp() override {
    ASSERT_FALSE(testing_support::FindProgram("Xvfb").empty())
        << "Xvfb is not installed (./x setup installs it)";
    ASSERT_NE(server_, nullptr) << "Xvfb is installed but no server could be started";
    display_ = XOpenDisplay(display_name_.c_str());
    ASSERT_NE(display_, nullptr);
  }
  void TearDown() override {
    // GoogleTest calls TearDown even after a fatal failure in SetUp, so the connection may be
    // null.
    if (display_ != nullptr) {
      XCloseDisplay(display_);
    }
  }

  // A mapped window, optionally the transient of `owner`; the test plays the window manager.
  Window MakeWindow(int x, int y, int w, int h, Window owner = None) {
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;  // no window manager moves it
    const Window window =
        XCreateWindow(display_, DefaultRootWindow(display_), x, y, w, h, 0, CopyFromParent,
                      InputOutput, CopyFromParent, CWOverrideRedirect, &attributes);
    if (owner != None) {
      XSetTransientForHint(display_, window, owner);
    }
    XMapWindow(display_, window);
    // Waits until the server has handled the requests; otherwise they could sit in this
    // connection's buffer while a monitor looks.
    XSync(display_, False);
    return window;
  }
  void SetAtomList(Window window, const char* property, const char* value) {
    const Atom atom = XInternAtom(display_, value, False);
    // Xlib takes items of format 32 as longs, even where a long has 64 bits. Atom is an unsigned
    // long, so its address can be passed directly.
    XChangeProperty(display_, window, XInternAtom(display_, property, False), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&atom), 1);
    XSync(display_, False);
  }
  // Names the active window on the root window, as a window manager would. The id is not checked,
  // so a destroyed window can be named too.
  void Activate(Window window) {
    XChangeProperty(display_, DefaultRootWindow(display_),
                    XInternAtom(display_, "_NET_ACTIVE_WINDOW", False), XA_WINDOW, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&window), 1);
    XSync(display_, False);
  }

  static std::string display_name_;
  static std::unique_ptr<testing_support::ChildProcess> server_;
  Display* display_ = nullptr;
};

std::string X11MonitorsTest::display_name_;
std::unique_ptr<testing_support::ChildProcess> X11MonitorsTest::server_;

TEST_F(X11MonitorsTest, ReportsTheIdleTimeAndAQuietScreenSaver) {
  platform::InputMonitor monitor(display_name_);
  ASSERT_TRUE(monitor.available());
  const auto idle = monitor.IdleMilliseconds();
  ASSERT_TRUE(idle.has_value());
  // A loose bound of one day, 86,400,000 ms: a wrapped negative difference would exceed it.
  EXPECT_LT(*idle, 24u * 3600 * 1000);
  EXPECT_FALSE(monitor.IsScreenSaverRunning());
}

TEST_F(X11MonitorsTest, CountsOnlyWindowsThatFillTheScreen) {
  platform::FullscreenMonitor monitor(display_name_);
  ASSERT_TRUE(monitor.available());
  // With a display but no active window the answer is false, not the empty value that stands for
  // no display.
  EXPECT_EQ(monitor.IsForegroundFullScreen(), false) << "no active window";

  // 440 of 480 rows: full width alone is not enough.
  const Window maximised = MakeWindow(0, 0, 640, 440);  // the panel stays visible
  Activate(maximised);
  EXPECT_EQ(monitor.IsForegroundFullScreen(), false);

  const Window borderless = MakeWindow(0, 0, 640, 480);
  Activate(borderless);
  EXPECT_EQ(monitor.IsForegroundFullScreen(), true);

  const Window popup = MakeWindow(200, 200, 100, 50, borderless);
  Activate(popup);
  EXPECT_EQ(monitor.IsForegroundFullScreen(), true) << "owned by a window that fills the screen";

  // Covers only 300 x 200, so the state property alone must make it count.
  const Window marked = MakeWindow(10, 10, 300, 200);
  SetAtomList(marked, "_NET_WM_STATE", "_NET_WM_STATE_FULLSCREEN");
  Activate(marked);
  EXPECT_EQ(monitor.IsForegroundFullScreen(), true);

  // Has the same size as the borderless window that counted, so the window type must overrule the
  // size.
  const Window desktop = MakeWindow(0, 0, 640, 480);
  SetAtomList(desktop, "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DESKTOP");
  Activate(desktop);
  EXPECT_EQ(monitor.IsForegroundFullScreen(), false) << "the desktop never counts";

  XDestroyWindow(display_, maximised);
  // The root property still names the destroyed id. Asking about it causes an X error, which under
  // Xlib's default handler would end the process.
  Activate(maximised);  // a window that is gone
  EXPECT_EQ(monitor.IsForegroundFullScreen(), false);
}

TEST(X11Monitors, SayNotAvailableWithoutADisplay) {
  platform::InputMonitor input(":9999");
  EXPECT_FALSE(input.available());
  EXPECT_EQ(input.IdleMilliseconds(), std::nullopt);
  EXPECT_FALSE(input.IsScreenSaverRunning());
  platform::FullscreenMonitor fullscreen(":9999");
  EXPECT_FALSE(fullscreen.available());
  // No value means that the question could not be answered, unlike false for a foreground that
  // does not fill the screen.
  EXPECT_EQ(fullscreen.IsForegroundFullScreen(), std::nullopt);
}

}  // namespace
