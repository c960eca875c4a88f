#pragma once

#include <chrono>
#include <string>
#include <vector>

class QWidget;

namespace testing_support {

// The states a window manager keeps of a top-level window (its "_NET_WM_STATE" property:
// "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR", ...), read from this process's X server.
// Empty without an X server or before the window exists there.
[[nodiscard]] std::vector<std::string> NetWmStates(const QWidget& window);

// Runs the event loop until `state` is among the window's states (`present`) or not; false at
// the deadline.
[[nodiscard]] bool WaitForNetWmState(const QWidget& window, const std::string& state, bool present,
                                     std::chrono::milliseconds deadline = std::chrono::seconds(10));

}  // namespace testing_support
