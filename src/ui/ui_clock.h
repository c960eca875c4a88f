#pragma once

#include <cstdint>
#include <functional>
#include <memory>

class QObject;

namespace ui {

// The one tick of the user interface: milliseconds of a steady clock in 32 bits, wrapping like
// the system tick count. While a ManualClock is installed it answers the manual time instead.
[[nodiscard]] uint32_t TickCount();

// A clock that tests move by hand. Installed for its lifetime; while installed, TickCount
// answers its time and the time callbacks (ui/time_callback.h) run only from Advance, in the
// order of their due times, so timed behaviour is checked without sleeping. UI thread only;
// at most one at a time.
class ManualClock {
 public:
  explicit ManualClock(uint32_t start_ms = 1000);
  ~ManualClock();
  ManualClock(const ManualClock&) = delete;
  ManualClock& operator=(const ManualClock&) = delete;

  [[nodiscard]] static ManualClock* Installed();

  [[nodiscard]] uint32_t now() const { return static_cast<uint32_t>(now_); }

  // Moves the time forward by `ms`, running every callback that falls due on the way at its due
  // time. A repeating callback that fell behind runs once and is then due a period later, as a
  // late timer of the system does.
  void Advance(uint32_t ms);
  // Moves the time without running anything: the UI thread was busy. The next Advance runs
  // what became due meanwhile.
  void Skip(uint32_t ms) { now_ += ms; }

  // The time-callback layer's side: `fire` runs the callback of `timer`, due `delay_ms` from
  // now and again every `delay_ms` when it repeats, for as long as the timer lives and `live`
  // says this arming of it still stands (not killed or replaced).
  void Schedule(QObject* timer, uint32_t delay_ms, bool repeat, std::function<bool()> live,
                std::function<void()> fire);

 private:
  struct Queue;
  // Never wraps, so that callbacks due after the 32-bit tick wraps still come in order.
  uint64_t now_;
  std::unique_ptr<Queue> queue_;
};

}  // namespace ui
