/*
 * Reruns a screen test in a child process on a private X server, and there takes and judges
 * pictures of what that server shows. RunThisTestOnXvfb starts the server and the desktop programs
 * asked for, waits until they answer, then runs this same binary, filtered to the current test,
 * with a marking variable that InScreenChild looks for. In the child, GrabScreen supplies the
 * pictures that SaveWindowPng stores and that ShareOnView and NamedControlsAreDrawn compare or
 * check for blank areas.
 */
#include "support/screenshot.h"

#include "support/child_process.h"
#include "support/wait_until.h"
#include "support/xvfb_server.h"

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <set>
#include <thread>
#include <vector>

// Last: Xlib's macros (None, Status, ...) would clash with the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace testing_support {
namespace {

// Only its presence counts, not its value.
constexpr char kChildVariable[] = "ZARN_SCREEN_CHILD";

// Whether the X server `display` has a window manager, or a compositor, running.
bool DesktopReady(const std::string& display, bool window_manager, bool compositor) {
  // Each poll opens a connection of its own; a server that is not up yet gives null, which means
  // "not ready" and lets the caller's wait try again.
  Display* x = XOpenDisplay(display.c_str());
  if (x == nullptr) {
    return false;
  }
  bool ready = true;
  if (window_manager) {
    Atom check = XInternAtom(x, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // A missing property still returns Success, but with no items, so `count` is what tells
    // whether a window manager has set it.
    ready = XGetWindowProperty(x, DefaultRootWindow(x), check, 0, 1, False, XA_WINDOW, &type,
                               &format, &count, &after, &data) == Success &&
            count == 1;
    if (data != nullptr) {
      XFree(data);
    }
  }
  if (ready && compositor) {
    // A compositor owns a selection named after its screen: on screen 0 that is _NET_WM_CM_S0. No
    // owner means no compositor yet.
    const std::string name = "_NET_WM_CM_S" + std::to_string(DefaultScreen(x));
    ready = XGetSelectionOwner(x, XInternAtom(x, name.c_str(), False)) != None;
  }
  XCloseDisplay(x);
  return ready;
}

// Prints every thread's stack of the process `pid` to stderr, when gdb is installed: a child
// that hangs is otherwise killed with nothing to say where it stood.
void PrintStacks(pid_t pid) {
  const std::filesystem::path gdb = FindProgram("gdb");
  if (gdb.empty()) {
    return;
  }
  const std::string program = gdb.string();
  const std::string target = std::to_string(pid);
  const pid_t debugger = fork();
  if (debugger == 0) {
    // The debugger's output joins the test's own messages on stderr.
    dup2(STDERR_FILENO, STDOUT_FILENO);
    execl(program.c_str(), program.c_str(), "-nx", "-batch", "-p", target.c_str(), "-ex",
          "thread apply all bt 40", static_cast<char*>(nullptr));
    // _exit skips the exit handlers and buffered output that the child inherited from its parent,
    // which would otherwise run or appear twice.
    _exit(127);
  }
  if (debugger < 0) {
    return;
  }
  int status = 0;
  // The debugger may hang as well, so it gets 60 seconds; after that it is killed and reaped.
  if (!WaitUntil([&] { return waitpid(debugger, &status, WNOHANG) == debugger; },
                 std::chrono::seconds(60),
                 [] { std::this_thread::sleep_for(std::chrono::milliseconds(50)); })) {
    kill(debugger, SIGKILL);
    waitpid(debugger, &status, 0);
  }
}

// Runs `argv` with `env` added and answers its exit status, or -1 when it did not end in time.
int RunChild(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
             std::chrono::milliseconds deadline) {
  const pid_t pid = fork();
  if (pid == 0) {
    // Set after the fork, so the parent's own environment stays as it was.
    for (const auto& [key, value] : env) {
      setenv(key.c_str(), value.c_str(), 1);
    }
    // The pointers lead into the strings of `argv`, which stay alive until execv replaces the
    // process; execv needs the null at the end.
    std::vector<char*> args;
    for (const std::string& arg : argv) {
      args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  if (pid < 0) {
    return -1;
  }
  int status = 0;
  // WNOHANG answers 0 while the child runs. The call that answers its pid also reaps it and fills
  // `status`, which is read below.
  const bool ended = WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, deadline,
                               [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
  if (!ended) {
    std::cerr << "the child did not end within " << deadline.count()
              << " ms; its threads stood here:\n";
    // The stacks must be taken before the kill, while the threads still exist.
    PrintStacks(pid);
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
  }
  // A child ended by a signal has no exit status; -1 keeps a crash from looking like a pass.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

std::filesystem::path ScreenshotFolder() {
  const std::filesystem::path folder = std::filesystem::path(ZARN_BUILD_DIR) / "screenshots";
  std::filesystem::create_directories(folder);
  return folder;
}

bool SavePng(const QImage& image, const std::string& name) {
  const std::filesystem::path path = ScreenshotFolder() / (name + ".png");
  return !image.isNull() && image.save(QString::fromStdString(path.string()), "PNG");
}

bool InScreenChild() { return std::getenv(kChildVariable) != nullptr; }

bool RunThisTestOnXvfb(const ScreenOptions& options) {
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  // This must be called from inside a running test, since there is no current test otherwise. The
  // filter is then the full name, such as "PromptScreens.English", so the child runs that one
  // test.
  const std::string filter = std::string(test->test_suite_name()) + "." + test->name();
  const std::filesystem::path logs = ScreenshotFolder() / "logs";
  std::filesystem::create_directories(logs);
  // Declared before `desktop`, so on every return the window manager and compositor objects are
  // destroyed before the server they draw on.
  const std::unique_ptr<XvfbServer> server = XvfbServer::Start(logs);
  if (!server) {
    std::cerr << "Xvfb did not start; see " << logs << "\n";
    return false;
  }
  std::map<std::string, std::string> env = server->Environment();
  std::vector<std::unique_ptr<ChildProcess>> desktop;
  if (options.window_manager) {
    desktop.push_back(std::make_unique<ChildProcess>(ChildProcess::Options{
        .argv = {"openbox"}, .extra_env = env, .log_file = logs / "openbox.log"}));
  }
  if (options.compositor) {
    desktop.push_back(std::make_unique<ChildProcess>(ChildProcess::Options{
        .argv = {"xcompmgr"}, .extra_env = env, .log_file = logs / "xcompmgr.log"}));
  }
  // With neither program asked for, this only waits until the display accepts a connection.
  if (!WaitUntil(
          [&] {
            return DesktopReady(server->display(), options.window_manager, options.compositor);
          },
          std::chrono::seconds(20),
          [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); })) {
    std::cerr << "the window manager or compositor did not start; see " << logs << "\n";
    return false;
  }
  // Set after the desktop programs were given their environment, so only the test child is marked.
  // Without the mark the child would start a server and a child of its own, and so on.
  env[kChildVariable] = "1";
  // libxkbcommon-x11 (under Qt's X11 platform) reads its atom names with strndup past their
  // end by design of the X reply; ASan's strict string checks call that an overflow.
  if (const char* asan = std::getenv("ASAN_OPTIONS")) {
    // Only this one setting is changed: "detect_leaks=0:strict_string_checks=1" becomes
    // "detect_leaks=0:strict_string_checks=0". Options without it are passed on as they are.
    std::string options = asan;
    const std::string strict = "strict_string_checks=1";
    if (const size_t at = options.find(strict); at != std::string::npos) {
      options.replace(at, strict.size(), "strict_string_checks=0");
    }
    env["ASAN_OPTIONS"] = options;
  }
  // The link leads to the running binary whatever the current directory or argv[0] is.
  const int status = RunChild(
      {std::filesystem::read_symlink("/proc/self/exe").string(), "--gtest_filter=" + filter}, env,
      options.deadline);
  return status == 0;
}

namespace {

// One connection for the fake input of this process, opened on first use.
Display* InputDisplay() {
  // A null display takes the name from DISPLAY. A failed open is remembered too, so later calls
  // answer null without trying again.
  static Display* display = XOpenDisplay(nullptr);  // kept for the life of the process
  return display;
}

// What the server shows now of `global`, on the screen of `window`.
QImage GrabScreen(const QWidget& window, const QRect& global) {
  // Pending paints are handled first and then synchronised with the window system, so the grab
  // does not miss drawing that Qt still held back.
  QGuiApplication::processEvents();
  QGuiApplication::sync();
  // Window 0 stands for the whole screen, so anything lying over `window` is in the picture too.
  return window.screen()
      ->grabWindow(0, global.x(), global.y(), global.width(), global.height())
      .toImage();
}

}  // namespace

bool FakePointerMove(int x, int y) {
  Display* display = InputDisplay();
  if (display == nullptr) return false;
  // Screen -1 is the one the pointer is on. The request waits in Xlib's buffer until the flush
  // sends it.
  XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
  XFlush(display);
  return true;
}

bool FakeLeftButton(bool press) {
  Display* display = InputDisplay();
  if (display == nullptr) return false;
  // Button 1 is the left one. A drag needs a press, some moves and then a release, each a call of
  // its own.
  XTestFakeButtonEvent(display, 1, press ? True : False, CurrentTime);
  XFlush(display);
  return true;
}

double ShareOnView(QWidget& window) {
  // The widget renders itself here, whatever covers it on the screen. Both pictures get the same
  // format, so their pixels can be compared as plain values.
  const QImage own = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QImage screen = GrabScreen(window, QRect(window.mapToGlobal(QPoint(0, 0)), window.size()))
                            .convertToFormat(QImage::Format_RGB32);
  // Pictures of different sizes cannot be compared point by point. Refusing a null picture also
  // keeps `total` above zero for the division, as pixel (0, 0) is then sampled.
  if (screen.size() != own.size() || own.isNull()) {
    return 0;
  }
  constexpr int kStep = 4;  // a sample of the pixels is enough to tell covered from not
  int same = 0;
  int total = 0;
  // A 40 by 20 window gives 10 columns and 5 rows, so 50 samples; 45 equal ones answer 0.9.
  for (int y = 0; y < own.height(); y += kStep) {
    for (int x = 0; x < own.width(); x += kStep) {
      same += own.pixel(x, y) == screen.pixel(x, y) ? 1 : 0;
      ++total;
    }
  }
  return static_cast<double>(same) / total;
}

bool SaveWindowPng(QWidget& window, const std::string& name) {
  window.show();
  window.raise();
  // The native window may not exist at first, hence the null check. Events have to run during this
  // wait, or the expose event would not be handled.
  if (!WaitUntilProcessingEvents(
          [&] { return window.windowHandle() != nullptr && window.windowHandle()->isExposed(); },
          std::chrono::seconds(10))) {
    return false;
  }
  // The server (and a compositor) draw in their own time: grab until two grabs agree and show
  // more than one colour.
  const auto grab = [&] { return GrabScreen(window, window.frameGeometry()); };
  QImage shot = grab();
  const auto settled = [&] {
    const QImage next = grab();
    const bool same = next == shot;
    // Keeping the newest grab makes each poll compare with the one just before it, and leaves the
    // settled picture in `shot` for saving.
    shot = next;
    if (!same || shot.isNull()) return false;
    const QRgb first = shot.pixel(0, 0);
    // Two equal grabs may both show a window not painted yet. Every third pixel is looked at; a
    // window of one flat colour runs into the time limit and answers false.
    for (int y = 0; y < shot.height(); y += 3) {
      for (int x = 0; x < shot.width(); x += 3) {
        if (shot.pixel(x, y) != first) return true;
      }
    }
    return false;
  };
  if (!WaitUntil(settled, std::chrono::seconds(10),
                 [] { std::this_thread::sleep_for(std::chrono::milliseconds(30)); })) {
    return false;
  }
  return SavePng(shot, name);
}

::testing::AssertionResult AreasAreDrawn(const QImage& picture,
                                         const std::vector<NamedArea>& areas) {
  std::string blank;
  for (const NamedArea& area : areas) {
    // This also keeps the pixel reads below within the picture.
    if (area.rect.isEmpty() || !picture.rect().contains(area.rect)) {
      blank += " " + area.name + " (outside the picture)";
      continue;
    }
    std::set<QRgb> colours;
    // QRect's bottom and right are inclusive: a rectangle at 2 with height 16 ends at row 17,
    // hence `<=`. The third colour settles the matter and stops both loops.
    for (int y = area.rect.top(); y <= area.rect.bottom() && colours.size() < 3; ++y) {
      for (int x = area.rect.left(); x <= area.rect.right() && colours.size() < 3; ++x) {
        colours.insert(picture.pixel(x, y));
      }
    }
    if (colours.size() < 3) {
      blank += " " + area.name;
    }
  }
  if (blank.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "blank:" << blank;
}

::testing::AssertionResult NamedControlsAreDrawn(QWidget& window,
                                                 const std::vector<std::string>& object_names) {
  std::string missing;
  std::vector<NamedArea> areas;
  for (const std::string& name : object_names) {
    const QWidget* control = nullptr;
    // Several widgets may share an object name; the first one visible within the window is taken,
    // so a hidden namesake does no harm.
    for (const QWidget* child :
         window.findChildren<QWidget*>(QString::fromStdString(name), Qt::FindChildrenRecursively)) {
      if (child->isVisibleTo(&window)) {
        control = child;
        break;
      }
    }
    if (control == nullptr) {
      missing += " " + name;
      continue;
    }
    // The grab below starts at the window's own origin, so at a device pixel ratio of 1 these
    // window coordinates are also the picture's.
    const QPoint at = control->mapTo(&window, QPoint(0, 0));
    areas.push_back({name, QRect(at, control->size())});
  }
  // Missing names are reported before any picture is taken, so blank controls only come to light
  // once every name is found.
  if (!missing.empty()) {
    return ::testing::AssertionFailure() << "no visible control named" << missing;
  }
  const QRect inside(window.mapToGlobal(QPoint(0, 0)), window.size());
  return AreasAreDrawn(GrabScreen(window, inside), areas);
}

}  // namespace testing_support
