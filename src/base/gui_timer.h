#pragma once

#include <functional>
#include <memory>

class QTimer;

namespace jwbase {

// A timer of the thread that creates it (the GUI thread) that calls `fire` when it runs out.
// Starting it again starts the period again. Keeps Qt's headers out of ours.
class GuiTimer {
 public:
  explicit GuiTimer(std::function<void()> fire);
  ~GuiTimer();
  GuiTimer(const GuiTimer&) = delete;
  GuiTimer& operator=(const GuiTimer&) = delete;

  void Start(int period_ms, bool repeat);
  void Stop();

 private:
  std::unique_ptr<QTimer> timer_;
};

}  // namespace jwbase
