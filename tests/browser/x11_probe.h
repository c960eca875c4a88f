#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace browser_test {

// What the tests read of an X server without going through Qt: a window of the test's own to
// own the popup, the popup itself (found by its process), its state and the root's pixels.
class X11Probe {
 public:
  static std::unique_ptr<X11Probe> Open(const std::string& display);
  ~X11Probe();

  // A mapped top-level window of the test at (x, y).
  uint64_t CreateWindow(int x, int y, int width, int height);

  struct WindowState {
    bool mapped = false;
    int x = 0, y = 0, width = 0, height = 0;  // on the screen
    uint64_t transient_for = 0;
  };
  // The mapped top-level window of process `pid` named `name`.
  [[nodiscard]] std::optional<uint64_t> FindWindow(pid_t pid, const std::string& name);
  [[nodiscard]] WindowState State(uint64_t window);
  // Waits for the server to tell that `window` now lies at (x, y); false at the deadline.
  // The first call starts listening to the window's configuration.
  bool WaitForPosition(uint64_t window, int x, int y, std::chrono::milliseconds deadline);
  // WM_DELETE_WINDOW, as a window manager sends it when the user closes a window.
  void AskToClose(uint64_t window);
  // The colour (0xRRGGBB) of the screen at (x, y).
  [[nodiscard]] uint32_t PixelAt(int x, int y);
  // The smallest rectangle of the screen area given that holds every pixel of `colour`
  // (0xRRGGBB); width 0 when there is none.
  struct Area {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Area&) const = default;
  };
  [[nodiscard]] Area FindColour(const Area& within, uint32_t colour);
  // The windows a window manager manages, bottom to top (_NET_CLIENT_LIST_STACKING), with the
  // process and name of each; empty without a window manager.
  struct Client {
    uint64_t window = 0;
    pid_t pid = 0;
    std::string name;
  };
  [[nodiscard]] std::vector<Client> ClientStacking();
  // Empty when the managed window named `popup` is stacked above `owner` and transient for it;
  // else what is wrong.
  [[nodiscard]] std::string PopupAboveOwner(uint64_t owner, const std::string& popup);
  // The window manager keeps `window` above the others (_NET_WM_STATE_ABOVE).
  [[nodiscard]] bool KeptAbove(uint64_t window);
  // A window manager runs on the server (_NET_SUPPORTING_WM_CHECK is set).
  [[nodiscard]] bool WindowManagerRunning();
  void SavePng(const std::string& path);

 private:
  struct Impl;
  explicit X11Probe(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace browser_test
