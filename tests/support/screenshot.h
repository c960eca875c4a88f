#pragma once

#include <QRect>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

class QImage;
class QWidget;

namespace testing_support {

// Pictures of windows for a person to look at, and runs of a test on an X server of its own.
//
//   TEST(PromptScreens, English) {
//     if (!InScreenChild()) { ASSERT_TRUE(RunThisTestOnXvfb({})); return; }
//     ... show the window ...
//     ASSERT_TRUE(SaveWindowPng(window, "prompt_en"));
//   }

// <build folder>/screenshots, created on first use.
[[nodiscard]] std::filesystem::path ScreenshotFolder();
// Writes `<name>.png` there; answers false when the file could not be written.
[[nodiscard]] bool SavePng(const QImage& image, const std::string& name);

// True in the child that RunThisTestOnXvfb started.
[[nodiscard]] bool InScreenChild();

struct ScreenOptions {
  bool window_manager = false;  // openbox on the server
  bool compositor = false;      // xcompmgr on the server
  // Only a guard against a child that hangs: a loaded machine makes the longer screen tests
  // take a minute. It ends before the test's own time limit (300 s), so the failure is named.
  std::chrono::milliseconds deadline = std::chrono::seconds(240);
};

// Starts Xvfb (and the desktop programs asked for), runs the current test again in a child
// process drawing there, and answers whether the child passed. Fails (false, with a message on
// stderr) when an installed server or program does not start.
[[nodiscard]] bool RunThisTestOnXvfb(const ScreenOptions& options);

// Real pointer input on this process's X server (the XTEST extension), so that the window
// manager sees the press and the motion of a drag. False without an X server.
[[nodiscard]] bool FakePointerMove(int x, int y);
[[nodiscard]] bool FakeLeftButton(bool press);

// Shows `window`, waits until the server has drawn it and writes what the screen shows of it.
[[nodiscard]] bool SaveWindowPng(QWidget& window, const std::string& name);

// The share (0 to 1) of the shown `window`'s pixels that the screen shows as the window draws
// itself: near 1 while nothing covers it, low under another window.
[[nodiscard]] double ShareOnView(QWidget& window);

// Blank pictures: a control whose skin picture never came, an emoticon drawn as an empty box.
// An area is blank when it shows at most two colours (a flat fill, or a frame round nothing).
struct NamedArea {
  std::string name;  // for the failure message
  QRect rect;        // in the picture's pixels
};
// Fails, naming each, the areas of `picture` that are blank or lie outside it.
[[nodiscard]] ::testing::AssertionResult AreasAreDrawn(const QImage& picture,
                                                       const std::vector<NamedArea>& areas);
// Fails, naming each, the descendants of the shown `window` with these object names that the
// screen shows blank now, and the names no visible descendant has.
[[nodiscard]] ::testing::AssertionResult NamedControlsAreDrawn(
    QWidget& window, const std::vector<std::string>& object_names);

}  // namespace testing_support
